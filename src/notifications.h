// Native notifications: task reminders with "complete" and "snooze" in the shell's language,
// plain notifications, and the answers that go back to the main window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop_locale.h"
#include "platform/app.h"

namespace tovimar {

inline constexpr const char* kActionTypeZh = "task-reminder-zh";
inline constexpr const char* kActionTypeEn = "task-reminder-en";
inline constexpr const char* kNotificationsUnavailable = "通知服务不可用";
inline constexpr const char* kTaskReminderActionEvent = "tovimar://task-reminder-action";

// The two action types, Chinese first, each with "complete" then "snooze".
std::vector<platform::NotificationActionType> notification_action_types();
const char* action_type_for(Locale locale);

// Registers the action types and installs the listener; a failure stops the start-up.
platform::Status register_notification_actions(platform::App& app);
void on_notification_action(platform::App& app, const std::string& action, const std::optional<std::string>& taskId);

// The body of show_task_reminder (and of the reminder window's fallback): the action type of
// the locale at this moment. Runs the service call on the event-loop thread.
platform::Status show_task_notification(platform::App& app, const std::string& taskId, const std::string& title,
                                        const std::string& body);
platform::Status show_plain_notification(platform::App& app, const std::string& title, const std::string& body);

}  // namespace tovimar
