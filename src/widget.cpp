#include "widget.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "desktop_state.h"

namespace tovimar {

using platform::Json;
using platform::Result;
using platform::Status;

namespace {
// Sets the page's opacity variable; the value arrives as an argument.
constexpr std::string_view kApplyOpacity =
    "document.documentElement.style.setProperty('--widget-opacity', value);";

// Runs `change` on a copy of the managed state under its lock and saves the file while still
// holding it. A command's change reaches the managed copy only once it is saved, so a failed
// save leaves the state as it was; a change the window made anyway (its geometry) is kept in
// memory even when it cannot be saved.
enum class OnSaveFailure { Discard, Keep };

template <class F>
Status changeDesktopState(platform::App& app, F change, OnSaveFailure onFailure = OnSaveFailure::Discard) {
  DesktopStateLock* handle = desktop_state_handle(app);
  if (!handle) return platform::err(kDesktopStateNotManaged);
  auto guard = handle->lock();
  if (!guard) return platform::err(kDesktopStateUnavailable);
  DesktopState next = **guard;
  change(next);
  auto saved = save_desktop_state(app, next);
  if (saved || onFailure == OnSaveFailure::Keep) **guard = next;
  return saved;
}

Status applyPinned(platform::Window& widget, bool pinned) {
  if (auto s = widget.setAlwaysOnBottom(!pinned); !s) return s;
  return widget.setAlwaysOnTop(pinned);
}
}  // namespace

double clampOpacity(double value) { return std::min(std::max(kMinOpacity, value), kMaxOpacity); }

std::string opacityText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "1";
  std::string text(buffer, end);
  // Shortest round-trip fixed form gives "1" and "0.35" already.
  return text;
}

Status apply_widget_opacity(platform::Window& widget, double opacity) {
  return widget.callPageFunction(kApplyOpacity, Json{{"value", opacityText(clampOpacity(opacity))}});
}

Result<bool> toggle_desktop_widget(platform::App& app) {
  platform::Window* widget = app.window(kWidgetLabel);
  if (!widget) return platform::err(kWidgetUnavailable);
  auto visible = widget->isVisible();
  if (!visible) return platform::err(visible.error());
  auto changed = *visible ? widget->hide() : widget->show();
  if (!changed) return platform::err(changed.error());
  return !*visible;
}

void toggle_widget_window(platform::App& app) {
  platform::Window* widget = app.window(kWidgetLabel);
  if (!widget) return;
  auto visible = widget->isVisible();
  if (visible && *visible) (void)widget->hide();
  else (void)widget->show();
}

Result<Json> get_desktop_widget(platform::App& app) {
  platform::Window* widget = app.window(kWidgetLabel);
  if (!widget) return platform::err(kWidgetUnavailable);
  auto visible = widget->isVisible();
  if (!visible) return platform::err(visible.error());
  Json status = Json::object();
  status["visible"] = *visible;
  status["opacity"] = load_desktop_state(app).widget_opacity;
  return status;
}

Status set_widget_opacity(platform::App& app, double opacity) {
  if (!std::isfinite(opacity)) return platform::err(kOpacityNotFinite);
  platform::Window* widget = app.window(kWidgetLabel);
  if (!widget) return platform::err(kWidgetUnavailable);
  double clamped = clampOpacity(opacity);
  if (auto applied = apply_widget_opacity(*widget, clamped); !applied) return applied;
  if (auto saved = changeDesktopState(app, [clamped](DesktopState& s) { s.widget_opacity = clamped; }); !saved) {
    // The change did not happen: the page shows the opacity the state still holds.
    (void)apply_widget_opacity(*widget, load_desktop_state(app).widget_opacity);
    return saved;
  }
  return app.emit("tovimar://widget-opacity", clamped, platform::EventTarget::any());
}

Status set_widget_pinned(platform::App& app, bool pinned) {
  platform::Window* widget = app.window(kWidgetLabel);
  if (!widget) return platform::err(kWidgetUnavailable);
  auto changed = applyPinned(*widget, pinned);
  if (changed) changed = changeDesktopState(app, [pinned](DesktopState& s) { s.widget_pinned = pinned; });
  // A failed change leaves the stacking the state still holds.
  if (!changed) (void)applyPinned(*widget, load_desktop_state(app).widget_pinned);
  return changed;
}

bool get_widget_pinned(platform::App& app) { return load_desktop_state(app).widget_pinned; }

Status notify_desktop_widget(platform::App& app, const std::string& focusStatus) {
  if (!app.window(kWidgetLabel)) return platform::err(kWidgetUnavailable);
  return app.emit("tovimar://widget-update", focusStatus, platform::EventTarget::any());
}

void store_widget_geometry(platform::App& app, platform::Window& widget) {
  auto position = widget.outerPosition();
  auto size = widget.innerSize();
  if (!position || !size) return;
  (void)changeDesktopState(
      app,
      [&](DesktopState& s) {
        s.widget_position = std::pair{position->x, position->y};
        s.widget_size = std::pair{size->width, size->height};
      },
      OnSaveFailure::Keep);
}

void on_widget_geometry_changed(platform::App& app, platform::WindowEvent& event) {
  using platform::WindowEventKind;
  platform::Window* widget = app.window(kWidgetLabel);
  if (!widget) return;
  if (event.kind == WindowEventKind::Moved || event.kind == WindowEventKind::Resized) {
    store_widget_geometry(app, *widget);
  } else if (event.kind == WindowEventKind::PageLoaded) {
    // The page may load after the restore applied its opacity; it gets the stored one again.
    (void)apply_widget_opacity(*widget, load_desktop_state(app).widget_opacity);
  }
}

void setup_widget_window(platform::App& app) {
  platform::Window* widget = app.window(kWidgetLabel);
  if (!widget) return;
  widget->setEventHandler([&app](platform::WindowEvent& event) { on_widget_geometry_changed(app, event); });
  DesktopState state = load_desktop_state(app);
  if (state.widget_position)
    (void)widget->setOuterPosition({state.widget_position->first, state.widget_position->second});
  if (state.widget_size)
    (void)widget->setInnerSize({std::max(state.widget_size->first, kMinRestoredWidth),
                                std::max(state.widget_size->second, kMinRestoredHeight)});
  (void)apply_widget_opacity(*widget, state.widget_opacity);
  (void)widget->setAlwaysOnBottom(!state.widget_pinned);
  (void)widget->setAlwaysOnTop(state.widget_pinned);
  (void)widget->setBackdrop(kBackdropTint);
}

}  // namespace tovimar
