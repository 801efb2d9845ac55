// Reading a command's arguments from its JSON object, with the "invalid args" texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/result.h"
#include "reminder_records.h"

namespace tovimar {

class ArgReader {
 public:
  ArgReader(std::string_view command, const platform::Json& args) : command_(command), args_(args) {}
  platform::Result<std::string> string(std::string_view key) const;
  platform::Result<bool> boolean(std::string_view key) const;
  platform::Result<double> number(std::string_view key) const;
  platform::Result<std::uint64_t> unsignedInteger(std::string_view key) const;
  platform::Result<std::optional<std::string>> optionalString(std::string_view key) const;
  platform::Result<std::optional<bool>> optionalBoolean(std::string_view key) const;
  platform::Result<ReminderCardPayload> reminderCard(std::string_view key) const;

 private:
  // The value of a key, or the "missing required key" failure.
  platform::Result<const platform::Json*> required(std::string_view key) const;
  const platform::Json* optional(std::string_view key) const;
  platform::Error invalid(std::string_view key, const std::string& description) const;
  std::string command_;
  const platform::Json& args_;
};

// "invalid type: <what was given>, expected <what was wanted>"
std::string invalidType(const platform::Json& given, std::string_view expected);

}  // namespace tovimar
