/*
 * Keeps a stack of reminder cards and the single window that shows them in the bottom right corner
 * of a monitor. show_reminder_card creates the window on demand, records the card, lays the window
 * out and sends the card to the page; if the window cannot be created or first placed, it reports
 * a fallback instead. Cards and the last height share one lock, which is held across the window
 * calls that depend on them. The page reports its real height through
 * apply_reminder_window_height, and an answer to a card removes it before the main window is told.
 */
#include "reminder_cards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "main_window.h"
#include "notifications.h"
#include "tray.h"

namespace tovimar {

using platform::Json;
using platform::Result;
using platform::Status;

namespace {

ReminderStackLock* stackOf(platform::App& app) { return app.state<ReminderStackLock>(); }

std::int32_t toI32(double v) {
  // Converting a double outside the int32 range is undefined, so it is limited first; the fraction
  // is cut off.
  return static_cast<std::int32_t>(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

Json toJson(const ReminderCardGeometry& g) {
  Json out = Json::object();
  out["x"] = g.x;
  out["y"] = g.y;
  out["width"] = g.width;
  out["height"] = g.height;
  out["scaleFactor"] = g.scaleFactor;
  out["cardWidth"] = kReminderWindowWidth;
  out["margin"] = kReminderMargin;
  return out;
}

double reminder_window_height_for(std::size_t cards) {
  // No cards are sized like one, which also keeps the unsigned m - 1 from wrapping. With a limit
  // of three, five cards give three card heights, two gaps, the padding and the overflow row.
  std::size_t m = std::clamp<std::size_t>(cards, 1, kReminderVisibleCards);
  double height = double(m) * kReminderCardHeight + kReminderPagePadding + double(m - 1) * kReminderCardGap;
  if (cards > kReminderVisibleCards) height += kReminderOverflowRow;
  return height;
}

// The window starts hidden, at the probe height and unable to take focus. layout_reminder_window
// sets its real size before show_reminder_card makes it visible.
platform::WindowSettings reminder_window_settings(platform::App& app) {
  platform::WindowSettings s;
  s.label = kReminderLabel;
  s.url = kReminderPage;
  s.title = windowTitle(kReminderLabel, currentLocale(app));
  s.width = kReminderWindowWidth;
  s.height = kReminderProbeHeight;
  s.resizable = false;
  s.maximizable = false;
  s.minimizable = false;
  s.decorations = false;
  s.transparent = true;
  s.alwaysOnTop = true;
  s.alwaysOnBottom = false;
  s.visible = false;
  s.skipTaskbar = true;
  s.shadow = false;
  s.focus = false;
  s.focusable = false;
  s.backgroundColor = platform::Rgba{0, 0, 0, 0};
  return s;
}

std::optional<platform::MonitorInfo> reminder_monitor(platform::App& app) {
  return app.runOnMain([&app]() -> std::optional<platform::MonitorInfo> {
    // The primary monitor is used when there is no main window or its monitor cannot be told.
    if (app.window(kMainLabel)) {
      if (auto m = app.monitorOf(kMainLabel)) return m;
    }
    return app.primaryMonitor();
  });
}

// Takes h in logical units and returns physical pixels. At scale 1.5, h = 200.5 becomes
// ceil(300.75) = 301; in a work area 1040 high starting at 0, with a rounded margin of 24, y is
// 1040 - 24 - 301 = 715.
Result<ReminderCardGeometry> reminder_geometry(const std::optional<platform::MonitorInfo>& monitor, double h) {
  if (!monitor) return platform::err(kNoReminderMonitor);
  const double s = monitor->scale;
  const double margin = std::round(kReminderMargin * s);
  const double width = std::round(kReminderWindowWidth * s);
  double ax, ay, aw, ah;
  // A work area with a zero side counts as unknown. The full monitor less a band at its bottom
  // then stands in, never below zero height.
  if (monitor->workSize.width != 0 && monitor->workSize.height != 0) {
    ax = monitor->workPosition.x, ay = monitor->workPosition.y;
    aw = monitor->workSize.width, ah = monitor->workSize.height;
  } else {
    ax = monitor->position.x, ay = monitor->position.y, aw = monitor->size.width;
    ah = std::max(0.0, double(monitor->size.height) - std::round(kReminderNoWorkAreaBand * s));
  }
  // Limited in floating point before any conversion: the page may report any number.
  double height = std::ceil(h * s);
  // The negated test also catches NaN, for which height <= 0 would be false.
  if (!(height > 0)) height = 0;
  if (height == 0) height = 1;
  // Leaves a margin above and below the window. The outer max keeps one pixel when the area is
  // smaller than both margins, and an infinite height is cut to the area.
  height = std::max(1.0, std::min(height, ah - 2 * margin));
  ReminderCardGeometry g;
  g.width = static_cast<std::uint32_t>(std::clamp(width, 0.0, double(UINT32_MAX)));
  g.height = static_cast<std::uint32_t>(std::min(height, double(UINT32_MAX)));
  // Right and bottom edges are the fixed ones, so a taller window grows upwards.
  g.x = toI32(ax + aw - width - margin);
  g.y = toI32(ay + ah - margin - height);
  g.scaleFactor = s;
  return g;
}

// Does not take the stack lock, because its callers here already hold it. The window must exist;
// the result is the geometry that was requested from it.
Result<ReminderCardGeometry> layout_reminder_window(platform::App& app, double h) {
  auto geometry = reminder_geometry(reminder_monitor(app), h);
  if (!geometry) return geometry;
  Status placed = app.runOnMain([&app, &geometry]() -> Status {
    platform::Window* window = app.window(kReminderLabel);
    if (!window) return platform::err("提醒窗口不可用");
    if (auto s = window->setInnerSize({geometry->width, geometry->height}); !s)
      return platform::err("无法调整提醒窗口尺寸：" + s.error());
    if (auto s = window->setOuterPosition({geometry->x, geometry->y}); !s)
      return platform::err("无法重贴提醒窗口位置：" + s.error());
    return {};
  });
  if (!placed) return platform::err(placed.error());
  return geometry;
}

void on_reminder_scale_changed(platform::App& app, platform::WindowEvent& event) {
  if (event.kind != platform::WindowEventKind::ScaleChanged) return;
  // Moved to the blocking pool because the task takes the stack lock. A holder of that lock may be
  // waiting in runOnMain for the event-loop thread, so taking it on that thread could leave both
  // waiting for good.
  app.spawnBlocking([&app] { relayout_reminder_window_task(app); });
}

void relayout_reminder_window_task(platform::App& app) {
  ReminderStackLock* stack = stackOf(app);
  if (!stack) return;
  auto guard = stack->lock();
  if (!guard) return;
  // Prefers the height last applied over the estimate from the card count, so a scale change keeps
  // the size the page asked for.
  double height = (*guard)->window_height.value_or(reminder_window_height_for((*guard)->cards.size()));
  (void)layout_reminder_window(app, height);
}

Result<Json> show_reminder_card(platform::App& app, const ReminderCardPayload& payload,
                                const std::optional<std::string>& fallbackBody) {
  ReminderStackLock* stack = stackOf(app);
  if (!stack) return platform::err(kReminderStackUnavailable);
  std::string reason;
  {
    // Held until the card has been sent. Otherwise two callers could both find the window missing
    // and create it, or their events could reach the page in another order than the stack has.
    auto guard = stack->lock();
    if (!guard) return platform::err(kReminderStackUnavailable);
    ReminderStack& held = **guard;
    bool exists = app.runOnMain([&app] { return app.window(kReminderLabel) != nullptr; });
    if (!exists) {
      platform::WindowSettings settings = reminder_window_settings(app);
      auto made = app.runOnMain([&app, &settings] { return app.createWindow(settings); });
      if (!made) {
        reason = "无法创建提醒窗口：" + made.error();
      } else if (auto first = layout_reminder_window(app, reminder_window_height_for(held.cards.size())); !first) {
        // Removes a window that could not be placed, so the next call starts again from creation.
        app.runOnMain([&app] { app.destroyWindow(kReminderLabel); });
        reason = first.error();
      } else {
        app.runOnMain([&app] {
          if (platform::Window* w = app.window(kReminderLabel))
            w->setEventHandler([&app](platform::WindowEvent& event) { on_reminder_scale_changed(app, event); });
        });
      }
    }
    if (reason.empty()) {
      double height;
      auto same = std::find_if(held.cards.begin(), held.cards.end(),
                               [&](const ReminderCardPayload& c) { return c.id == payload.id; });
      // A known id is replaced where it stands, keeping its place and the current height.
      if (same != held.cards.end()) {
        *same = payload;
        height = held.window_height.value_or(reminder_window_height_for(held.cards.size()));
      } else {
        held.cards.push_back(payload);
        // A new card can enlarge the window but not shrink it: with 300 applied and an estimate of
        // 260, 300 stays until the page reports again.
        height = std::max(reminder_window_height_for(held.cards.size()), held.window_height.value_or(0));
      }
      // The height is remembered only after the window has taken it. A failed layout is logged and
      // the card is still sent.
      if (auto placed = layout_reminder_window(app, height); placed) {
        held.window_height = height;
      } else {
        std::fprintf(stderr, "%s\n", placed.error().c_str());
      }
      // The card is already in the stack at this point, so a failure is returned as an error and
      // not as a fallback.
      Status shown = app.runOnMain([&app, &payload]() -> Status {
        if (auto s = app.emit(kReminderCardEvent, toJson(payload), platform::EventTarget::window(kReminderLabel)); !s)
          return platform::err("无法发送桌面提醒：" + s.error());
        platform::Window* window = app.window(kReminderLabel);
        if (!window) return platform::err("无法显示提醒窗口：提醒窗口不可用");
        if (auto s = window->show(); !s) return platform::err("无法显示提醒窗口：" + s.error());
        return {};
      });
      if (!shown) return platform::err(shown.error());
      return Json{{"fallback", false}};
    }
  }
  // The card is not kept: the caller's fallback body goes out as a native notification.
  if (fallbackBody) {
    // The stack lock has been released by now, so other card calls need not wait for the
    // notification service.
    if (auto s = show_task_notification(app, payload.taskId, payload.title, *fallbackBody); !s)
      return platform::err(s.error());
  }
  Json outcome = Json::object();
  outcome["fallback"] = true;
  outcome["reason"] = reason;
  return outcome;
}

// Gives false when nothing matches; if a task id is passed, both ids must match the same card.
Result<bool> dismiss_reminder_card(platform::App& app, const std::string& id, const std::optional<std::string>& taskId) {
  ReminderStackLock* stack = stackOf(app);
  if (!stack) return platform::err(kReminderStackUnavailable);
  auto guard = stack->lock();
  if (!guard) return platform::err(kReminderStackUnavailable);
  ReminderStack& held = **guard;
  auto card = std::find_if(held.cards.begin(), held.cards.end(), [&](const ReminderCardPayload& c) {
    return c.id == id && (!taskId || c.taskId == *taskId);
  });
  if (card == held.cards.end()) return false;
  held.cards.erase(card);
  bool empty = held.cards.empty();
  // Forgets the height with the last card, so the next one starts from the estimate.
  if (empty) held.window_height.reset();
  Status told = app.runOnMain([&app, &id, empty]() -> Status {
    platform::Window* window = app.window(kReminderLabel);
    // With no window there is nothing to update, and removing the card is enough.
    if (!window) return {};
    Status result;
    // A failed emit does not stop the hide. If both fail, the hide error is the one returned.
    if (auto s = app.emit(kReminderDismissEvent, Json{{"id", id}}, platform::EventTarget::window(kReminderLabel)); !s)
      result = platform::err("无法发送提醒移除事件：" + s.error());
    if (empty) {
      if (auto s = window->hide(); !s) result = platform::err("无法隐藏提醒窗口：" + s.error());
    }
    return result;
  });
  if (!told) return platform::err(told.error());
  return true;
}

Result<Json> list_reminder_cards(platform::App& app) {
  ReminderStackLock* stack = stackOf(app);
  if (!stack) return platform::err(kReminderStackUnavailable);
  auto guard = stack->lock();
  if (!guard) return platform::err(kReminderStackUnavailable);
  Json cards = Json::array();
  for (const auto& card : (*guard)->cards) cards.push_back(toJson(card));
  return cards;
}

Status perform_reminder_card_action(platform::App& app, const std::string& cardId, const std::string& taskId,
                                    const std::string& action) {
  // Checked before the removal, so an unsupported action leaves the card in the stack.
  if (action != "open" && action != "snooze" && action != "complete") return platform::err("不支持的桌面提醒操作");
  auto removed = dismiss_reminder_card(app, cardId, taskId);
  if (!removed) return platform::err(removed.error());
  // The card was already answered or dismissed. Succeeding quietly here means a double click sends
  // one event, not two.
  if (!*removed) return {};
  if (action == "open") {
    Status sent = app.runOnMain([&app, &taskId] {
      return app.emit(kTaskReminderOpenEvent, Json{{"taskId", taskId}}, platform::EventTarget::window(kMainLabel));
    });
    if (!sent) return platform::err("无法发送提醒打开事件：" + sent.error());
    reveal_main_window(app);
    return {};
  }
  Json payload = Json::object();
  payload["taskId"] = taskId;
  payload["action"] = action;
  Status sent = app.runOnMain([&app, &payload] {
    return app.emit(kTaskReminderActionEvent, payload, platform::EventTarget::window(kMainLabel));
  });
  if (!sent) return platform::err("无法发送提醒操作事件：" + sent.error());
  return {};
}

Result<Json> apply_reminder_window_height(platform::App& app, double height, std::uint64_t cardCount) {
  ReminderStackLock* stack = stackOf(app);
  if (!stack) return platform::err(kReminderStackUnavailable);
  auto guard = stack->lock();
  if (!guard) return platform::err(kReminderStackUnavailable);
  ReminderStack& held = **guard;
  // A report for another number of cards than the stack holds is stale.
  if (held.cards.empty() || cardCount != held.cards.size()) return Json(nullptr);
  if (!app.runOnMain([&app] { return app.window(kReminderLabel) != nullptr; })) return platform::err("提醒窗口不可用");
  // NaN, infinite, zero and negative reports are replaced by the estimate, so none of them is
  // stored as the window height.
  double h = std::isfinite(height) && height > 0 ? height : reminder_window_height_for(cardCount);
  auto placed = layout_reminder_window(app, h);
  if (!placed) return platform::err(placed.error());
  // Stored in logical units, and only after a successful layout, so a later scale change can
  // convert it again: 200 is 200 pixels at scale 1 and 400 at scale 2.
  held.window_height = h;
  return toJson(*placed);
}

// Computes where a window of the probe height would go without touching the window or the stack,
// so it also works before the first card.
Result<Json> reminder_card_geometry(platform::App& app) {
  auto geometry = reminder_geometry(reminder_monitor(app), kReminderProbeHeight);
  if (!geometry) return platform::err(geometry.error());
  return toJson(*geometry);
}

}  // namespace tovimar
