/*
 * Maps command names to bodies that read their JSON arguments, call the feature's function and
 * turn the outcome into JSON or an error. A call enters through invoke_handler(), which finds the
 * name, runs the body at once or on a spawned task, and answers through the call's responder.
 * run_command() uses the same table but hands the result back to its caller. One index serves both
 * this table and the contract's, which holds because a compile-time check compares them entry by
 * entry.
 */
#include "commands.h"

#include <array>
#include <functional>

#include "args.h"
#include "main_window.h"
#include "notifications.h"
#include "pending.h"
#include "reminder_cards.h"
#include "release_urls.h"
#include "tray.h"
#include "update_check.h"
#include "widget.h"

namespace tovimar {

using platform::Json;
using platform::Result;
using platform::Status;

namespace {

using Body = Result<Json> (*)(platform::App&, const ArgReader&);

// For operations with nothing to report: success becomes JSON null, failure keeps its error.
Result<Json> done(const Status& s) {
  if (!s) return platform::err(s.error());
  return Json(nullptr);
}

// Like done(), but a success carries its value, which must be convertible to Json.
template <class T>
Result<Json> answer(const Result<T>& r) {
  if (!r) return platform::err(r.error());
  return Json(*r);
}

// Reads an argument into `out`, or returns its failure from the enclosing body.
#define READ(out, expr)                          \
  auto out##_read = (expr);                      \
  if (!out##_read) return platform::err(out##_read.error()); \
  [[maybe_unused]] auto out = std::move(*out##_read)

Result<Json> cmdShowMainWindow(platform::App& app, const ArgReader&) { return done(show_main_window(app)); }

Result<Json> cmdGetMainWindowState(platform::App& app, const ArgReader&) { return get_main_window_state(app); }

Result<Json> cmdSetDesktopLocale(platform::App& app, const ArgReader& args) {
  // READ returns from the body on a missing or mistyped argument, so the call below runs only with
  // a string in hand.
  READ(locale, args.string("locale"));
  return done(apply_desktop_locale(app, locale));
}

Result<Json> cmdGetLaunchAtLogin(platform::App& app, const ArgReader&) {
  auto* service = app.launchAtLogin();
  // The service pointer can be null, so it is tested before use and its absence reported as an
  // ordinary error.
  if (!service) return platform::err("launch at login is not available");
  return answer(service->isEnabled());
}

Result<Json> cmdSetLaunchAtLogin(platform::App& app, const ArgReader& args) {
  // Read before the service is looked up, so a malformed call gets the argument error even when
  // launch at login is unavailable.
  READ(enabled, args.boolean("enabled"));
  auto* service = app.launchAtLogin();
  if (!service) return platform::err("launch at login is not available");
  return done(enabled ? service->enable() : service->disable());
}

Result<Json> cmdToggleDesktopWidget(platform::App& app, const ArgReader&) { return answer(toggle_desktop_widget(app)); }

Result<Json> cmdGetDesktopWidget(platform::App& app, const ArgReader&) { return get_desktop_widget(app); }

Result<Json> cmdNotifyDesktopWidget(platform::App& app, const ArgReader& args) {
  READ(status, args.string("focusStatus"));
  return done(notify_desktop_widget(app, status));
}

Result<Json> cmdSetWidgetOpacity(platform::App& app, const ArgReader& args) {
  READ(opacity, args.number("opacity"));
  return done(set_widget_opacity(app, opacity));
}

Result<Json> cmdSetWidgetPinned(platform::App& app, const ArgReader& args) {
  READ(pinned, args.boolean("pinned"));
  return done(set_widget_pinned(app, pinned));
}

Result<Json> cmdGetWidgetPinned(platform::App& app, const ArgReader&) { return Json(get_widget_pinned(app)); }

Result<Json> cmdShowTaskReminder(platform::App& app, const ArgReader& args) {
  // Arguments are read in this order and the first bad one ends the body: if both taskId and body
  // are missing, the error names taskId.
  READ(taskId, args.string("taskId"));
  READ(title, args.string("title"));
  READ(body, args.string("body"));
  return done(show_task_notification(app, taskId, title, body));
}

Result<Json> cmdShowNativeNotification(platform::App& app, const ArgReader& args) {
  READ(title, args.string("title"));
  READ(body, args.string("body"));
  return done(show_plain_notification(app, title, body));
}

Result<Json> cmdShowDesktopReminderCard(platform::App& app, const ArgReader& args) {
  READ(payload, args.reminderCard("payload"));
  // An absent or null fallbackBody arrives as an empty optional, but a value of another type, such
  // as 5, still fails the command.
  READ(fallbackBody, args.optionalString("fallbackBody"));
  return show_reminder_card(app, payload, fallbackBody);
}

Result<Json> cmdDismissDesktopReminderCard(platform::App& app, const ArgReader& args) {
  READ(id, args.string("id"));
  // Only a failure is passed on; success answers null whatever else the call returned.
  auto removed = dismiss_reminder_card(app, id, std::nullopt);
  if (!removed) return platform::err(removed.error());
  return Json(nullptr);
}

Result<Json> cmdListDesktopReminderCards(platform::App& app, const ArgReader&) { return list_reminder_cards(app); }

Result<Json> cmdReminderCardAction(platform::App& app, const ArgReader& args) {
  READ(cardId, args.string("cardId"));
  READ(taskId, args.string("taskId"));
  READ(action, args.string("action"));
  return done(perform_reminder_card_action(app, cardId, taskId, action));
}

Result<Json> cmdGetReminderCardGeometry(platform::App& app, const ArgReader&) { return reminder_card_geometry(app); }

Result<Json> cmdSetReminderWindowHeight(platform::App& app, const ArgReader& args) {
  READ(height, args.number("height"));
  // A count of -1 or 2.5 is refused here, before the window function is called, whereas height
  // takes whole and fractional numbers alike.
  READ(cardCount, args.unsignedInteger("cardCount"));
  return apply_reminder_window_height(app, height, cardCount);
}

Result<Json> cmdCheckForUpdates(platform::App& app, const ArgReader& args) {
  // Three cases reach run_update_check(): true, false, and not given, when the key is missing or
  // null.
  READ(silent, args.optionalBoolean("silent"));
  auto found = run_update_check(app, silent);
  if (!found) return platform::err(found.error());
  // Two layers are unwrapped: the outer result has succeeded by now, and the inner value may still
  // be empty, which is answered with null.
  return *found ? Json(**found) : Json(nullptr);
}

Result<Json> cmdOpenTrustedReleaseUrl(platform::App& app, const ArgReader& args) {
  READ(url, args.string("url"));
  return open_trusted_release_url(app, url);
}

#undef READ

struct Command {
  std::string_view name;
  Body body;
};

// One body per command of the contract (config/shell-commands.json), in its order; the names
// repeat the contract's so that the table reads on its own, and the build fails when they differ.
constexpr std::array<Command, contract::kCommands.size()> kCommands{{
    {"show_main_window", cmdShowMainWindow},
    {"get_main_window_state", cmdGetMainWindowState},
    {"set_desktop_locale", cmdSetDesktopLocale},
    {"get_launch_at_login", cmdGetLaunchAtLogin},
    {"set_launch_at_login", cmdSetLaunchAtLogin},
    {"toggle_desktop_widget", cmdToggleDesktopWidget},
    {"get_desktop_widget", cmdGetDesktopWidget},
    {"notify_desktop_widget", cmdNotifyDesktopWidget},
    {"set_widget_opacity", cmdSetWidgetOpacity},
    {"set_widget_pinned", cmdSetWidgetPinned},
    {"get_widget_pinned", cmdGetWidgetPinned},
    {"show_task_reminder", cmdShowTaskReminder},
    {"show_native_notification", cmdShowNativeNotification},
    {"show_desktop_reminder_card", cmdShowDesktopReminderCard},
    {"dismiss_desktop_reminder_card", cmdDismissDesktopReminderCard},
    {"list_desktop_reminder_cards", cmdListDesktopReminderCards},
    {"reminder_card_action", cmdReminderCardAction},
    {"get_reminder_card_geometry", cmdGetReminderCardGeometry},
    {"set_reminder_window_height", cmdSetReminderWindowHeight},
    {"check_for_updates", cmdCheckForUpdates},
    {"open_trusted_release_url", cmdOpenTrustedReleaseUrl},
}};

// The array takes its size from the contract, so an entry left out at the end stays with an empty
// name and a null body, and fails this test. Swapping two entries fails it too, as names are
// compared position by position.
constexpr bool tableFollowsContract() {
  for (std::size_t i = 0; i < kCommands.size(); ++i)
    if (kCommands[i].name != contract::kCommands[i].name || kCommands[i].body == nullptr) return false;
  return true;
}
// Keeps a contract index usable on this table: without it, invoke_handler() could read the async
// flag of a different command.
static_assert(tableFollowsContract(), "the command table differs from config/shell-commands.json");

// The command's index in the table and the contract, or -1.
int findCommand(std::string_view name) {
  for (std::size_t i = 0; i < kCommands.size(); ++i)
    if (kCommands[i].name == name) return static_cast<int>(i);
  return -1;
}

void respond(platform::Responder& responder, Result<Json> result) {
  if (result) responder.resolve(std::move(*result));
  else responder.reject(result.error());
}

}  // namespace

// Runs the body on the calling thread and waits for it, even for commands the contract marks
// async. The ArgReader keeps a reference to args, which must therefore stay alive until the body
// returns.
Result<Json> run_command(platform::App& app, std::string_view name, const Json& args) {
  const int at = findCommand(name);
  if (at < 0) return platform::err("Command " + std::string(name) + " not found");
  return kCommands[at].body(app, ArgReader(name, args));
}

// False means the name is unknown and the responder has not been used, so the caller still has to
// answer. True means the call was answered here or will be by the spawned task.
bool invoke_handler(platform::App& app, platform::Invocation call) {
  const int at = findCommand(call.command);
  if (at < 0) return false;
  const Body body = kCommands[at].body;
  if (!contract::kCommands[at].async) {
    respond(*call.responder, body(app, ArgReader(call.command, call.args)));
    return true;
  }
  // The call moves into the closure because this function returns before the task has to run; the
  // ArgReader then refers to the closure's own arguments. The app is captured by reference and
  // must outlive the task.
  app.spawn([&app, body, call = std::move(call)]() {
    respond(*call.responder, body(app, ArgReader(call.command, call.args)));
  });
  return true;
}

}  // namespace tovimar
