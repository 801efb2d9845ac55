/*
 * Converts reminder cards between JSON and the C++ records. Reading goes field by field and stops
 * at the first problem, whose text is handed up through the nested readers, so a caller gets
 * either a whole card or one error. Writing puts an explicit null where an optional value is
 * absent; the reader takes null as absent, so a written card reads back equal.
 */
#include "reminder_records.h"

#include "args.h"

namespace tovimar {

using platform::Json;
using platform::Result;

namespace {
// Checks presence and type, not content: an empty string passes, and an explicit null is reported
// as a wrong type, not as a missing field.
Result<std::string> requiredString(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return platform::err(std::string("missing field `") + key + "`");
  if (!it->is_string()) return platform::err(invalidType(*it, "a string") + " at field `" + key + "`");
  return it->get<std::string>();
}

// A missing key and a null both give an empty optional, while a value of another type is an error.
Result<std::optional<std::string>> optionalString(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return platform::err(invalidType(*it, "a string") + " at field `" + key + "`");
  return std::optional<std::string>{it->get<std::string>()};
}

Result<ReminderTiming> readTiming(const Json& value) {
  if (!value.is_object()) return platform::err(invalidType(value, "struct ReminderTiming"));
  ReminderTiming timing;
  auto start = requiredString(value, "startAt");
  if (!start) return platform::err(start.error());
  timing.startAt = *start;
  auto end = optionalString(value, "endAt");
  if (!end) return platform::err(end.error());
  timing.endAt = *end;
  auto allDay = value.find("isAllDay");
  if (allDay == value.end()) return platform::err("missing field `isAllDay`");
  if (!allDay->is_boolean()) return platform::err(invalidType(*allDay, "a boolean") + " at field `isAllDay`");
  timing.isAllDay = allDay->get<bool>();
  auto zone = optionalString(value, "timezone");
  if (!zone) return platform::err(zone.error());
  timing.timezone = *zone;
  return timing;
}
}  // namespace

Result<ReminderCardPayload> readReminderCardPayload(const Json& value) {
  if (!value.is_object()) return platform::err(invalidType(value, "struct ReminderCardPayload"));
  ReminderCardPayload card;
  // The row order decides which fault is reported: when both taskId and body are missing, the text
  // names taskId.
  for (auto [key, field] : {std::pair{"id", &card.id}, std::pair{"taskId", &card.taskId},
                            std::pair{"title", &card.title}, std::pair{"body", &card.body}}) {
    auto text = requiredString(value, key);
    if (!text) return platform::err(text.error());
    *field = *text;
  }
  auto due = optionalString(value, "dueAt");
  if (!due) return platform::err(due.error());
  card.dueAt = *due;
  auto timing = value.find("timing");
  // The timing as a whole may be absent or null, but once it is given, its startAt and isAllDay
  // are required.
  if (timing != value.end() && !timing->is_null()) {
    auto t = readTiming(*timing);
    if (!t) return platform::err(t.error());
    card.timing = *t;
  }
  return card;
}

Json toJson(const ReminderCardPayload& card) {
  Json out = Json::object();
  out["id"] = card.id;
  out["taskId"] = card.taskId;
  out["title"] = card.title;
  out["body"] = card.body;
  out["dueAt"] = card.dueAt ? Json(*card.dueAt) : Json(nullptr);
  if (card.timing) {
    Json t = Json::object();
    t["startAt"] = card.timing->startAt;
    t["endAt"] = card.timing->endAt ? Json(*card.timing->endAt) : Json(nullptr);
    t["isAllDay"] = card.timing->isAllDay;
    t["timezone"] = card.timing->timezone ? Json(*card.timing->timezone) : Json(nullptr);
    out["timing"] = t;
  } else {
    out["timing"] = nullptr;
  }
  return out;
}

}  // namespace tovimar
