// Windows made from WindowSettings and the operations the program asks of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"
#include "result.h"

namespace tovimar::platform {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The configuration's description of a window created at start-up. Sizes and positions are
// logical pixels.
struct WindowSettings {
  std::string label;
  std::string url;  // page path inside the embedded files
  std::string title;
  double width = 800, height = 600;
  std::optional<double> minWidth, minHeight, maxWidth, maxHeight, x, y;
  bool create = true, center = false, resizable = true, maximizable = true, minimizable = true,
       closable = true, fullscreen = false, focus = true, focusable = true, transparent = false,
       maximized = false, visible = true, decorations = true, alwaysOnBottom = false,
       alwaysOnTop = false, visibleOnAllWorkspaces = false, contentProtected = false,
       skipTaskbar = false, shadow = true, dragDropEnabled = true;
  std::optional<Rgba> backgroundColor;
  std::optional<std::string> theme;
  // A window made at start-up that is not shown at once may load its page only after the first
  // page has painted, so the two do not compete for the first screen; it loads at once when shown.
  bool loadAfterFirstPaint = false;
};

struct PhysicalPosition {
  std::int32_t x = 0, y = 0;
};
struct PhysicalSize {
  std::uint32_t width = 0, height = 0;
};

// A display in physical pixels: its whole rectangle, its work area (without panels and docks;
// zero-sized when the display reports none) and its scale factor.
struct MonitorInfo {
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition workPosition;
  PhysicalSize workSize;
  double scale = 1.0;
};

enum class WindowEventKind { CloseRequested, Moved, Resized, Focused, Destroyed, PageLoaded, ScaleChanged };

struct WindowEvent {
  WindowEventKind kind;
  bool focused = false;  // Focused: gained (true) or lost (false)
  // CloseRequested: set by a handler to keep the window open.
  bool preventClose = false;
};

// Every operation runs on the event-loop thread (App::runOnMain from elsewhere).
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status setFocus() = 0;
  virtual Result<bool> isMinimized() = 0;
  virtual Result<bool> isFocused() = 0;
  virtual Result<bool> isVisible() = 0;
  virtual Status setTitle(const std::string& title) = 0;
  virtual Result<PhysicalPosition> outerPosition() = 0;
  virtual Result<PhysicalSize> innerSize() = 0;
  virtual Status setOuterPosition(PhysicalPosition position) = 0;
  virtual Status setInnerSize(PhysicalSize size) = 0;
  virtual Status setAlwaysOnBottom(bool below) = 0;
  virtual Status setAlwaysOnTop(bool above) = 0;
  // The translucent backdrop behind a transparent page, tinted with the given colour.
  virtual Status setBackdrop(Rgba tint) = 0;
  // Calls a fixed function body in the page with named arguments (never script built from
  // data); the page's own outcome is not awaited.
  virtual Status callPageFunction(std::string_view body, const Json& arguments) = 0;
  // Replaces the window's event handler.
  virtual void setEventHandler(std::function<void(WindowEvent&)> handler) = 0;
};

}  // namespace tovimar::platform
