// The reminder cards the reminder window shows, kept under one lock.
#pragma once

#include <optional>
#include <vector>

#include "platform/poison_mutex.h"
#include "reminder_records.h"

namespace tovimar {

struct ReminderStack {
  std::optional<double> window_height;
  std::vector<ReminderCardPayload> cards;
};

using ReminderStackLock = platform::PoisonableMutex<ReminderStack>;

}  // namespace tovimar
