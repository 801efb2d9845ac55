// The tray icon with its five-item menu, and the shell's locale that titles the windows and
// the menu.
#pragma once

#include <string>

#include "desktop_locale.h"
#include "platform/app.h"

namespace tovimar {

inline constexpr const char* kTrayId = "tovimar-tray";

platform::MenuSpec build_tray_menu(platform::App& app, Locale locale);
platform::Status build_tray(platform::App& app);
void on_tray_menu_event(platform::App& app, const std::string& id);
void on_tray_icon_event(platform::App& app, platform::TrayClick click);
// Stores the locale, then rebuilds the menu and retitles the windows in it.
platform::Status apply_desktop_locale(platform::App& app, const std::string& locale);

std::string windowTitle(const std::string& label, Locale locale);
Locale currentLocale(platform::App& app);

// The tray's image: the embedded 192 px application icon.
std::string trayIconPng();

}  // namespace tovimar
