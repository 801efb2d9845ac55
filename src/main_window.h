// The main window: brought forward by the tray, a second launch and later notifications;
// closing it only hides it.
#pragma once

#include "platform/app.h"

namespace tovimar {

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kMainWindowUnavailable = "Tovimar 主窗口不可用";

// Shows, unminimizes and focuses the main window; every step runs, failures are dropped.
void reveal_main_window(platform::App& app);
platform::Status show_main_window(platform::App& app);
// {"minimized", "focused", "visible"} in that order.
platform::Result<platform::Json> get_main_window_state(platform::App& app);
void on_main_window_event(platform::App& app, platform::WindowEvent& event);
// The main-window step of setup_windows.
void setup_main_window(platform::App& app);

}  // namespace tovimar
