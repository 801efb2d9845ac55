// The tray icon: a StatusNotifierItem through libayatana-appindicator (the host decides what a
// left click does, usually the menu), falling back to an XEmbed system-tray icon where no such
// host runs (left click: the icon event; right click: the menu).
#pragma once

#include <memory>
#include <string>

#include "../services.h"

namespace tovimar::platform {

class GtkTrayIcon final : public TrayIcon {
 public:
  static Result<std::unique_ptr<GtkTrayIcon>> create(const std::string& appId, TraySpec spec);
  ~GtkTrayIcon() override;
  const std::string& id() const override { return spec_.id; }
  Status setMenu(const MenuSpec& menu) override;

 private:
  explicit GtkTrayIcon(TraySpec spec) : spec_(std::move(spec)) {}
  TraySpec spec_;
  void* indicator_ = nullptr;  // AppIndicator*
};

}  // namespace tovimar::platform
