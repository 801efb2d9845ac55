/*
 * Links the notification service and the main window in both directions. Outgoing notifications
 * are handed to the event-loop thread, and a task reminder carries its task id and the action type
 * of the current language. An answer comes back through the listener set at registration: a tap
 * reveals the main window, and a button becomes an event sent to it.
 */
#include "notifications.h"

#include "main_window.h"
#include "tray.h"

namespace tovimar {

using platform::Status;

std::vector<platform::NotificationActionType> notification_action_types() {
  return {
      {kActionTypeZh, {{"complete", "完成"}, {"snooze", "推迟 15 分钟"}}},
      {kActionTypeEn, {{"complete", "Complete"}, {"snooze", "Snooze for 15 minutes"}}},
  };
}

const char* action_type_for(Locale locale) { return locale == Locale::Chinese ? kActionTypeZh : kActionTypeEn; }

Status register_notification_actions(platform::App& app) {
  platform::NotificationService* service = app.notifications();
  if (!service) return platform::err(kNotificationsUnavailable);
  if (auto s = service->registerActionTypes(notification_action_types()); !s) return s;
  // Installed only once the action types are registered. The listener keeps a reference to app,
  // which must outlive it.
  service->setActionListener([&app](const std::string& action, const std::optional<std::string>& taskId) {
    on_notification_action(app, action, taskId);
  });
  return {};
}

void on_notification_action(platform::App& app, const std::string& action, const std::optional<std::string>& taskId) {
  if (action == platform::kTapAction) {
    reveal_main_window(app);
    return;
  }
  // Other actions, and answers without a task id, are dropped silently because the listener has no
  // caller to return an error to.
  if (action != "complete" && action != "snooze") return;
  if (!taskId) return;
  platform::Json payload = platform::Json::object();
  payload["taskId"] = *taskId;
  payload["action"] = action;
  // payload is captured by reference, which relies on runOnMain returning only after the lambda
  // has run.
  app.runOnMain([&] { (void)app.emit(kTaskReminderActionEvent, payload, platform::EventTarget::window(kMainLabel)); });
}

Status show_task_notification(platform::App& app, const std::string& taskId, const std::string& title,
                              const std::string& body) {
  platform::TaskNotification notification{title, body, taskId, action_type_for(currentLocale(app))};
  return app.runOnMain([&]() -> Status {
    platform::NotificationService* service = app.notifications();
    if (!service) return platform::err(kNotificationsUnavailable);
    return service->showTask(notification);
  });
}

Status show_plain_notification(platform::App& app, const std::string& title, const std::string& body) {
  return app.runOnMain([&]() -> Status {
    platform::NotificationService* service = app.notifications();
    if (!service) return platform::err(kNotificationsUnavailable);
    return service->showPlain(title, body);
  });
}

}  // namespace tovimar
