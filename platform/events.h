// Page listeners of shell events, per window: who hears an event sent to every window or to
// the windows of one label.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.h"
#include "result.h"

namespace tovimar::platform {

struct EventListener {
  std::uint64_t id;
  std::string window;               // the window whose page listens
  std::string event;
  std::optional<std::string> target;  // nullopt: events sent to any window
  std::uint64_t callback;           // the page's callback id
};

// What one window's page is given for one event: every callback of that page that hears it,
// with its listener id, so that the payload travels to the page once.
struct WindowDelivery {
  std::string window;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> callbacks;  // (callback id, listener id)
};

// The most listeners one window's page may hold; a page past it is refused, not the others.
inline constexpr std::size_t kMaxListenersPerWindow = 256;

class EventRegistry {
 public:
  // A page that registers the same callback for the same event and target again replaces its
  // earlier listener. Fails past kMaxListenersPerWindow listeners of that window.
  Result<std::uint64_t> listen(std::string window, std::string event, std::optional<std::string> target,
                               std::uint64_t callback);
  // Drops a listener of that window and event; unknown ids are ignored.
  void unlisten(std::string_view window, std::string_view event, std::uint64_t id);
  // A page that reloads or a window that goes away loses all its listeners.
  void forgetWindow(std::string_view window);
  // The listeners that hear an event sent to `target`, in registration order.
  std::vector<EventListener> recipients(std::string_view event, const EventTarget& target) const;
  // The same listeners grouped by window, windows and callbacks in registration order.
  std::vector<WindowDelivery> deliveries(std::string_view event, const EventTarget& target) const;
  std::size_t countFor(std::string_view window) const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::vector<EventListener> listeners_;
};

}  // namespace tovimar::platform
