/*
 * Adapts the HTTP client to the shell's plugin interface, one client object serving the plugin for
 * its whole life.
 */
#include "../http_client.h"
#include "gtk_shell.h"

namespace tovimar::platform {

namespace {
class HttpPlugin final : public Plugin {
 public:
  std::string name() const override { return "http"; }
  Status initialize(GtkShell&) override { return {}; }
  bool call(GtkShell& shell, const std::string& operation, const Json& args, const std::string& window,
            std::shared_ptr<Responder> responder) override {
    // The grants come from the shell's configuration, so the client can check the calling window
    // itself.
    return client_.call(shell, shell.config().grants, operation, args, window, std::move(responder));
  }

 private:
  HttpClient client_;
};
}  // namespace

std::unique_ptr<Plugin> httpPlugin() { return std::make_unique<HttpPlugin>(); }

}  // namespace tovimar::platform
