/*
 * Takes the process from its arguments to the running event loop and returns the loop's exit code.
 * run builds the configuration on a helper thread, takes the start-up lock, fills the shell
 * settings from the configuration and builds the shell with setup_app as its hook. setup_app
 * registers the shared state before it creates the tray and the windows, because their code looks
 * that state up through the application. A failure on the way to the loop ends the process through
 * fail.
 */
#include "startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app_context.h"
#include "asset_table.h"
#include "commands.h"
#include "desktop_locale.h"
#include "desktop_state.h"
#include "main_window.h"
#include "notifications.h"
#include "platform/session_services.h"
#include "platform/shell.h"
#include "platform/startup_trace.h"
#include "reminder_stack.h"
#include "tray.h"
#include "update_check.h"
#include "widget.h"

namespace tovimar {

namespace {

// 8388608 bytes; the error text in run spells this size out by hand, so the two have to change
// together.
constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

// std::exit does not unwind the stack, so destructors of the caller's locals do not run; whatever
// they would give back has to be released before the call.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(101);
}

// Lives on run's stack and is written by the helper thread. run reads it after pthread_join, which
// orders the accesses without a lock. An empty context means the build failed.
struct ConfigJob {
  std::optional<config::AppContext> context;
  std::string error;
};

// An exception that left a thread's entry function would end the process, so it is turned into
// text here and context stays empty.
void* buildConfig(void* data) {
  auto* job = static_cast<ConfigJob*>(data);
  try {
    job->context = config::buildAppContext();
  } catch (const std::exception& e) {
    job->error = e.what();
  }
  return nullptr;
}

// A path that is not in the table and an asset that does not decompress look the same to the
// shell: no file. The global script hashes are collected once here, those of a page on each
// request for them.
platform::EmbeddedFiles embeddedFiles() {
  platform::EmbeddedFiles files;
  files.read = [](std::string_view path) -> std::optional<std::string> {
    const auto* asset = assets::find(path);
    if (!asset) return std::nullopt;
    std::string bytes;
    if (!assets::decompress(*asset, bytes)) return std::nullopt;
    return bytes;
  };
  for (auto h : assets::globalScriptHashes()) files.globalScriptHashes.emplace_back(h);
  files.pageScriptHashes = [](std::string_view page) {
    std::vector<std::string> out;
    for (auto h : assets::pageScriptHashes(page)) out.emplace_back(h);
    return out;
  };
  return files;
}

}  // namespace

// The arguments and the working directory of the second copy are ignored; its start merely brings
// this copy's main window forward.
void on_second_instance(platform::App& app, std::vector<std::string>, std::string) {
  app.spawn([&app] { reveal_main_window(app); });
}

void setup_windows(platform::App& app) {
  setup_main_window(app);
  setup_widget_window(app);
}

// The locale starts as English, and build_tray reads it for the menu texts, so it is managed
// first. A tray failure returns before any window is set up.
platform::Status setup_app(platform::App& app) {
  DesktopState state = load_desktop_state(app);
  app.manage(std::make_shared<DesktopStateLock>(state));
  app.manage(std::make_shared<ReminderStackLock>(ReminderStack{}));
  auto locale = std::make_shared<DesktopLocale>();
  locale->set(Locale::English);
  app.manage(locale);
  if (auto tray = build_tray(app); !tray) return tray;
  setup_windows(app);
  return register_notification_actions(app);
}

int run(int argc, char** argv, std::shared_ptr<UpdateServices> updates) {
  platform::startupMark("main");
  // 1. The configuration, built on a thread of its own with an 8 MiB stack.
  ConfigJob job;
  {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kConfigThreadStack);
    pthread_t thread;
    // pthread_create returns its error number instead of setting errno, so rc goes to strerror.
    // The attributes may be destroyed right after, as the running thread no longer needs them.
    int rc = pthread_create(&thread, &attr, buildConfig, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    pthread_join(thread, nullptr);
  }
  if (!job.context) fail("Tovimar could not create its configuration: " + job.error);
  config::AppContext context = std::move(*job.context);

  bool automation = false;
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    args.emplace_back(argv[i]);
    // Index 0 is the program name and is skipped. The flag also stays in args, which go to the
    // single-instance plugin.
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) automation = true;
  }

  // 2. Serialise the start-up against another copy.
  auto lock = platform::StartupLock::acquire(context.identity.identifier + "-startup");
  if (!lock) fail("could not serialize Tovimar startup: " + lock.error());

  // 3.-5. The builder with its plugins in order, the dispatcher and the set-up hook.
  platform::ShellConfig shell;
  shell.identifier = context.identity.identifier;
  shell.productName = context.identity.productName;
  shell.version = context.identity.version;
  shell.windows = context.windows;
  shell.files = embeddedFiles();
  shell.policy = platform::ServePolicy{context.contentSecurityPolicy, context.styleNoncePlaceholder, {}};
  shell.grants = context.grants;
  for (const auto& script : assets::injectedScripts())
    shell.injectedScripts.push_back({std::string(script.name), std::string(script.source)});
  shell.automation = automation;

  platform::Builder builder(std::move(shell));
  builder.plugin(platform::singleInstancePlugin(args, on_second_instance))
      .plugin(platform::launchAtLoginPlugin({}, ""))
      .plugin(platform::dialogPlugin())
      .plugin(platform::httpPlugin())
      .plugin(platform::notificationPlugin())
      .plugin(platform::updaterPlugin(context.updaterSettings))
      .invokeHandler(invoke_handler)
      .setup([updates](platform::App& app) {
        // When nothing is managed here, servicesOf in the update check falls back to default
        // services.
        if (updates) app.manage(updates);
        return setup_app(app);
      });
  auto built = builder.build(argc, argv);
  if (!built) {
    // fail does not return and skips destructors, so the lock is given back explicitly first.
    lock->release();
    fail("Tovimar desktop shell failed to start: " + built.error());
  }
  // 6. The next copy may build (and find this one) from here on.
  lock->release();
  // 7. The event loop, with the shell's default handling of its run events.
  int code = platform::runShell(**built);
  // The shell is not torn down: workers may still wait on a transfer or on the ended loop, and
  // the process ends here anyway.
  (void)built->release();
  return code;
}

}  // namespace tovimar
