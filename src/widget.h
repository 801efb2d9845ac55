// The desktop widget window: showing and hiding, opacity, pinning, and its geometry kept in
// the desktop state.
#pragma once

#include <string>

#include "platform/app.h"

namespace tovimar {

inline constexpr const char* kWidgetLabel = "desktop-widget";
inline constexpr const char* kWidgetUnavailable = "桌面小组件窗口不可用";
inline constexpr const char* kOpacityNotFinite = "透明度必须是有限数值";
inline constexpr double kMinOpacity = 0.35;
inline constexpr double kMaxOpacity = 1.0;
inline constexpr std::uint32_t kMinRestoredWidth = 300;
inline constexpr std::uint32_t kMinRestoredHeight = 360;
inline constexpr platform::Rgba kBackdropTint{250, 249, 246, 224};

double clampOpacity(double value);
// The shortest decimal form, no exponent, no point for whole numbers ("1", "0.35").
std::string opacityText(double value);

platform::Result<bool> toggle_desktop_widget(platform::App& app);
void toggle_widget_window(platform::App& app);
platform::Result<platform::Json> get_desktop_widget(platform::App& app);
platform::Status set_widget_opacity(platform::App& app, double opacity);
platform::Status set_widget_pinned(platform::App& app, bool pinned);
bool get_widget_pinned(platform::App& app);
platform::Status notify_desktop_widget(platform::App& app, const std::string& focusStatus);

platform::Status apply_widget_opacity(platform::Window& widget, double opacity);
void store_widget_geometry(platform::App& app, platform::Window& widget);
void on_widget_geometry_changed(platform::App& app, platform::WindowEvent& event);
// The widget step of setup_windows.
void setup_widget_window(platform::App& app);

}  // namespace tovimar
