// The tray icon: a StatusNotifierItem through libayatana-appindicator, which falls back to an
// XEmbed icon by itself where no StatusNotifierItem host runs.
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
