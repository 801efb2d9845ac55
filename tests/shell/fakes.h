// Fakes of the platform layer for the program's unit tests: windows that record what was
// asked of them and fail on request, and an application handle that runs every task inline.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"

namespace tovimar::test {

using platform::Json;
using platform::Result;
using platform::Status;

struct FakeWindow final : platform::Window {
  explicit FakeWindow(std::string l) : labelText(std::move(l)) {}
  std::string labelText;
  bool visible = false, minimized = false, focused = false;
  bool below = false, above = false;
  std::string title;
  platform::PhysicalPosition position{0, 0};
  platform::PhysicalSize size{340, 480};
  std::optional<platform::Rgba> backdrop;
  std::vector<std::string> calls;                   // operations in order
  std::vector<std::pair<std::string, Json>> scripts;  // page function calls
  std::map<std::string, std::string> failures;      // operation -> error text
  std::function<void(platform::WindowEvent&)> handler;

  Status step(const std::string& op) {
    calls.push_back(op);
    auto it = failures.find(op);
    if (it != failures.end()) return platform::err(it->second);
    return {};
  }
  template <class T>
  Result<T> query(const std::string& op, T value) {
    if (auto s = step(op); !s) return platform::err(s.error());
    return value;
  }

  // Records the operation and, unless it is set to fail, stores the value.
  template <class T>
  Status change(const std::string& op, T& field, T value) {
    auto s = step(op);
    if (s) field = std::move(value);
    return s;
  }

  const std::string& label() const override { return labelText; }
  Status show() override { return change("show", visible, true); }
  Status hide() override { return change("hide", visible, false); }
  Status unminimize() override { return change("unminimize", minimized, false); }
  Status setFocus() override { return change("setFocus", focused, true); }
  Result<bool> isMinimized() override { return query("isMinimized", minimized); }
  Result<bool> isFocused() override { return query("isFocused", focused); }
  Result<bool> isVisible() override { return query("isVisible", visible); }
  Status setTitle(const std::string& t) override { return change("setTitle", title, t); }
  Result<platform::PhysicalPosition> outerPosition() override { return query("outerPosition", position); }
  Result<platform::PhysicalSize> innerSize() override { return query("innerSize", size); }
  Status setOuterPosition(platform::PhysicalPosition p) override {
    auto s = step("setOuterPosition");
    if (s) {
      position = p;
      fire(platform::WindowEventKind::Moved);
    }
    return s;
  }
  Status setInnerSize(platform::PhysicalSize z) override {
    auto s = step("setInnerSize");
    if (s) {
      size = z;
      fire(platform::WindowEventKind::Resized);
    }
    return s;
  }
  Status setAlwaysOnBottom(bool b) override { return change("setAlwaysOnBottom", below, b); }
  Status setAlwaysOnTop(bool a) override { return change("setAlwaysOnTop", above, a); }
  Status setBackdrop(platform::Rgba tint) override {
    return change("setBackdrop", backdrop, std::optional<platform::Rgba>(tint));
  }
  Status callPageFunction(std::string_view body, const Json& args) override {
    auto s = step("callPageFunction");
    if (s) scripts.emplace_back(std::string(body), args);
    return s;
  }
  void setEventHandler(std::function<void(platform::WindowEvent&)> h) override { handler = std::move(h); }

  // Delivers an event as the window system would; answers whether a close was prevented.
  bool fire(platform::WindowEventKind kind) {
    platform::WindowEvent event{kind};
    if (handler) handler(event);
    return event.preventClose;
  }
};

struct FakeTray final : platform::TrayIcon {
  explicit FakeTray(platform::TraySpec s) : spec(std::move(s)) {}
  platform::TraySpec spec;
  std::optional<std::string> menuFailure;
  const std::string& id() const override { return spec.id; }
  Status setMenu(const platform::MenuSpec& menu) override {
    if (menuFailure) return platform::err(*menuFailure);
    spec.menu = menu;
    return {};
  }
};

struct FakeLaunchAtLogin final : platform::LaunchAtLogin {
  bool enabled = false;
  std::optional<std::string> failure;
  Result<bool> isEnabled() override {
    if (failure) return platform::err(*failure);
    return enabled;
  }
  Status enable() override {
    if (failure) return platform::err(*failure);
    enabled = true;
    return {};
  }
  Status disable() override {
    if (failure) return platform::err(*failure);
    enabled = false;
    return {};
  }
};

struct FakeDialogs final : platform::MessageDialogs {
  std::vector<platform::MessageDialogSpec> shown;
  bool answer = true;
  bool show(const platform::MessageDialogSpec& spec) override {
    shown.push_back(spec);
    return answer;
  }
};

struct FakeNotifications final : platform::NotificationService {
  struct Shown {
    std::string title, body;
    std::optional<std::string> taskId, actionTypeId;
  };
  std::vector<platform::NotificationActionType> types;
  std::vector<Shown> shown;
  platform::NotificationListener listener;
  std::optional<std::string> failure, registerFailure;
  Status registerActionTypes(const std::vector<platform::NotificationActionType>& t) override {
    if (registerFailure) return platform::err(*registerFailure);
    types.insert(types.end(), t.begin(), t.end());
    return {};
  }
  void setActionListener(platform::NotificationListener l) override { listener = std::move(l); }
  Status showTask(const platform::TaskNotification& n) override {
    if (failure) return platform::err(*failure);
    shown.push_back({n.title, n.body, n.taskId, n.actionTypeId});
    return {};
  }
  Status showPlain(const std::string& title, const std::string& body) override {
    if (failure) return platform::err(*failure);
    shown.push_back({title, body, std::nullopt, std::nullopt});
    return {};
  }
};

struct Emitted {
  std::string event;
  Json payload;
  std::optional<std::string> target;
};

class FakeApp final : public platform::App {
 public:
  std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows;
  std::vector<Emitted> emitted;
  std::optional<std::string> emitFailure;
  std::vector<std::unique_ptr<FakeTray>> trays;
  std::optional<std::string> trayFailure;
  FakeLaunchAtLogin launch;
  FakeDialogs dialogBox;
  std::optional<int> exitCode;
  int spawned = 0;
  FakeNotifications notifier;
  // Windows made at run time: their settings, and the failure to answer instead.
  std::vector<platform::WindowSettings> created;
  std::optional<std::string> createFailure;
  std::vector<std::string> destroyed;
  std::map<std::string, platform::MonitorInfo, std::less<>> monitors;  // by window label
  std::optional<platform::MonitorInfo> primary;
  // Failures for windows made at run time, set before they are made.
  std::map<std::string, std::string> createdWindowFailures;

  FakeWindow& add(const std::string& label) {
    auto& w = windows[label];
    w = std::make_unique<FakeWindow>(label);
    return *w;
  }
  FakeWindow* fake(std::string_view label) {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }

  platform::Window* window(std::string_view label) override { return fake(label); }
  Status emit(std::string_view event, const Json& payload, const platform::EventTarget& target) override {
    if (emitFailure) return platform::err(*emitFailure);
    emitted.push_back({std::string(event), payload, target.label});
    return {};
  }
  platform::TrayIcon* trayById(std::string_view id) override {
    for (auto& t : trays)
      if (t->id() == id) return t.get();
    return nullptr;
  }
  Result<platform::TrayIcon*> createTray(platform::TraySpec spec) override {
    if (trayFailure) return platform::err(*trayFailure);
    trays.push_back(std::make_unique<FakeTray>(std::move(spec)));
    return static_cast<platform::TrayIcon*>(trays.back().get());
  }
  platform::LaunchAtLogin* launchAtLogin() override { return &launch; }
  platform::NotificationService* notifications() override { return &notifier; }
  Result<platform::Window*> createWindow(const platform::WindowSettings& settings) override {
    created.push_back(settings);
    if (createFailure) return platform::err(*createFailure);
    FakeWindow& w = add(settings.label);
    w.title = settings.title;
    w.visible = settings.visible;
    w.failures = createdWindowFailures;
    return static_cast<platform::Window*>(&w);
  }
  void destroyWindow(std::string_view label) override {
    destroyed.emplace_back(label);
    if (auto it = windows.find(label); it != windows.end()) windows.erase(it);
  }
  std::optional<platform::MonitorInfo> monitorOf(std::string_view label) override {
    auto it = monitors.find(label);
    if (it == monitors.end()) return std::nullopt;
    return it->second;
  }
  std::optional<platform::MonitorInfo> primaryMonitor() override { return primary; }
  platform::MessageDialogs* dialogs() override { return &dialogBox; }
  void exit(int code) override { exitCode = code; }
  bool onMainThread() const override { return true; }
  void postToMain(std::function<void()> task) override { task(); }
  void spawn(std::function<void()> task) override {
    ++spawned;
    task();
  }
  void spawnBlocking(std::function<void()> task) override { task(); }
};

// A responder that keeps the answer.
struct RecordingResponder final : platform::Responder {
  std::optional<Json> value;
  std::optional<std::string> error;
  void resolve(Json v) override { value = std::move(v); }
  void reject(std::string text) override { error = std::move(text); }
};

// A private configuration folder for one test ($XDG_CONFIG_HOME), removed afterwards.
class TempConfigHome {
 public:
  TempConfigHome();
  ~TempConfigHome();
  const std::string& path() const { return path_; }
  std::string statePath() const { return path_ + "/io.tovimar.app/desktop-state.json"; }

 private:
  std::string path_;
  std::optional<std::string> previous_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace tovimar::test
