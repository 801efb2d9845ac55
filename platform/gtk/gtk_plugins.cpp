// The platform's plugins other than the HTTP client.
#include <libnotify/notify.h>

#include "../session_services.h"
#include "gtk_internal.h"
#include "gtk_shell.h"

namespace tovimar::platform {

namespace {

// Offers this copy's arguments to one already running under the same identifier; if there is none,
// this copy stays and receives the arguments of later ones. The listener captures the plugin and
// the shell, so both have to outlive the listening.
class SingleInstancePlugin final : public Plugin {
 public:
  SingleInstancePlugin(std::vector<std::string> args,
                       std::function<void(App&, std::vector<std::string>, std::string)> onSecond)
      : args_(std::move(args)), onSecond_(std::move(onSecond)) {}
  std::string name() const override { return "single-instance"; }
  Status initialize(GtkShell& shell) override {
    auto handedOver = SingleInstance::handOverOrListen(
        shell.config().identifier, args_, [this, &shell](SecondInstance second) {
          if (onSecond_) onSecond_(shell, std::move(second.args), std::move(second.cwd));
        });
    if (!handedOver) return err(handedOver.error());
    if (*handedOver) {
      // A copy runs already and has the arguments: this one ends here.
      std::fflush(nullptr);
      // Leaves without running destructors or exit handlers, which is why the streams are flushed
      // first: _Exit need not do it.
      std::_Exit(0);
    }
    return {};
  }

 private:
  std::vector<std::string> args_;
  std::function<void(App&, std::vector<std::string>, std::string)> onSecond_;
};

// Equips the shell with an autostart object at initialization; nothing in this class itself
// switches the launch at login on or off.
class LaunchAtLoginPlugin final : public Plugin {
 public:
  LaunchAtLoginPlugin(std::vector<std::string> args, std::string entryName)
      : args_(std::move(args)), entryName_(std::move(entryName)) {}
  std::string name() const override { return "autostart"; }
  Status initialize(GtkShell& shell) override {
    auto executable = currentExecutable();
    // The autostart object needs the program's path, so failing to find it fails the
    // initialization and with it the build.
    if (!executable) return err(executable.error());
    // An empty entry name falls back to the product name.
    std::string entry = entryName_.empty() ? shell.config().productName : entryName_;
    shell.setLaunchAtLogin(std::make_unique<XdgAutostart>(entry, *executable, args_));
    return {};
  }

 private:
  std::vector<std::string> args_;
  std::string entryName_;
};

class GtkMessageDialogs final : public MessageDialogs {
 public:
  // Blocks in a nested main loop until the user answers, so other events and posted tasks go on
  // being handled meanwhile. Only the OK response gives true; cancelling and closing the window
  // both give false.
  bool show(const MessageDialogSpec& spec) override {
    GtkMessageType type = spec.kind == DialogKind::Error     ? GTK_MESSAGE_ERROR
                          : spec.kind == DialogKind::Warning ? GTK_MESSAGE_WARNING
                                                             : GTK_MESSAGE_INFO;
    // A dialog that offers a choice is shown as a question whatever its kind, so an error with a
    // cancel label loses the error type.
    if (spec.cancelLabel) type = GTK_MESSAGE_QUESTION;
    // The message goes in as an argument of the %s format, so a percent sign in it, as in 50%
    // done, is shown literally.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                               spec.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
    if (spec.cancelLabel) gtk_dialog_add_button(GTK_DIALOG(dialog), spec.cancelLabel->c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), spec.okLabel.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_OK;
  }
};

class DialogPlugin final : public Plugin {
 public:
  std::string name() const override { return "dialog"; }
  Status initialize(GtkShell& shell) override {
    // The dialogs can be installed before GTK is initialized because no widget is built until show
    // runs.
    shell.setDialogs(std::make_unique<GtkMessageDialogs>());
    return {};
  }
};

class NotificationPlugin final : public Plugin {
 public:
  std::string name() const override { return "notification"; }
  Status initialize(GtkShell& shell) override {
    // Succeeds without a notification service; showing then reports the service's error.
    if (!notify_is_initted()) notify_init(shell.config().productName.c_str());
    shell.setNotifications(makeLibnotifyService());
    return {};
  }
};

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(Json settings) : settings_(std::move(settings)) {}
  std::string name() const override { return "updater"; }
  Status initialize(GtkShell&) override {
    // Settings that are not a JSON object fail the initialization, and with it the build.
    if (!settings_.is_object()) return err("the updater settings are not an object");
    return {};
  }

 private:
  Json settings_;
};

}  // namespace

std::unique_ptr<Plugin> singleInstancePlugin(
    std::vector<std::string> args, std::function<void(App&, std::vector<std::string>, std::string)> onSecond) {
  return std::make_unique<SingleInstancePlugin>(std::move(args), std::move(onSecond));
}
std::unique_ptr<Plugin> launchAtLoginPlugin(std::vector<std::string> extraArgs, std::string name) {
  return std::make_unique<LaunchAtLoginPlugin>(std::move(extraArgs), std::move(name));
}
std::unique_ptr<Plugin> dialogPlugin() { return std::make_unique<DialogPlugin>(); }
std::unique_ptr<Plugin> notificationPlugin() { return std::make_unique<NotificationPlugin>(); }
std::unique_ptr<Plugin> updaterPlugin(Json settings) { return std::make_unique<UpdaterPlugin>(std::move(settings)); }

}  // namespace tovimar::platform
