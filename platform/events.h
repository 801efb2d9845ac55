// Page listeners of shell events, per window: who hears an event sent to every window or to
// the windows of one label.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"

namespace tovimar::platform {

struct EventListener {
  std::uint64_t id;
  std::string window;               // the window whose page listens
  std::string event;
  std::optional<std::string> target;  // nullopt: events sent to any window
  std::uint64_t callback;           // the page's callback id
};

class EventRegistry {
 public:
  std::uint64_t listen(std::string window, std::string event, std::optional<std::string> target,
                       std::uint64_t callback);
  // Drops a listener of that window and event; unknown ids are ignored.
  void unlisten(std::string_view window, std::string_view event, std::uint64_t id);
  // A page that reloads or a window that goes away loses all its listeners.
  void forgetWindow(std::string_view window);
  // The listeners that hear an event sent to `target`, in registration order.
  std::vector<EventListener> recipients(std::string_view event, const EventTarget& target) const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_ = 1;
  std::vector<EventListener> listeners_;
};

}  // namespace tovimar::platform
