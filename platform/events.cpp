/*
 * Keeps the event listeners of all pages in one list and works out who hears an event. listen()
 * adds to the list, unlisten() and forgetWindow() take away, and recipients() selects from it,
 * with deliveries() grouping that selection by window. One mutex guards the list and the id
 * counter; it is not recursive, so code holding it must not call another locking method.
 */
#include "events.h"

#include <algorithm>

namespace tovimar::platform {

Result<std::uint64_t> EventRegistry::listen(std::string window, std::string event,
                                            std::optional<std::string> target, std::uint64_t callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Removing the old registration before counting lets a page at the limit register again: 256
  // held become 255, then 256. The replacement gets a new id and moves to the end of the order.
  std::erase_if(listeners_, [&](const EventListener& l) {
    return l.window == window && l.event == event && l.target == target && l.callback == callback;
  });
  auto held = std::count_if(listeners_.begin(), listeners_.end(),
                            [&](const EventListener& l) { return l.window == window; });
  if (static_cast<std::size_t>(held) >= kMaxListenersPerWindow)
    return err("the page holds " + std::to_string(kMaxListenersPerWindow) +
               " event listeners already; stop listening to one before adding another");
  std::uint64_t id = next_++;
  listeners_.push_back({id, std::move(window), std::move(event), std::move(target), callback});
  return id;
}

void EventRegistry::unlisten(std::string_view window, std::string_view event, std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(listeners_, [&](const EventListener& l) {
    // The id alone is unique; the window and event must match too, so an id belonging to another
    // window removes nothing.
    return l.id == id && l.window == window && l.event == event;
  });
}

void EventRegistry::forgetWindow(std::string_view window) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(listeners_, [&](const EventListener& l) { return l.window == window; });
}

std::vector<EventListener> EventRegistry::recipients(std::string_view event,
                                                     const EventTarget& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Copies are returned, so callers can use them after the lock is released, even if a listener is
  // dropped meanwhile.
  std::vector<EventListener> out;
  for (const auto& l : listeners_) {
    if (l.event != event) continue;
    bool hears;
    if (!target.label) {
      hears = true;  // sent to every window: every listener hears it
    } else if (!l.target) {
      hears = l.window == *target.label;  // listening to anything sent to its own window
    } else {
      // A named target replaces the listener's own window: a listener in "main" targeting
      // "desktop-widget" hears what is sent to the widget, not what is sent to "main".
      hears = *l.target == *target.label;
    }
    if (hears) out.push_back(l);
  }
  return out;
}

std::vector<WindowDelivery> EventRegistry::deliveries(std::string_view event, const EventTarget& target) const {
  std::vector<WindowDelivery> out;
  // Works on the copies from recipients(), so no lock is needed here. Listeners 1 and 3 in "main"
  // and 2 in the widget give "main" with 1 and 3, then the widget with 2.
  for (auto& l : recipients(event, target)) {
    auto it = std::find_if(out.begin(), out.end(), [&](const WindowDelivery& d) { return d.window == l.window; });
    if (it == out.end()) it = out.insert(out.end(), WindowDelivery{std::move(l.window), {}});
    it->callbacks.emplace_back(l.callback, l.id);
  }
  return out;
}

std::size_t EventRegistry::countFor(std::string_view window) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(listeners_.begin(), listeners_.end(), [&](const EventListener& l) { return l.window == window; }));
}

}  // namespace tovimar::platform
