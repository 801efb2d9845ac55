// The application handle: windows by label, managed values by type, events, the tray,
// services, threads and the end of the process. The GTK backend and the test fakes both
// implement it.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "json.h"
#include "notifications.h"
#include "result.h"
#include "services.h"
#include "window.h"

namespace tovimar::platform {

// Where an event goes: every window, or the windows with one label.
struct EventTarget {
  std::optional<std::string> label;
  static EventTarget any() { return {}; }
  static EventTarget window(std::string l) { return EventTarget{std::move(l)}; }
};

class App {
 public:
  virtual ~App() = default;

  // ---- event-loop thread only ----
  virtual Window* window(std::string_view label) = 0;
  virtual Status emit(std::string_view event, const Json& payload, const EventTarget& target) = 0;
  virtual TrayIcon* trayById(std::string_view id) = 0;
  virtual Result<TrayIcon*> createTray(TraySpec spec) = 0;

  // Native message dialogs; show() runs on the event-loop thread.
  virtual MessageDialogs* dialogs() = 0;

  // Windows made while the program runs (the reminder window), and the displays they go to.
  virtual Result<Window*> createWindow(const WindowSettings& settings) {
    return err("windows cannot be created at run time in this shell (" + settings.label + ")");
  }
  virtual void destroyWindow(std::string_view /*label*/) {}
  // The display that holds the window, or nothing when it is unknown.
  virtual std::optional<MonitorInfo> monitorOf(std::string_view /*label*/) { return std::nullopt; }
  virtual std::optional<MonitorInfo> primaryMonitor() { return std::nullopt; }

  // The platform's notification service (event-loop thread), or nothing.
  virtual NotificationService* notifications() { return nullptr; }

  // ---- any thread ----
  virtual LaunchAtLogin* launchAtLogin() = 0;
  // Ends the event loop; run() then returns this code.
  virtual void exit(int code) = 0;
  virtual bool onMainThread() const = 0;
  virtual void postToMain(std::function<void()> task) = 0;
  // The asynchronous runtime: a worker pool, and a pool for blocking work.
  virtual void spawn(std::function<void()> task) = 0;
  virtual void spawnBlocking(std::function<void()> task) = 0;

  // Runs f on the event-loop thread and returns its result; from the event loop itself it
  // runs at once.
  template <class F>
  auto runOnMain(F&& f) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (onMainThread()) return f();
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    postToMain([promise, &f]() {
      if constexpr (std::is_void_v<R>) {
        f();
        promise->set_value();
      } else {
        promise->set_value(f());
      }
    });
    return future.get();
  }

  // Managed values, one per type, put in place once and never removed.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard<std::mutex> lock(managedMutex_);
    managed_.try_emplace(std::type_index(typeid(T)), std::move(value));
  }
  template <class T>
  T* state() {
    std::lock_guard<std::mutex> lock(managedMutex_);
    auto it = managed_.find(std::type_index(typeid(T)));
    return it == managed_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::mutex managedMutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> managed_;
};

// One call of a program command from a page.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(Json value) = 0;
  virtual void reject(std::string text) = 0;
};

struct Invocation {
  std::string command;
  Json args;           // the argument object as the page sent it
  std::string window;  // label of the calling window
  std::shared_ptr<Responder> responder;
};

// The program's command dispatcher: answers the call (now or later, from any thread) and
// returns true, or returns false when it knows no command of that name.
using CommandHandler = std::function<bool(App&, Invocation)>;

}  // namespace tovimar::platform
