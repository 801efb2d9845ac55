// Windows made while the program runs, the displays windows are on, and the timers of hidden
// pages.
#include <cstring>

#include "gtk_internal.h"
#include "gtk_shell.h"

namespace tovimar::platform {

namespace {

// GDK gives monitor rectangles in logical pixels and an integer scale per monitor.
MonitorInfo physical(GdkMonitor* monitor) {
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  int s = gdk_monitor_get_scale_factor(monitor);
  if (s < 1) s = 1;
  auto size = [s](int v) { return static_cast<std::uint32_t>(v > 0 ? v * s : 0); };
  MonitorInfo info;
  info.position = {geometry.x * s, geometry.y * s};
  info.size = {size(geometry.width), size(geometry.height)};
  info.workPosition = {work.x * s, work.y * s};
  info.workSize = {size(work.width), size(work.height)};
  info.scale = s;
  return info;
}

}  // namespace

Result<Window*> GtkShell::createWindow(const WindowSettings& settings) {
  if (webWindow(settings.label)) return err("a window with the label " + settings.label + " exists already");
  WebKitWebView* related = windows_.empty() ? nullptr : windows_.front()->view();
  windows_.push_back(std::make_unique<GtkWebWindow>(*this, settings, related));
  return static_cast<Window*>(windows_.back().get());
}

void GtkShell::destroyWindow(std::string_view label) {
  if (GtkWebWindow* w = webWindow(label)) w->destroy();
}

std::optional<MonitorInfo> GtkShell::monitorOf(std::string_view label) {
  GtkWebWindow* w = webWindow(label);
  if (!w) return std::nullopt;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->gtkWindow()));
  if (!gdk) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (!monitor) return std::nullopt;
  return physical(monitor);
}

std::optional<MonitorInfo> GtkShell::primaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Some X set-ups name no primary monitor; the first one stands in.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  return physical(monitor);
}

// WebKit holds the timers of a page whose view is not shown (a hidden or minimised window) to
// at least one second each, and chained timers drift further with every step. Reminders and
// the focus timer run in the main window's page while it sits in the tray, so pages keep
// their timers.
void keepHiddenPageTimersOnTime(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    if (std::strcmp(id, "HiddenPageDOMTimerThrottling") == 0 ||
        std::strcmp(id, "HiddenPageDOMTimerThrottlingAutoIncreases") == 0)
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace tovimar::platform
