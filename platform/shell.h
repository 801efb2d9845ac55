// The web-view application shell over GTK 3 and WebKitGTK: its configuration, plugins and
// builder. build() initialises the plugins in their order; run() enters the event loop,
// creates the configured windows when the loop is ready, then runs the set-up hook.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app.h"
#include "grants.h"
#include "json.h"
#include "result.h"
#include "serving.h"
#include "window.h"

namespace tovimar::platform {

struct InjectedScriptSource {
  std::string name;
  std::string source;
};

struct ShellConfig {
  std::string identifier;   // application identifier: data folders, single-instance endpoint
  std::string productName;
  std::string version;
  std::string scheme = "tovimar";  // pages live at <scheme>://app/
  std::vector<WindowSettings> windows;
  EmbeddedFiles files;
  ServePolicy policy;
  GrantTable grants;
  std::vector<InjectedScriptSource> injectedScripts;  // user scripts at document start
  bool automation = false;  // let WebKitWebDriver drive the windows
};

class GtkShell;
struct ShellDeleter {
  void operator()(GtkShell* shell) const;
};
using ShellPtr = std::unique_ptr<GtkShell, ShellDeleter>;

// A platform component told by kind; it initialises during the build and may answer built-in
// operations ("plugin:<name>|<operation>").
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual Status initialize(GtkShell& shell) = 0;
  // Answers a granted operation of this plugin; false when the plugin has no such operation.
  virtual bool call(GtkShell&, const std::string& /*operation*/, const Json& /*args*/,
                    const std::string& /*window*/, std::shared_ptr<Responder>) {
    return false;
  }
};

class Builder {
 public:
  explicit Builder(ShellConfig config);
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invokeHandler(CommandHandler handler);
  Builder& setup(std::function<Status(App&)> hook);
  // Initialises GTK and the plugins in registration order.
  Result<ShellPtr> build(int argc, char** argv);

 private:
  ShellConfig config_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  CommandHandler handler_;
  std::function<Status(App&)> setup_;
};

// Runs the event loop to its end and returns the exit code.
int runShell(GtkShell& shell);

// ---- the platform's plugins ----

// Second launch: hands the copy's arguments and folder to the running copy, which calls back.
std::unique_ptr<Plugin> singleInstancePlugin(
    std::vector<std::string> args,
    std::function<void(App&, std::vector<std::string>, std::string)> onSecond);
// Launch at login; an empty name takes the product name.
std::unique_ptr<Plugin> launchAtLoginPlugin(std::vector<std::string> extraArgs, std::string name);
std::unique_ptr<Plugin> dialogPlugin();
std::unique_ptr<Plugin> httpPlugin();
std::unique_ptr<Plugin> notificationPlugin();
std::unique_ptr<Plugin> updaterPlugin(Json settings);

}  // namespace tovimar::platform
