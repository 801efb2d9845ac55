// The reminder window (`desktop-reminder`): its card stack, its place at the bottom right of
// the work area of the main window's display, and the bodies of the six card commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/app.h"
#include "reminder_records.h"
#include "reminder_stack.h"

namespace tovimar {

inline constexpr const char* kReminderLabel = "desktop-reminder";
inline constexpr const char* kReminderPage = "reminder.html";
inline constexpr const char* kReminderCardEvent = "tovimar://reminder-card";
inline constexpr const char* kReminderDismissEvent = "tovimar://reminder-card-dismiss";
inline constexpr const char* kTaskReminderOpenEvent = "tovimar://task-reminder-open";

inline constexpr double kReminderWindowWidth = 396;
inline constexpr double kReminderMargin = 16;
inline constexpr double kReminderNoWorkAreaBand = 48;
inline constexpr double kReminderCardHeight = 172;
inline constexpr double kReminderPagePadding = 48;
inline constexpr double kReminderCardGap = 12;
inline constexpr double kReminderOverflowRow = 36;
inline constexpr std::size_t kReminderVisibleCards = 3;
inline constexpr double kReminderProbeHeight = 220;

inline constexpr const char* kReminderStackUnavailable = "桌面提醒状态不可用";
inline constexpr const char* kNoReminderMonitor = "找不到提醒窗口的显示器";

struct ReminderCardGeometry {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  double scaleFactor = 1;
};
platform::Json toJson(const ReminderCardGeometry& g);

// Content height of the window for n cards, in logical pixels: 220, 404, 588, then 624.
double reminder_window_height_for(std::size_t cards);

// The window settings of `desktop-reminder` with the title of the locale.
platform::WindowSettings reminder_window_settings(platform::App& app);

// The display: the main window's, else the primary one, else none.
std::optional<platform::MonitorInfo> reminder_monitor(platform::App& app);
// Size and place for content height h (logical) on that display; no window is touched.
platform::Result<ReminderCardGeometry> reminder_geometry(const std::optional<platform::MonitorInfo>& monitor, double h);
// Sizes, then places the reminder window for content height h.
platform::Result<ReminderCardGeometry> layout_reminder_window(platform::App& app, double h);

void on_reminder_scale_changed(platform::App& app, platform::WindowEvent& event);
void relayout_reminder_window_task(platform::App& app);

// Command bodies.
platform::Result<platform::Json> show_reminder_card(platform::App& app, const ReminderCardPayload& payload,
                                                    const std::optional<std::string>& fallbackBody);
// Removes the first card with that id (and task id, when given): true when one was removed.
platform::Result<bool> dismiss_reminder_card(platform::App& app, const std::string& id,
                                             const std::optional<std::string>& taskId);
platform::Result<platform::Json> list_reminder_cards(platform::App& app);
platform::Status perform_reminder_card_action(platform::App& app, const std::string& cardId, const std::string& taskId,
                                              const std::string& action);
platform::Result<platform::Json> apply_reminder_window_height(platform::App& app, double height, std::uint64_t cardCount);
platform::Result<platform::Json> reminder_card_geometry(platform::App& app);

}  // namespace tovimar
