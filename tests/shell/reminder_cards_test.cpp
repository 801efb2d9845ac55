/*
 * Tests the stack of reminder cards and the desktop window that shows it, from the pure height and
 * geometry rules up to the commands that pages call. Showing a card makes or reuses the window,
 * places it, stores the card and its height in the locked stack, emits the card to the page and
 * then shows the window; dismissing runs the other way. Most tests share a fixture whose fake app
 * records window calls, emissions and notifications. Several pin down what remains stored when a
 * step fails, so the order of steps inside the commands matters.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "notifications.h"
#include "reminder_cards.h"
#include "reminder_records.h"

namespace tovimar::test {
namespace {

// The arguments are the display's position, size and scale, then the work area's position and
// size. A work area with a zero side stands for a display that reports none.
platform::MonitorInfo display(int x, int y, unsigned w, unsigned h, double scale, int wx, int wy, unsigned ww, unsigned wh) {
  platform::MonitorInfo m;
  m.position = {x, y};
  m.size = {w, h};
  m.workPosition = {wx, wy};
  m.workSize = {ww, wh};
  m.scale = scale;
  return m;
}

ReminderCardPayload card(const std::string& id, const std::string& task = "task-1") {
  return ReminderCardPayload{id, task, "Write the report", "notes", std::string("2026-01-01T10:00:00.000Z"), std::nullopt};
}

// One card takes 220, the second and third add 184 each (220 + 2 × 184 = 588), and from the fourth
// on a single extra 36 gives 624 however many follow. No cards count as one.
TEST(ReminderHeight, FollowsTheCardCountUpToThreeAndTheOverflowRow) {
  struct Case {
    std::size_t cards;
    double height;
  };
  for (auto c : {Case{0, 220}, Case{1, 220}, Case{2, 404}, Case{3, 588}, Case{4, 624}, Case{10, 624}})
    EXPECT_EQ(reminder_window_height_for(c.cards), c.height) << c.cards;
}

TEST(ReminderGeometry, SitsInTheBottomRightCornerOfTheWorkArea) {
  struct Case {
    const char* name;
    platform::MonitorInfo monitor;
    double h;
    std::int32_t x, y;
    std::uint32_t width, height;
  };
  // Width is 396 and margin 16, both multiplied by the scale; the window sits one margin from the
  // right and bottom edges of the work area. At scale 1.5 that is 594 wide with a margin of 24, so
  // x = 1920 - 594 - 24 = 1302 and y = 1040 - 330 - 24 = 686. Height is held between 1 pixel and
  // the area less two margins: 1040 - 32 = 1008 at scale 1, 1040 - 64 = 976 at scale 2.
  const Case cases[] = {
      {"fractional scale", display(0, 0, 1920, 1080, 1.5, 0, 0, 1920, 1040), 220, 1302, 686, 594, 330},
      // 220 × 1.1 is 242.00000000000003 in floating point: rounded up, literally.
      {"scale 1.1", display(0, 0, 1920, 1080, 1.1, 0, 0, 1920, 1040), 220, 1920 - 436 - 18, 1040 - 18 - 243, 436, 243},
      {"no work area: a 48 px band stays free", display(0, 0, 1920, 1080, 1, 0, 0, 0, 0), 220, 1508, 1032 - 16 - 220, 396, 220},
      {"work area of zero height", display(0, 0, 1920, 1080, 1, 0, 0, 1920, 0), 220, 1508, 796, 396, 220},
      {"taller than the area", display(0, 0, 1920, 1080, 1, 0, 0, 1920, 1040), 5000, 1508, 16, 396, 1008},
      {"zero height", display(0, 0, 1920, 1080, 1, 0, 0, 1920, 1040), 0, 1508, 1023, 396, 1},
      {"negative height", display(0, 0, 1920, 1080, 1, 0, 0, 1920, 1040), -50, 1508, 1023, 396, 1},
      {"huge height", display(0, 0, 1920, 1080, 2, 0, 0, 1920, 1040), 1e308, 1920 - 792 - 32, 32, 792, 976},
      {"second display left of the first", display(-1920, -200, 1920, 1080, 1.25, -1920, -200, 1920, 1050), 220,
       -515, -200 + 1050 - 20 - 275, 495, 275},
  };
  for (const auto& c : cases) {
    auto g = reminder_geometry(c.monitor, c.h);
    ASSERT_TRUE(g) << c.name;
    EXPECT_EQ(g->x, c.x) << c.name;
    EXPECT_EQ(g->y, c.y) << c.name;
    EXPECT_EQ(g->width, c.width) << c.name;
    EXPECT_EQ(g->height, c.height) << c.name;
    EXPECT_EQ(g->scaleFactor, c.monitor.scale) << c.name;
  }
  EXPECT_EQ(reminder_geometry(std::nullopt, 220).error(), kNoReminderMonitor);
}

// The main window's display and the primary one differ in size and scale (1 against 2), so a
// result shows which of them was used. The stack lock and the locale are managed state that the
// commands look up in the app.
class ReminderCards : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add("main");
    app.monitors["main"] = display(0, 0, 1920, 1080, 1, 0, 0, 1920, 1040);
    app.primary = display(0, 0, 1280, 800, 2, 0, 0, 1280, 760);
    app.manage(std::make_shared<ReminderStackLock>(ReminderStack{}));
    app.manage(std::make_shared<DesktopLocale>());
  }
  // Returns a copy of the stack. The guard is a temporary that ends with the return statement, so
  // the lock is free again before the test calls the next command.
  ReminderStack held() { return **app.state<ReminderStackLock>()->lock(); }
  FakeWindow* reminder() { return app.fake(kReminderLabel); }
  // EXPECT_TRUE does not stop the test, so a failed answer gives a null Json here and is not
  // dereferenced.
  Json show(const ReminderCardPayload& c, std::optional<std::string> fallback = std::nullopt) {
    auto answer = show_reminder_card(app, c, fallback);
    EXPECT_TRUE(answer) << answer.error();
    return answer ? *answer : Json();
  }
  std::vector<Emitted> emittedTo(const std::string& label) {
    std::vector<Emitted> out;
    for (const auto& e : app.emitted)
      if (e.target == label) out.push_back(e);
    return out;
  }
  FakeApp app;
};

TEST_F(ReminderCards, TheFirstShowCreatesTheWindowPlacesItAndShowsTheCard) {
  EXPECT_EQ(show(card("a")), (Json{{"fallback", false}}));
  ASSERT_EQ(app.created.size(), 1u);
  const auto& s = app.created[0];
  EXPECT_EQ(s.label, "desktop-reminder");
  EXPECT_EQ(s.url, "reminder.html");
  EXPECT_EQ(s.title, "Tovimar Reminders");
  EXPECT_FALSE(s.resizable);
  EXPECT_FALSE(s.decorations);
  EXPECT_TRUE(s.transparent);
  EXPECT_TRUE(s.alwaysOnTop);
  EXPECT_FALSE(s.alwaysOnBottom);
  EXPECT_FALSE(s.visible);
  EXPECT_TRUE(s.skipTaskbar);
  EXPECT_FALSE(s.shadow);
  EXPECT_FALSE(s.focus);
  EXPECT_FALSE(s.focusable);
  // Size is set before position both times, and show comes last: the window was created invisible
  // and must not appear before it is in place.
  EXPECT_EQ(reminder()->calls, (std::vector<std::string>{"setInnerSize", "setOuterPosition", "setInnerSize",
                                                         "setOuterPosition", "show"}));
  // 1920 - 396 - 16 = 1508, from the main window's display at scale 1.
  EXPECT_EQ(reminder()->position.x, 1508);
  EXPECT_EQ(reminder()->position.y, 1040 - 16 - 220);
  EXPECT_TRUE(reminder()->visible);
  ASSERT_EQ(app.emitted.size(), 1u);
  EXPECT_EQ(app.emitted[0].event, "tovimar://reminder-card");
  EXPECT_EQ(app.emitted[0].target, "desktop-reminder");
  // Comparing the dumped text also checks the order of the keys.
  EXPECT_EQ(app.emitted[0].payload.dump(), toJson(card("a")).dump());
  EXPECT_EQ(held().window_height, 220);
}

TEST_F(ReminderCards, TheWindowIsTitledInTheShellsLanguage) {
  // The locale has to be set before the first show, because the title is given when the window is
  // created.
  app.state<DesktopLocale>()->set(Locale::Chinese);
  show(card("a"));
  EXPECT_EQ(app.created.at(0).title, "Tovimar 提醒");
}

TEST_F(ReminderCards, AppendedCardsGrowTheWindowAndAReplacedCardKeepsItsPlace) {
  std::vector<double> heights;
  for (const char* id : {"a", "b", "c", "d"}) {
    show(card(id));
    heights.push_back(*held().window_height);
  }
  EXPECT_EQ(heights, (std::vector<double>{220, 404, 588, 624}));
  // A card is matched by its id, so this one takes over the second place in the stack; the count
  // stays at four and the height at 624.
  auto replaced = card("b");
  replaced.title = "Renamed";
  show(replaced);
  auto cards = held().cards;
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[1].title, "Renamed");
  EXPECT_EQ(cards[0].id, "a");
  EXPECT_EQ(cards[3].id, "d");
  EXPECT_EQ(held().window_height, 624);
  EXPECT_EQ(app.created.size(), 1u) << "the window is made once";
}

TEST_F(ReminderCards, AStoredPageHeightIsKeptWhenItIsLarger) {
  show(card("a"));
  // The last argument is the number of cards the page measured. It has to equal the number held,
  // here 1, or the report is dropped.
  ASSERT_TRUE(apply_reminder_window_height(app, 300, 1));
  show(card("a"));  // replaced: the stored height
  EXPECT_EQ(held().window_height, 300);
  show(card("b"));  // appended: max(404, 300)
  EXPECT_EQ(held().window_height, 404);
}

TEST_F(ReminderCards, WithoutAWindowTheCardFallsBackToANotification) {
  struct Case {
    const char* name;
    std::function<void(FakeApp&)> breakIt;
    const char* reason;
    bool destroyed;
  };
  // The last field tells whether a window had already been created when the step failed. If so, it
  // must be destroyed, so that no unplaced window is left behind.
  const Case cases[] = {
      {"creation fails", [](FakeApp& a) { a.createFailure = "no display"; }, "无法创建提醒窗口：no display", false},
      {"first sizing fails", [](FakeApp& a) { a.createdWindowFailures["setInnerSize"] = "bad size"; },
       "无法调整提醒窗口尺寸：bad size", true},
      {"first placing fails", [](FakeApp& a) { a.createdWindowFailures["setOuterPosition"] = "bad place"; },
       "无法重贴提醒窗口位置：bad place", true},
      {"no display", [](FakeApp& a) { a.monitors.clear(), a.primary.reset(); }, "找不到提醒窗口的显示器", true},
  };
  for (const auto& c : cases) {
    // Every case gets its own app. No locale is managed in it, and the notification further down
    // is still expected to carry the English action type.
    FakeApp fresh;
    fresh.add("main");
    fresh.monitors["main"] = display(0, 0, 1920, 1080, 1, 0, 0, 1920, 1040);
    fresh.manage(std::make_shared<ReminderStackLock>(ReminderStack{}));
    c.breakIt(fresh);
    // Without a fallback body the answer only reports the reason, leaving the caller to decide
    // what to do.
    auto quiet = show_reminder_card(fresh, card("a"), std::nullopt);
    ASSERT_TRUE(quiet) << c.name;
    EXPECT_EQ(*quiet, (Json{{"fallback", true}, {"reason", c.reason}})) << c.name;
    EXPECT_TRUE(fresh.notifier.shown.empty()) << c.name << ": no fallback body, no notification";
    EXPECT_EQ(fresh.fake(kReminderLabel), nullptr) << c.name;
    EXPECT_EQ(!fresh.destroyed.empty(), c.destroyed) << c.name;
    EXPECT_TRUE(fresh.emitted.empty()) << c.name;

    // The fault is still in place, so the second call takes the same path, this time with a body
    // to put into a notification.
    auto loud = show_reminder_card(fresh, card("a"), std::string("Today, 10:00\nnotes"));
    ASSERT_TRUE(loud) << c.name;
    EXPECT_EQ((*loud)["fallback"], true);
    ASSERT_EQ(fresh.notifier.shown.size(), 1u) << c.name;
    EXPECT_EQ(fresh.notifier.shown[0].taskId, "task-1");
    EXPECT_EQ(fresh.notifier.shown[0].title, "Write the report");
    EXPECT_EQ(fresh.notifier.shown[0].body, "Today, 10:00\nnotes");
    EXPECT_EQ(fresh.notifier.shown[0].actionTypeId, "task-reminder-en");
    EXPECT_TRUE((**fresh.state<ReminderStackLock>()->lock()).cards.empty()) << "the card is not kept";
  }
}

// With neither window nor notification there is nothing left to try, so the notifier's error
// replaces the fallback answer.
TEST_F(ReminderCards, AFailingFallbackNotificationIsTheAnswer) {
  app.createFailure = "no display";
  app.notifier.failure = "ServiceUnknown";
  EXPECT_EQ(show_reminder_card(app, card("a"), std::string("body")).error(), "ServiceUnknown");
}

TEST_F(ReminderCards, AnExistingWindowThatCannotBePlacedStillShowsTheCard) {
  show(card("a"));
  // A failed resize is fatal only for a window just created. One that is already open keeps its
  // old place, the card is stored and emitted, and the height stays 220 where two cards would give
  // 404.
  reminder()->failures["setInnerSize"] = "busy";
  EXPECT_EQ(show(card("b")), (Json{{"fallback", false}}));
  EXPECT_EQ(held().cards.size(), 2u);
  EXPECT_EQ(held().window_height, 220) << "the height is not stored";
  EXPECT_EQ(emittedTo(kReminderLabel).size(), 2u);
}

TEST_F(ReminderCards, EmissionAndShowFailuresKeepTheCard) {
  show(card("a"));
  reminder()->calls.clear();
  app.emitFailure = "page gone";
  EXPECT_EQ(show_reminder_card(app, card("b"), std::nullopt).error(), "无法发送桌面提醒：page gone");
  EXPECT_EQ(held().cards.size(), 2u);
  // The emission comes before the show, so a failed emission ends the command without touching the
  // window, though the card is already stored.
  EXPECT_EQ(std::count(reminder()->calls.begin(), reminder()->calls.end(), "show"), 0);
  app.emitFailure.reset();
  reminder()->failures["show"] = "unmapped";
  EXPECT_EQ(show_reminder_card(app, card("c"), std::nullopt).error(), "无法显示提醒窗口：unmapped");
  EXPECT_EQ(held().cards.size(), 3u);
}

// The dereferenced answer is a flag telling whether a card was removed. The window stays visible
// while another card is held; clearing the height with the last one keeps an old page measurement
// from enlarging the next stack.
TEST_F(ReminderCards, DismissingTheLastCardHidesTheWindowAndForgetsTheHeight) {
  show(card("a"));
  show(card("b"));
  app.emitted.clear();
  ASSERT_TRUE(*dismiss_reminder_card(app, "a", std::nullopt));
  EXPECT_TRUE(reminder()->visible);
  ASSERT_TRUE(*dismiss_reminder_card(app, "b", std::nullopt));
  EXPECT_FALSE(reminder()->visible);
  EXPECT_FALSE(held().window_height);
  ASSERT_EQ(app.emitted.size(), 2u);
  EXPECT_EQ(app.emitted[1].event, "tovimar://reminder-card-dismiss");
  EXPECT_EQ(app.emitted[1].payload, (Json{{"id", "b"}}));
  EXPECT_EQ(app.emitted[1].target, "desktop-reminder");
  EXPECT_FALSE(*dismiss_reminder_card(app, "b", std::nullopt)) << "nothing left to remove";
  EXPECT_EQ(app.emitted.size(), 2u);
  // The next show places the window by the rule again.
  show(card("c"));
  EXPECT_EQ(held().window_height, 220);
}

TEST_F(ReminderCards, DismissalFailuresComeAfterTheRemoval) {
  show(card("a"));
  show(card("b"));
  app.emitFailure = "page gone";
  EXPECT_EQ(dismiss_reminder_card(app, "a", std::nullopt).error(), "无法发送提醒移除事件：page gone");
  // The card is gone although the page was never told, since the stack changes before the event is
  // sent.
  EXPECT_EQ(held().cards.size(), 1u);
  // The emission failure is still set, yet the answer is the hiding error, so with the last card a
  // failed hide is what the caller learns of.
  reminder()->failures["hide"] = "unmapped";
  EXPECT_EQ(dismiss_reminder_card(app, "b", std::nullopt).error(), "无法隐藏提醒窗口：unmapped");
  EXPECT_TRUE(held().cards.empty());
}

TEST_F(ReminderCards, CardActionsGoToTheMainWindowOnlyForAHeldMatchingCard) {
  show(card("a", "t1"));
  show(card("b", "t2"));
  show(card("c", "t3"));
  app.emitted.clear();
  // Action names are case-sensitive, and "dismiss" is not among them; an unsupported name is an
  // error even when the card matches.
  EXPECT_EQ(perform_reminder_card_action(app, "a", "t1", "Open").error(), "不支持的桌面提醒操作");
  EXPECT_EQ(perform_reminder_card_action(app, "a", "t1", "dismiss").error(), "不支持的桌面提醒操作");
  // An id that is not held, or one paired with another task, counts as success without any effect,
  // so a late click on a removed card does no harm.
  EXPECT_TRUE(perform_reminder_card_action(app, "zz", "t1", "complete"));
  EXPECT_TRUE(perform_reminder_card_action(app, "a", "t2", "complete")) << "task id does not match";
  EXPECT_TRUE(app.emitted.empty());
  EXPECT_EQ(held().cards.size(), 3u);

  // One action sends two events: the task action to the main window and the dismissal to the
  // reminder page.
  ASSERT_TRUE(perform_reminder_card_action(app, "b", "t2", "snooze"));
  auto toMain = emittedTo("main");
  ASSERT_EQ(toMain.size(), 1u);
  EXPECT_EQ(toMain[0].event, "tovimar://task-reminder-action");
  EXPECT_EQ(toMain[0].payload.dump(), R"({"taskId":"t2","action":"snooze"})");
  EXPECT_EQ(emittedTo(kReminderLabel).size(), 1u) << "the card's dismissal";

  auto& main = *app.fake("main");
  main.calls.clear();
  // Opening has its own event, whose payload names the task alone, and it also reveals the main
  // window through the three calls checked below.
  ASSERT_TRUE(perform_reminder_card_action(app, "a", "t1", "open"));
  toMain = emittedTo("main");
  EXPECT_EQ(toMain.back().event, "tovimar://task-reminder-open");
  EXPECT_EQ(toMain.back().payload, (Json{{"taskId", "t1"}}));
  EXPECT_EQ(main.calls, (std::vector<std::string>{"show", "unminimize", "setFocus"}));

  main.calls.clear();
  app.emitFailure = "gone";
  // The dismissal's own emission fails first and is the answer; the card is gone all the same.
  EXPECT_EQ(perform_reminder_card_action(app, "c", "t3", "open").error(), "无法发送提醒移除事件：gone");
  EXPECT_TRUE(held().cards.empty());
  EXPECT_TRUE(main.calls.empty()) << "not revealed";
}

TEST_F(ReminderCards, HeightReportsPlaceTheWindowUnlessStale) {
  EXPECT_EQ(*apply_reminder_window_height(app, 300, 0), Json(nullptr)) << "no cards held";
  show(card("a"));
  show(card("b"));
  // Two cards are held but the report was measured with one, so it is stale: the answer is null
  // and the rule's 404 stays.
  EXPECT_EQ(*apply_reminder_window_height(app, 300, 1), Json(nullptr));
  EXPECT_EQ(held().window_height, 404);
  // The pixel height is rounded up to 251, giving y = 1040 - 16 - 251 = 773, while the stored
  // height keeps the unrounded 250.5.
  auto geometry = apply_reminder_window_height(app, 250.5, 2);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->dump(),
            R"({"x":1508,"y":773,"width":396,"height":251,"scaleFactor":1.0,"cardWidth":396.0,"margin":16.0})");
  EXPECT_EQ(held().window_height, 250.5);
  ASSERT_TRUE(apply_reminder_window_height(app, 0, 2));
  EXPECT_EQ(held().window_height, 404) << "a height of 0 takes the rule";
  // The height is stored only after the window has been placed, so a failed placement leaves the
  // previous 404.
  reminder()->failures["setOuterPosition"] = "no";
  EXPECT_EQ(apply_reminder_window_height(app, 500, 2).error(), "无法重贴提醒窗口位置：no");
  EXPECT_EQ(held().window_height, 404);
  app.destroyWindow(kReminderLabel);
  EXPECT_EQ(apply_reminder_window_height(app, 300, 2).error(), "提醒窗口不可用");
}

TEST_F(ReminderCards, TheDisplayIsTheMainWindowsElseThePrimary) {
  app.monitors["main"] = display(-1920, 0, 1920, 1080, 1, -1920, 0, 1920, 1040);
  // The position can be negative on a display left of the origin: -1920 + 1920 - 396 - 16 = -412.
  EXPECT_EQ((*reminder_card_geometry(app))["x"], -1920 + 1920 - 396 - 16);
  app.monitors.clear();  // the main window's display is unknown
  // The scale of 2 identifies the primary display from the fixture.
  EXPECT_EQ((*reminder_card_geometry(app))["scaleFactor"], 2.0);
  // The display entry for "main" is put back while the window is missing, which shows that the
  // lookup goes through the window and not through the label alone.
  app.windows.erase("main");
  app.monitors["main"] = display(-1920, 0, 1920, 1080, 1, -1920, 0, 1920, 1040);
  EXPECT_EQ((*reminder_card_geometry(app))["scaleFactor"], 2.0) << "no main window";
  app.primary.reset();
  app.monitors.clear();
  EXPECT_EQ(reminder_card_geometry(app).error(), kNoReminderMonitor);
  EXPECT_EQ(app.fake(kReminderLabel), nullptr) << "the probe touches no window";
}

TEST_F(ReminderCards, AScaleChangeRelaysTheWindowOutWithTheStoredHeight) {
  show(card("a"));
  ASSERT_TRUE(apply_reminder_window_height(app, 300, 1));
  // The stored height is in logical units, so doubling the scale gives 300 × 2 = 600 and 396 × 2 =
  // 792 pixels while the stored 300 does not change.
  app.monitors["main"] = display(0, 0, 1920, 1080, 2, 0, 0, 1920, 1040);
  reminder()->calls.clear();
  reminder()->fire(platform::WindowEventKind::Focused);
  EXPECT_TRUE(reminder()->calls.empty()) << "other events are ignored";
  reminder()->fire(platform::WindowEventKind::ScaleChanged);
  EXPECT_EQ(reminder()->size.height, 600u);
  EXPECT_EQ(reminder()->size.width, 792u);
  EXPECT_EQ(held().window_height, 300);
}

TEST_F(ReminderCards, APoisonedStackRefusesEveryCommand) {
  show(card("a"));
  try {
    // The guard has to be alive when the exception is thrown: its destruction during unwinding is
    // what poisons the lock. The failed state lasts, so each command below has to report it
    // without emitting anything.
    auto guard = app.state<ReminderStackLock>()->lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  app.emitted.clear();
  EXPECT_EQ(show_reminder_card(app, card("b"), std::nullopt).error(), kReminderStackUnavailable);
  EXPECT_EQ(dismiss_reminder_card(app, "a", std::nullopt).error(), kReminderStackUnavailable);
  EXPECT_EQ(list_reminder_cards(app).error(), kReminderStackUnavailable);
  EXPECT_EQ(perform_reminder_card_action(app, "a", "task-1", "complete").error(), kReminderStackUnavailable);
  EXPECT_EQ(apply_reminder_window_height(app, 1, 1).error(), kReminderStackUnavailable);
  EXPECT_TRUE(app.emitted.empty());
  EXPECT_TRUE(reminder_card_geometry(app)) << "the probe takes no lock";
}

TEST_F(ReminderCards, TheListIsACopyInOrder) {
  show(card("a"));
  show(card("b"));
  auto list = list_reminder_cards(app);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  // A newer card stands after the older one, in the order the cards were shown.
  EXPECT_EQ((*list)[1]["id"], "b");
}

TEST(ReminderRecords, ReadsAndWritesEveryKeyInOrder) {
  // The input has its keys in another order, one unknown key and no optional ones. The unknown key
  // is ignored, the output order is fixed, and absent optional values are written as null.
  auto bare = readReminderCardPayload(Json::parse(R"({"body":"","title":"T","taskId":"t","id":"c","extra":1})"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(toJson(*bare).dump(), R"({"id":"c","taskId":"t","title":"T","body":"","dueAt":null,"timing":null})");
  auto full = readReminderCardPayload(Json::parse(
      R"({"id":"c","taskId":"t","title":"T","body":"b","dueAt":"2026-01-01T00:00:00Z",)"
      R"("timing":{"isAllDay":true,"startAt":"2026-01-01","timezone":"Asia/Shanghai"}})"));
  ASSERT_TRUE(full);
  EXPECT_EQ(toJson(*full)["timing"].dump(),
            R"({"startAt":"2026-01-01","endAt":null,"isAllDay":true,"timezone":"Asia/Shanghai"})");
  struct Bad {
    const char* json;
    const char* error;
  };
  // An optional key may be absent, but if present it must have the right type, as the numeric
  // dueAt shows. A timing object must carry isAllDay, and the message names that key without its
  // parent.
  for (auto c : {Bad{R"({"id":"c","taskId":"t","title":"T"})", "missing field `body`"},
                 Bad{R"({"id":"c","taskId":"t","title":1,"body":""})", "invalid type: integer `1`, expected a string at field `title`"},
                 Bad{R"({"id":"c","taskId":"t","title":"T","body":"","timing":{"startAt":"x"}})", "missing field `isAllDay`"},
                 Bad{R"({"id":"c","taskId":"t","title":"T","body":"","dueAt":5})", "invalid type: integer `5`, expected a string at field `dueAt`"}}) {
    auto read = readReminderCardPayload(Json::parse(c.json));
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error(), c.error);
  }
}

}  // namespace
}  // namespace tovimar::test
