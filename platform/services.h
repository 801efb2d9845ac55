// Platform services the program's commands reach through the application handle.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace tovimar::platform {

class LaunchAtLogin {
 public:
  virtual ~LaunchAtLogin() = default;
  virtual Result<bool> isEnabled() = 0;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
};

struct MenuItemSpec {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct MenuSpec {
  std::vector<MenuItemSpec> items;
};

enum class TrayClick { LeftUp, LeftDown, Right, Middle, Double, Enter, Move, Leave };

struct TraySpec {
  std::string id;
  std::string iconPng;  // PNG bytes
  std::string tooltip;
  MenuSpec menu;
  bool menuOnLeftClick = false;
  std::function<void(const std::string& itemId)> onMenuEvent;
  std::function<void(TrayClick)> onIconEvent;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual const std::string& id() const = 0;
  virtual Status setMenu(const MenuSpec& menu) = 0;
};

}  // namespace tovimar::platform

namespace tovimar::platform {

enum class DialogKind { Info, Warning, Error };

// A native message dialog: one button, or a confirming and a declining one.
struct MessageDialogSpec {
  std::string title;
  std::string message;
  DialogKind kind = DialogKind::Info;
  std::string okLabel = "OK";
  std::optional<std::string> cancelLabel;  // present: the dialog asks
};

class MessageDialogs {
 public:
  virtual ~MessageDialogs() = default;
  // Shows the dialog until the user answers (event-loop thread); true for the confirming button.
  virtual bool show(const MessageDialogSpec& spec) = 0;
};

}  // namespace tovimar::platform
