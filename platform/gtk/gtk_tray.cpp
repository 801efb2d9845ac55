/*
 * Shows a tray icon with a menu and passes its clicks to the callbacks in the tray's spec.
 * Creation stores the PNG in a file, builds an indicator of a derived GObject type, attaches the
 * data for the fallback icon, sets the menu and activates the indicator last. Menu items and the
 * fallback icon hold pointers to the callbacks inside the tray object, not copies, so the tray
 * must stay at one address while they exist. The indicator and the data attached to it are
 * released through its reference count.
 */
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

// The callable is tested at click time, so a tray without a menu handler ignores the click.
void onItemActivated(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  if (*item->onMenu) (*item->onMenu)(item->id);
}

// Where no StatusNotifierItem host runs, the indicator falls back to a system-tray icon. Ours
// keeps the icon's own clicks: the left button reports a click, the right one opens the menu.
struct TovimarIndicator {
  // GObject casts between a type and its parent by address, so the parent struct has to be the
  // first member, here and in the class struct.
  AppIndicator parent;
};
struct TovimarIndicatorClass {
  AppIndicatorClass parent;
};
G_DEFINE_TYPE(TovimarIndicator, tovimar_indicator, APP_INDICATOR_TYPE)

struct FallbackData {
  std::string iconPath;
  std::string tooltip;
  std::function<void(TrayClick)>* onIcon;
};

// Called through the class's function table when the indicator falls back. The data is attached
// after the object is built, so until then there is none and the answer is null.
GtkStatusIcon* makeFallbackIcon(AppIndicator* indicator) {
  auto* data = static_cast<FallbackData*>(g_object_get_data(G_OBJECT(indicator), "tovimar-fallback"));
  if (!data) return nullptr;
  GtkStatusIcon* icon = gtk_status_icon_new_from_file(data->iconPath.c_str());
  gtk_status_icon_set_tooltip_text(icon, data->tooltip.c_str());
  gtk_status_icon_set_title(icon, data->tooltip.c_str());
  g_signal_connect(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer d) {
                     auto* fallback = static_cast<FallbackData*>(d);
                     if (*fallback->onIcon) (*fallback->onIcon)(TrayClick::LeftUp);
                   }),
                   data);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer ind) {
                     GtkMenu* menu = app_indicator_get_menu(APP_INDICATOR(ind));
                     if (menu) gtk_menu_popup_at_pointer(menu, nullptr);
                   }),
                   indicator);
  gtk_status_icon_set_visible(icon, TRUE);
  return icon;
}

// Drops the reference that makeFallbackIcon got on creating the icon, hiding it first.
void dropFallbackIcon(AppIndicator*, GtkStatusIcon* icon) {
  gtk_status_icon_set_visible(icon, FALSE);
  g_object_unref(icon);
}

void tovimar_indicator_class_init(TovimarIndicatorClass* klass) {
  klass->parent.fallback = makeFallbackIcon;
  klass->parent.unfallback = dropFallbackIcon;
}

void tovimar_indicator_init(TovimarIndicator*) {}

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
  // The tray's id is part of the file name, so trays with different ids keep separate images, and
  // creating one with the same id replaces its file.
  std::string iconPath = folder + "/" + spec.id + "-icon.png";
  // The length is tested first, then the eight signature bytes; the image itself is not decoded.
  // Doing this before the write keeps a stored image from being replaced by other data.
  if (spec.iconPng.size() < 8 || spec.iconPng.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    return err("the tray image is not a PNG image");
  if (auto written = writeFileAtomically(iconPath, spec.iconPng); !written)
    return err("cannot store the tray image: " + written.error());

  // From here on `spec` is moved from, so the code reads tray->spec_. An early return below frees
  // the tray, whose destructor drops the indicator.
  std::unique_ptr<GtkTrayIcon> tray(new GtkTrayIcon(std::move(spec)));
  // The image goes by its full path: the library's own fallback misreads a theme folder.
  auto* indicator = APP_INDICATOR(g_object_new(tovimar_indicator_get_type(), "id", tray->spec_.id.c_str(), "category",
                                               "ApplicationStatus", "icon-name", iconPath.c_str(), nullptr));
  if (!indicator) return err("cannot create the tray icon");
  tray->indicator_ = indicator;
  // The path and tooltip are copies, but the click handler is a pointer into the tray. It stays
  // valid when the unique_ptr is returned, since the tray itself does not move. The deleter runs
  // when the indicator lets go of the data.
  g_object_set_data_full(G_OBJECT(indicator), "tovimar-fallback",
                         new FallbackData{iconPath, tray->spec_.tooltip, &tray->spec_.onIconEvent},
                         [](gpointer d) { delete static_cast<FallbackData*>(d); });
  app_indicator_set_title(indicator, tray->spec_.tooltip.c_str());
  g_signal_connect(indicator, "connection-changed", G_CALLBACK(onConnectionChanged), nullptr);
  if (auto menu = tray->setMenu(tray->spec_.menu); !menu) return err(menu.error());
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

GtkTrayIcon::~GtkTrayIcon() {
  if (indicator_) g_object_unref(indicator_);
}

// Builds a whole new menu and swaps it in, rather than editing the old one. create passes
// spec_.menu itself, so the final assignment can be a self-assignment, which leaves it unchanged.
Status GtkTrayIcon::setMenu(const MenuSpec& menu) {
  GtkWidget* gtkMenu = gtk_menu_new();
  for (const auto& item : menu.items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    if (!entry) return err("cannot create the menu item " + item.id);
    gtk_widget_set_sensitive(entry, item.enabled);
    // The id is copied because spec_.menu is replaced by later calls, while the handler is reached
    // through spec_. The closure owns this block and frees it when the signal is disconnected or
    // the item goes.
    auto* data = new ItemData{this, item.id, &spec_.onMenuEvent};
    g_signal_connect_data(entry, "activate", G_CALLBACK(onItemActivated), data,
                          [](gpointer d, GClosure*) { delete static_cast<ItemData*>(d); }, GConnectFlags{});
    gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), entry);
    // GTK 3 widgets start hidden, so an item that is not shown would be missing from the menu.
    gtk_widget_show(entry);
  }
  auto* indicator = static_cast<AppIndicator*>(indicator_);
  app_indicator_set_menu(indicator, GTK_MENU(gtkMenu));
  spec_.menu = menu;
  return {};
}

}  // namespace tovimar::platform
