#include "gtk_tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstdio>

#include "../session_services.h"

namespace tovimar::platform {

namespace {
struct ItemData {
  GtkTrayIcon* tray;
  std::string id;
  std::function<void(const std::string&)>* onMenu;
};

void onItemActivated(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  if (*item->onMenu) (*item->onMenu)(item->id);
}

void onConnectionChanged(AppIndicator*, gboolean connected, gpointer) {
  if (!connected)
    std::fprintf(stderr, "Tovimar: no StatusNotifierItem tray host answers; the tray icon falls back to the "
                         "system tray protocol and is shown only where a tray runs\n");
}
}  // namespace

Result<std::unique_ptr<GtkTrayIcon>> GtkTrayIcon::create(const std::string& appId, TraySpec spec) {
  // The indicator takes its image from a file: the PNG goes into a private folder of this user.
  auto runtime = runtimeDirectory();
  if (!runtime) return err(runtime.error());
  std::string folder = *runtime + "/" + appId + "-tray";
  if (auto made = makeDirectories(folder); !made) return err(made.error());
  std::string iconPath = folder + "/" + spec.id + "-icon.png";
  if (spec.iconPng.size() < 8 || spec.iconPng.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    return err("the tray image is not a PNG image");
  if (auto written = writeFileAtomically(iconPath, spec.iconPng); !written)
    return err("cannot store the tray image: " + written.error());

  std::unique_ptr<GtkTrayIcon> tray(new GtkTrayIcon(std::move(spec)));
  // The image goes by its full path: the library's fallback icon misreads a theme folder.
  AppIndicator* indicator =
      app_indicator_new(tray->spec_.id.c_str(), iconPath.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return err("cannot create the tray icon");
  tray->indicator_ = indicator;
  app_indicator_set_title(indicator, tray->spec_.tooltip.c_str());
  g_signal_connect(indicator, "connection-changed", G_CALLBACK(onConnectionChanged), nullptr);
  if (auto menu = tray->setMenu(tray->spec_.menu); !menu) return err(menu.error());
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

GtkTrayIcon::~GtkTrayIcon() {
  if (indicator_) g_object_unref(indicator_);
}

Status GtkTrayIcon::setMenu(const MenuSpec& menu) {
  GtkWidget* gtkMenu = gtk_menu_new();
  for (const auto& item : menu.items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    if (!entry) return err("cannot create the menu item " + item.id);
    gtk_widget_set_sensitive(entry, item.enabled);
    auto* data = new ItemData{this, item.id, &spec_.onMenuEvent};
    g_signal_connect_data(entry, "activate", G_CALLBACK(onItemActivated), data,
                          [](gpointer d, GClosure*) { delete static_cast<ItemData*>(d); }, GConnectFlags{});
    gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), entry);
    gtk_widget_show(entry);
  }
  auto* indicator = static_cast<AppIndicator*>(indicator_);
  app_indicator_set_menu(indicator, GTK_MENU(gtkMenu));
  spec_.menu = menu;
  return {};
}

}  // namespace tovimar::platform
