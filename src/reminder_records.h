// The reminder card records that cross the command and event bridge.
#pragma once

#include <optional>
#include <string>

#include "platform/json.h"
#include "platform/result.h"

namespace tovimar {

struct ReminderTiming {
  std::string startAt;
  std::optional<std::string> endAt;
  bool isAllDay = false;
  std::optional<std::string> timezone;
  bool operator==(const ReminderTiming&) const = default;
};

struct ReminderCardPayload {
  std::string id;
  std::string taskId;
  std::string title;
  std::string body;
  std::optional<std::string> dueAt;
  std::optional<ReminderTiming> timing;
  bool operator==(const ReminderCardPayload&) const = default;
};

// Unknown keys are ignored; a missing required key or a wrong type fails with a text that
// names the key.
platform::Result<ReminderCardPayload> readReminderCardPayload(const platform::Json& value);
platform::Json toJson(const ReminderCardPayload& card);

}  // namespace tovimar
