/*
 * Looks the main window up by label on each call instead of keeping a pointer, so a missing window
 * is ignored or reported, depending on the function. A close request becomes a hide, which leaves
 * the window there to be shown again. That needs setup_main_window to run once the window exists,
 * since it installs the handler.
 */
#include "main_window.h"

namespace tovimar {

using platform::Json;
using platform::Result;
using platform::Status;

void reveal_main_window(platform::App& app) {
  app.runOnMain([&app] {
    platform::Window* main = app.window(kMainLabel);
    if (!main) return;
    (void)main->show();
    (void)main->unminimize();
    (void)main->setFocus();
  });
}

// Works on the calling thread and stops at the first failing step, whereas reveal_main_window goes
// through runOnMain and tries all three.
Status show_main_window(platform::App& app) {
  platform::Window* main = app.window(kMainLabel);
  if (!main) return platform::err(kMainWindowUnavailable);
  if (auto s = main->show(); !s) return s;
  if (auto s = main->unminimize(); !s) return s;
  return main->setFocus();
}

Result<Json> get_main_window_state(platform::App& app) {
  platform::Window* main = app.window(kMainLabel);
  if (!main) return platform::err(kMainWindowUnavailable);
  auto minimized = main->isMinimized();
  if (!minimized) return platform::err("无法读取主窗口最小化状态：" + minimized.error());
  auto focused = main->isFocused();
  if (!focused) return platform::err("无法读取主窗口焦点状态：" + focused.error());
  auto visible = main->isVisible();
  if (!visible) return platform::err("无法读取主窗口可见状态：" + visible.error());
  Json state = Json::object();
  state["minimized"] = *minimized;
  state["focused"] = *focused;
  state["visible"] = *visible;
  return state;
}

void on_main_window_event(platform::App& app, platform::WindowEvent& event) {
  if (event.kind != platform::WindowEventKind::CloseRequested) return;
  // Set before hiding, so the close is refused even when the hide fails.
  event.preventClose = true;
  if (platform::Window* main = app.window(kMainLabel)) (void)main->hide();
}

void setup_main_window(platform::App& app) {
  platform::Window* main = app.window(kMainLabel);
  if (!main) return;
  // The handler holds app by reference, so app must outlive it.
  main->setEventHandler([&app](platform::WindowEvent& event) { on_main_window_event(app, event); });
  // The caption colours are set through the Windows desktop window manager only; these windows
  // have no such handle, so that step is skipped.
}

}  // namespace tovimar
