// The platform's notification service: action types registered once, task notifications that
// carry a task id kept in the shell, plain notifications, and the listener of the user's answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace tovimar::platform {

struct NotificationAction {
  std::string id;
  std::string text;
};

struct NotificationActionType {
  std::string id;
  std::vector<NotificationAction> actions;  // buttons, in order
};

struct TaskNotification {
  std::string title;
  std::string body;
  std::string taskId;  // extra data: stays in the shell, never sent to the service
  std::string actionTypeId;
};

// The action "tap" stands for a click on the notification itself.
inline constexpr const char* kTapAction = "tap";

// The user's answer: the action id and the notification's task id (none for a plain one).
using NotificationListener = std::function<void(const std::string& action, const std::optional<std::string>& taskId)>;

class NotificationService {
 public:
  virtual ~NotificationService() = default;
  // Fails for an empty or duplicate type id.
  virtual Status registerActionTypes(const std::vector<NotificationActionType>& types) = 0;
  virtual void setActionListener(NotificationListener listener) = 0;
  // Fails for an action type that was not registered, or with the service's error text.
  virtual Status showTask(const TaskNotification& notification) = 0;
  virtual Status showPlain(const std::string& title, const std::string& body) = 0;
};

}  // namespace tovimar::platform
