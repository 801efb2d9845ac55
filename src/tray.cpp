/*
 * Builds the tray icon and its menu, routes their clicks, and retitles menu and windows when the
 * language changes. Two fixed tables hold the texts: the keys of the menu table are the ids that
 * on_tray_menu_event compares, and those of the title table are the window labels that
 * apply_desktop_locale looks up. The current language lives in the managed DesktopLocale.
 */
#include "tray.h"

#include <array>

#include "asset_table.h"
#include "main_window.h"
#include "update_check.h"
#include "widget.h"

namespace tovimar {

using platform::MenuItemSpec;
using platform::MenuSpec;
using platform::Status;

namespace {
// A text of the shell in both languages, keyed by a menu item's id or a window's label.
struct LocalText {
  const char* key;
  const char* chinese;
  const char* english;
  const char* in(Locale locale) const { return locale == Locale::Chinese ? chinese : english; }
};
// The rows appear in the menu in this order. A new row needs the array size raised and a branch in
// on_tray_menu_event, or its click does nothing.
constexpr std::array<LocalText, 5> kMenu{{
    {"open", "打开 Tovimar", "Open Tovimar"},
    {"widget", "显示或隐藏桌面小组件", "Show or Hide Desktop Widget"},
    {"sleep", "晚安 Sleep 模式", "Toggle Sleep Mode"},
    {"updates", "检查更新", "Check for Updates"},
    {"exit", "退出", "Quit"},
}};

constexpr std::array<LocalText, 3> kTitles{{
    {"main", "栖格 · Tovimar", "Tovimar"},
    {"desktop-widget", "Tovimar 桌面小组件", "Tovimar Desktop Widget"},
    {"desktop-reminder", "Tovimar 提醒", "Tovimar Reminders"},
}};
}  // namespace

// Falls back to English when no locale state is managed.
Locale currentLocale(platform::App& app) {
  auto* locale = app.state<DesktopLocale>();
  return locale ? locale->get() : Locale::English;
}

// A label that is not in the table gives an empty title.
std::string windowTitle(const std::string& label, Locale locale) {
  for (const auto& t : kTitles)
    if (label == t.key) return t.in(locale);
  return {};
}

MenuSpec build_tray_menu(platform::App&, Locale locale) {
  MenuSpec menu;
  for (const auto& item : kMenu)
    menu.items.push_back(MenuItemSpec{item.key, item.in(locale), true});
  return menu;
}

// An empty result stands for a missing or undecodable image; build_tray turns it into an error.
std::string trayIconPng() {
  const auto* asset = assets::find("/icons/tovimar-192.png");
  std::string png;
  if (asset && assets::decompress(*asset, png)) return png;
  return {};
}

Status build_tray(platform::App& app) {
  MenuSpec menu = build_tray_menu(app, currentLocale(app));
  std::string png = trayIconPng();
  if (png.empty()) return platform::err("the tray image /icons/tovimar-192.png is not embedded");
  platform::TraySpec spec;
  spec.id = kTrayId;
  spec.iconPng = std::move(png);
  spec.tooltip = "Tovimar";
  spec.menu = std::move(menu);
  // Keeps the left click free for on_tray_icon_event, which reveals the main window.
  spec.menuOnLeftClick = false;
  // Both callbacks hold the application by reference, so it has to outlive the tray.
  spec.onMenuEvent = [&app](const std::string& id) { on_tray_menu_event(app, id); };
  spec.onIconEvent = [&app](platform::TrayClick click) { on_tray_icon_event(app, click); };
  auto tray = app.createTray(std::move(spec));
  if (!tray) return platform::err(tray.error());
  return {};
}

void on_tray_menu_event(platform::App& app, const std::string& id) {
  if (id == "open") {
    reveal_main_window(app);
  } else if (id == "widget") {
    toggle_widget_window(app);
  } else if (id == "sleep") {
    (void)app.emit("tovimar://toggle-sleep", nullptr, platform::EventTarget::window(kMainLabel));
  } else if (id == "updates") {
    start_tray_update_check(app);
  } else if (id == "exit") {
    app.exit(0);
  }
}

void on_tray_icon_event(platform::App& app, platform::TrayClick click) {
  if (click == platform::TrayClick::LeftUp) reveal_main_window(app);
}

// The locale is stored before the main-thread work, so it stays changed even if a later step
// fails. The first failing step ends the work, leaving the remaining windows with their old
// titles; windows that do not exist are skipped.
Status apply_desktop_locale(platform::App& app, const std::string& tag) {
  Locale locale = localeFromTag(tag);
  if (auto* stored = app.state<DesktopLocale>()) stored->set(locale);
  return app.runOnMain([&app, locale]() -> Status {
    if (platform::TrayIcon* tray = app.trayById(kTrayId)) {
      MenuSpec menu = build_tray_menu(app, locale);
      if (auto s = tray->setMenu(menu); !s) return s;
    }
    for (const auto& t : kTitles) {
      platform::Window* w = app.window(t.key);
      if (!w) continue;
      if (auto s = w->setTitle(t.in(locale)); !s) return s;
    }
    return {};
  });
}

}  // namespace tovimar
