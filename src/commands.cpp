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

Result<Json> done(const Status& s) {
  if (!s) return platform::err(s.error());
  return Json(nullptr);
}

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
  READ(locale, args.string("locale"));
  return done(apply_desktop_locale(app, locale));
}

Result<Json> cmdGetLaunchAtLogin(platform::App& app, const ArgReader&) {
  auto* service = app.launchAtLogin();
  if (!service) return platform::err("launch at login is not available");
  return answer(service->isEnabled());
}

Result<Json> cmdSetLaunchAtLogin(platform::App& app, const ArgReader& args) {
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
  READ(fallbackBody, args.optionalString("fallbackBody"));
  return show_reminder_card(app, payload, fallbackBody);
}

Result<Json> cmdDismissDesktopReminderCard(platform::App& app, const ArgReader& args) {
  READ(id, args.string("id"));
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
  READ(cardCount, args.unsignedInteger("cardCount"));
  return apply_reminder_window_height(app, height, cardCount);
}

Result<Json> cmdCheckForUpdates(platform::App& app, const ArgReader& args) {
  READ(silent, args.optionalBoolean("silent"));
  auto found = run_update_check(app, silent);
  if (!found) return platform::err(found.error());
  return *found ? Json(**found) : Json(nullptr);
}

Result<Json> cmdOpenTrustedReleaseUrl(platform::App& app, const ArgReader& args) {
  READ(url, args.string("url"));
  return open_trusted_release_url(app, url);
}

#undef READ

struct Command {
  CommandInfo info;
  Body body;
};

constexpr std::array<Command, 21> kCommands{{
    {{"show_main_window", false}, cmdShowMainWindow},
    {{"get_main_window_state", false}, cmdGetMainWindowState},
    {{"set_desktop_locale", true}, cmdSetDesktopLocale},
    {{"get_launch_at_login", false}, cmdGetLaunchAtLogin},
    {{"set_launch_at_login", false}, cmdSetLaunchAtLogin},
    {{"toggle_desktop_widget", false}, cmdToggleDesktopWidget},
    {{"get_desktop_widget", false}, cmdGetDesktopWidget},
    {{"notify_desktop_widget", false}, cmdNotifyDesktopWidget},
    {{"set_widget_opacity", false}, cmdSetWidgetOpacity},
    {{"set_widget_pinned", false}, cmdSetWidgetPinned},
    {{"get_widget_pinned", false}, cmdGetWidgetPinned},
    {{"show_task_reminder", false}, cmdShowTaskReminder},
    {{"show_native_notification", false}, cmdShowNativeNotification},
    {{"show_desktop_reminder_card", true}, cmdShowDesktopReminderCard},
    {{"dismiss_desktop_reminder_card", true}, cmdDismissDesktopReminderCard},
    {{"list_desktop_reminder_cards", true}, cmdListDesktopReminderCards},
    {{"reminder_card_action", true}, cmdReminderCardAction},
    {{"get_reminder_card_geometry", false}, cmdGetReminderCardGeometry},
    {{"set_reminder_window_height", true}, cmdSetReminderWindowHeight},
    {{"check_for_updates", true}, cmdCheckForUpdates},
    {{"open_trusted_release_url", true}, cmdOpenTrustedReleaseUrl},
}};

const Command* findCommand(std::string_view name) {
  for (const auto& c : kCommands)
    if (c.info.name == name) return &c;
  return nullptr;
}

void respond(platform::Responder& responder, Result<Json> result) {
  if (result) responder.resolve(std::move(*result));
  else responder.reject(result.error());
}

}  // namespace

std::span<const CommandInfo> commandSet() {
  static const auto infos = [] {
    std::array<CommandInfo, kCommands.size()> out{};
    for (std::size_t i = 0; i < kCommands.size(); ++i) out[i] = kCommands[i].info;
    return out;
  }();
  return infos;
}

Result<Json> run_command(platform::App& app, std::string_view name, const Json& args) {
  const Command* command = findCommand(name);
  if (!command) return platform::err("Command " + std::string(name) + " not found");
  return command->body(app, ArgReader(name, args));
}

bool invoke_handler(platform::App& app, platform::Invocation call) {
  const Command* command = findCommand(call.command);
  if (!command) return false;
  if (!command->info.async) {
    respond(*call.responder, command->body(app, ArgReader(call.command, call.args)));
    return true;
  }
  app.spawn([&app, command, call = std::move(call)]() {
    respond(*call.responder, command->body(app, ArgReader(call.command, call.args)));
  });
  return true;
}

}  // namespace tovimar
