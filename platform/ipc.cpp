#include "ipc.h"

#include <cctype>

namespace tovimar::platform {

std::size_t jsonNestingDepth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

Result<Json> parseJsonBounded(std::string_view text, std::size_t maxDepth) {
  if (jsonNestingDepth(text, maxDepth) > maxDepth)
    return err("nested deeper than " + std::to_string(maxDepth) + " levels");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return err(e.what());
  }
}

namespace {
// The code unit of a \uXXXX escape starting at text[i] (the backslash), or -1.
long escapedUnit(const std::string& text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    auto c = static_cast<unsigned char>(text[k]);
    if (!std::isxdigit(c)) return -1;
    unit = unit * 16 + (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return unit;
}

bool isHigh(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
}  // namespace

std::size_t replaceLoneSurrogates(std::string& text) {
  std::size_t replaced = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!inString) {
      if (c == '"') inString = true;
      continue;
    }
    if (c == '"') {
      inString = false;
      continue;
    }
    if (c != '\\') continue;
    long unit = escapedUnit(text, i);
    if (unit < 0) {
      ++i;  // another escape: its second character is not a quote or a backslash to look at
      continue;
    }
    if (isHigh(unit) && isLow(escapedUnit(text, i + 6))) {
      i += 11;  // a well-formed pair stays
      continue;
    }
    if (isHigh(unit) || isLow(unit)) {
      text.replace(i, 6, "\\ufffd");
      ++replaced;
    }
    i += 5;
  }
  return replaced;
}

Result<Json> parseIpcMessage(std::string text) {
  replaceLoneSurrogates(text);
  auto message = parseJsonBounded(text, kMaxIpcDepth);
  if (!message) return err("invalid IPC message: " + message.error());
  return message;
}

Result<std::uint64_t> unsignedArgument(const Json& args, std::string_view key) {
  std::string name = "`" + std::string(key) + "`";
  if (!args.is_object()) return err("missing " + name);
  auto it = args.find(key);
  if (it == args.end()) return err("missing " + name);
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  // JSON text of a whole number in range reads as unsigned; anything else numeric is a
  // negative number, a fraction or a number past 2^64 - 1 (read as a float).
  return err(name + " must be a whole number from 0 to 18446744073709551615, not " +
             it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace tovimar::platform
