// The widget's state kept across runs: pinning, opacity, position and size, in
// desktop-state.json under the user's configuration folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/app.h"
#include "platform/poison_mutex.h"

namespace tovimar {

struct DesktopState {
  bool widget_pinned = false;
  double widget_opacity = 0.86;
  std::optional<std::pair<std::int32_t, std::int32_t>> widget_position;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> widget_size;
  bool operator==(const DesktopState&) const = default;
};

using DesktopStateLock = platform::PoisonableMutex<DesktopState>;

inline constexpr const char* kDesktopStateNotManaged = "桌面状态尚未初始化";
inline constexpr const char* kDesktopStateUnavailable = "桌面状态不可用";

// Strict reader: any key order, unknown keys ignored, missing keys defaulted; a duplicate key,
// a wrong type, an out-of-range number or deep nesting fails the whole read. The opacity is
// clamped to the widget's range.
platform::Result<DesktopState> read_desktop_state(std::string_view text);
// The file's exact text: two-space indentation, the four keys in order, no final newline.
std::string write_desktop_state(const DesktopState& state);

// <configuration folder>/io.tovimar.app/desktop-state.json; the folder is created.
platform::Result<std::string> desktop_state_path(platform::App& app);
// The managed copy when there is one (defaults when its lock is poisoned), otherwise the file
// (defaults on any failure). Never fails.
DesktopState load_desktop_state(platform::App& app);
// Writes the file through a temporary file and an atomic rename.
platform::Status save_desktop_state(platform::App& app, const DesktopState& state);
DesktopStateLock* desktop_state_handle(platform::App& app);

}  // namespace tovimar
