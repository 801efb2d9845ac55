/*
 * Turns a command's JSON arguments into typed values, or into an error text that names the key,
 * the command and the mismatch. A reader looks its key up through required() or optional(), checks
 * the value found and copies it out. Failed lookups and checks come back as error results, so a
 * command body can pass them straight on.
 */
#include "args.h"

#include <cmath>

namespace tovimar {

using platform::Json;
using platform::Result;

namespace {
// dump() keeps a string's JSON quotes, so a wrong string shows as string "abc" and the number 1 as
// integer `1`; arrays and objects are named without their contents.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}
}  // namespace

std::string invalidType(const Json& given, std::string_view expected) {
  return "invalid type: " + describe(given) + ", expected " + std::string(expected);
}

platform::Error ArgReader::invalid(std::string_view key, const std::string& description) const {
  return platform::err("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + description);
}

// The pointer leads into args_, so it is valid only while the caller's JSON lives. A null value
// counts as present here and fails later, in the reader's own check.
Result<const Json*> ArgReader::required(std::string_view key) const {
  if (args_.is_object()) {
    auto it = args_.find(key);
    if (it != args_.end()) return &*it;
  }
  return invalid(key, "command " + command_ + " missing required key " + std::string(key));
}

// A null value is treated like a missing key, and arguments that are not an object give no value
// rather than an error.
const Json* ArgReader::optional(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<std::string> ArgReader::string(std::string_view key) const {
  auto v = required(key);
  if (!v) return platform::err(v.error());
  if (!(*v)->is_string()) return invalid(key, invalidType(**v, "a string"));
  return (*v)->get<std::string>();
}

Result<bool> ArgReader::boolean(std::string_view key) const {
  auto v = required(key);
  if (!v) return platform::err(v.error());
  if (!(*v)->is_boolean()) return invalid(key, invalidType(**v, "a boolean"));
  return (*v)->get<bool>();
}

Result<double> ArgReader::number(std::string_view key) const {
  auto v = required(key);
  if (!v) return platform::err(v.error());
  // Integers pass too: 3 is returned as 3.0.
  if (!(*v)->is_number()) return invalid(key, invalidType(**v, "f64"));
  return (*v)->get<double>();
}

Result<std::uint64_t> ArgReader::unsignedInteger(std::string_view key) const {
  auto v = required(key);
  if (!v) return platform::err(v.error());
  const Json& j = **v;
  // Tested first because is_number_integer() is also true for unsigned values. A parsed -1 falls
  // to the next test and is an invalid value, while 2.0 is a float and gets the invalid type text.
  if (j.is_number_unsigned()) return j.get<std::uint64_t>();
  if (j.is_number_integer()) return invalid(key, "invalid value: integer `" + j.dump() + "`, expected u64");
  return invalid(key, invalidType(j, "u64"));
}

Result<std::optional<std::string>> ArgReader::optionalString(std::string_view key) const {
  const Json* v = optional(key);
  if (!v) return std::optional<std::string>{};
  if (!v->is_string()) return invalid(key, invalidType(*v, "a string"));
  return std::optional<std::string>{v->get<std::string>()};
}

Result<std::optional<bool>> ArgReader::optionalBoolean(std::string_view key) const {
  const Json* v = optional(key);
  if (!v) return std::optional<bool>{};
  if (!v->is_boolean()) return invalid(key, invalidType(*v, "a boolean"));
  return std::optional<bool>{v->get<bool>()};
}

Result<ReminderCardPayload> ArgReader::reminderCard(std::string_view key) const {
  auto v = required(key);
  if (!v) return platform::err(v.error());
  auto card = readReminderCardPayload(**v);
  if (!card) return invalid(key, card.error());
  return *card;
}

}  // namespace tovimar
