// The shell's own language: a one-byte atomic value, read and written without a lock and
// without ordering against other memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace tovimar {

enum class Locale : std::uint8_t { English = 0, Chinese = 1 };

struct DesktopLocale {
  std::atomic<std::uint8_t> value{static_cast<std::uint8_t>(Locale::English)};
  Locale get() const { return static_cast<Locale>(value.load(std::memory_order_relaxed)); }
  void set(Locale l) { value.store(static_cast<std::uint8_t>(l), std::memory_order_relaxed); }
};

// "zh-CN" exactly is Chinese; every other text is English.
inline Locale localeFromTag(std::string_view tag) { return tag == "zh-CN" ? Locale::Chinese : Locale::English; }

}  // namespace tovimar
