/*
 * Tests the desktop widget's opacity, pinning, restore, visibility and notification commands
 * against a fake application, with the state file under a test config home. The tests act through
 * the same functions the shell calls, then look at three places: what the fake window received,
 * what was emitted, and what the state file holds. Tests that change or save state call manage()
 * first, because the commands work on the managed state. Window events have an effect only after
 * setup_widget_window. Failures are injected by operation name, and the checks after them show
 * that window, state and events still agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "desktop_state.h"
#include "fakes.h"
#include "widget.h"

namespace tovimar::test {
namespace {

class Widget : public ::testing::Test {
 protected:
  // A test that restores from disk must write the file before calling this, since the state passed
  // in is what the commands start from.
  void manage(DesktopState s = {}) { app.manage(std::make_shared<DesktopStateLock>(s)); }
  // Parses the file itself rather than asking the app, so it proves a save happened. The result is
  // dereferenced unchecked, so call it only once something has been saved.
  DesktopState stored() { return *read_desktop_state(readFile(home.statePath())); }
  FakeWindow& widget() { return *app.fake("desktop-widget"); }
  void SetUp() override { app.add("desktop-widget"); }
  TempConfigHome home;
  FakeApp app;
};

TEST_F(Widget, OpacityIsClampedAppliedStoredAndSent) {
  manage();
  struct Case {
    double given, applied;
    const char* text;
  };
  for (const auto& c : {Case{0.1, 0.35, "0.35"}, Case{5, 1.0, "1"}, Case{0.86, 0.86, "0.86"}, Case{0.5, 0.5, "0.5"}}) {
    // Cleared on each round so that the counts of one below belong to this case alone.
    app.emitted.clear();
    widget().scripts.clear();
    ASSERT_TRUE(set_widget_opacity(app, c.given));
    ASSERT_EQ(widget().scripts.size(), 1u);
    // The page gets the opacity as text, so 5 is clamped to 1.0 and arrives as "1", while the
    // event payload stays a number.
    EXPECT_EQ(widget().scripts[0].second, (Json{{"value", c.text}}));
    EXPECT_EQ(stored().widget_opacity, c.applied);
    ASSERT_EQ(app.emitted.size(), 1u);
    EXPECT_EQ(app.emitted[0].event, "tovimar://widget-opacity");
    EXPECT_EQ(app.emitted[0].payload, Json(c.applied));
    EXPECT_FALSE(app.emitted[0].target) << "sent to every window";
  }
}

TEST_F(Widget, ANonFiniteOpacityChangesNothing) {
  manage();
  // NaN compares false with both bounds, so clamping alone would not catch it; infinities are
  // refused too instead of becoming 0.35 or 1.
  for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) EXPECT_EQ(set_widget_opacity(app, bad).error(), kOpacityNotFinite);
  EXPECT_TRUE(widget().scripts.empty());
  EXPECT_TRUE(app.emitted.empty());
}

TEST_F(Widget, AFailedApplyStoresNothing) {
  manage();
  widget().failures["callPageFunction"] = "page gone";
  EXPECT_EQ(set_widget_opacity(app, 0.5).error(), "page gone");
  // 0.86 is the default that manage() started with, so the rejected 0.5 left no trace.
  EXPECT_EQ(load_desktop_state(app).widget_opacity, 0.86);
}

TEST_F(Widget, AFailedSaveChangesNothing) {
  manage(DesktopState{false, 0.6, std::nullopt, std::nullopt});
  // A folder where the file should be: every save fails.
  std::filesystem::create_directories(home.statePath());
  auto opacity = set_widget_opacity(app, 0.9);
  ASSERT_FALSE(opacity);
  EXPECT_NE(opacity.error().find(home.statePath()), std::string::npos) << opacity.error();
  // The path is a directory and holds no state, so this 0.6 comes from the managed state.
  EXPECT_EQ(load_desktop_state(app).widget_opacity, 0.6);
  EXPECT_EQ(get_desktop_widget(app)->dump(), R"({"visible":false,"opacity":0.6})");
  ASSERT_FALSE(widget().scripts.empty());
  EXPECT_EQ(widget().scripts.back().second, (Json{{"value", "0.6"}})) << "the page shows the kept opacity again";
  EXPECT_TRUE(app.emitted.empty()) << "no window is told of a change that did not happen";

  (void)widget().setAlwaysOnBottom(true);
  // The window was put at the bottom by hand just above, because setup never ran here; a failed
  // pin has to end with that stacking.
  ASSERT_FALSE(set_widget_pinned(app, true));
  EXPECT_FALSE(get_widget_pinned(app));
  EXPECT_TRUE(widget().below) << "the stacking the state holds";
  EXPECT_FALSE(widget().above);

  // Once the file can be written again, the same commands go through.
  std::filesystem::remove(home.statePath());
  // The remove above works on a directory only while it is empty, so the failed saves must have
  // left nothing inside it.
  ASSERT_TRUE(set_widget_opacity(app, 0.9));
  ASSERT_TRUE(set_widget_pinned(app, true));
  // Comparing the whole state shows that saving the pin kept the opacity saved just before.
  EXPECT_EQ(stored(), (DesktopState{true, 0.9, std::nullopt, std::nullopt}));
}

TEST_F(Widget, PinningSetsBothStackingsAndIsStored) {
  manage();
  ASSERT_TRUE(set_widget_pinned(app, true));
  EXPECT_TRUE(widget().above);
  EXPECT_FALSE(widget().below);
  EXPECT_TRUE(stored().widget_pinned);
  EXPECT_TRUE(get_widget_pinned(app));
  // Unpinning does not return to normal stacking: the window goes below the others.
  ASSERT_TRUE(set_widget_pinned(app, false));
  EXPECT_TRUE(widget().below);
  EXPECT_FALSE(widget().above);
  EXPECT_TRUE(app.emitted.empty()) << "pinning sends no event";
  widget().failures["setAlwaysOnTop"] = "no window manager";
  EXPECT_EQ(set_widget_pinned(app, true).error(), "no window manager");
  // The last successful call unpinned the widget, so false means the failed pin was not saved.
  EXPECT_FALSE(stored().widget_pinned);
}

TEST_F(Widget, RestoreAppliesTheStoredStateAndSavesTheClampedSize) {
  writeFile(home.statePath(),
            R"({"widget_pinned": true, "widget_opacity": 2.5, "widget_position": [-4000, 180], "widget_size": [200, 200]})");
  // Loaded before any state is managed, so the values come from the file written above.
  manage(load_desktop_state(app));
  setup_widget_window(app);
  EXPECT_EQ(widget().position.x, -4000) << "applied even off every display";
  // The stored 200 by 200 is raised to the minimum on each axis separately, giving 300 by 360.
  EXPECT_EQ(widget().size.width, 300u);
  EXPECT_EQ(widget().size.height, 360u);
  EXPECT_TRUE(widget().above);
  EXPECT_FALSE(widget().below);
  ASSERT_TRUE(widget().backdrop);
  EXPECT_EQ(widget().backdrop->a, 224);
  ASSERT_FALSE(widget().scripts.empty());
  EXPECT_EQ(widget().scripts.back().second, (Json{{"value", "1"}})) << "shown at full opacity";
  // The restore's own moves and resizes are saved like the user's.
  auto s = stored();
  EXPECT_EQ(s.widget_size, (std::pair<uint32_t, uint32_t>{300, 360}));
  EXPECT_EQ(s.widget_position, (std::pair<int32_t, int32_t>{-4000, 180}));
  EXPECT_EQ(s.widget_opacity, 1.0) << "read clamped, so stored as shown";
  auto status = get_desktop_widget(app);
  // The same opacity is "1.0" here as a JSON number but "1" in the text sent to the page.
  EXPECT_EQ(status->dump(), R"({"visible":false,"opacity":1.0})") << "what is reported is what is shown";
}

TEST_F(Widget, WithoutAFileTheWidgetComesUpWithTheDefaults) {
  manage(load_desktop_state(app));
  setup_widget_window(app);
  EXPECT_TRUE(widget().below);
  EXPECT_FALSE(widget().above);
  EXPECT_EQ(widget().scripts.back().second, (Json{{"value", "0.86"}}));
  EXPECT_EQ(widget().size.width, 340u) << "the configured size";
  // The page loading later gets the stored opacity again.
  widget().scripts.clear();
  widget().fire(platform::WindowEventKind::PageLoaded);
  ASSERT_EQ(widget().scripts.size(), 1u);
}

TEST_F(Widget, EveryMoveOrResizeIsSaved) {
  manage();
  setup_widget_window(app);
  // Setting the fake's field alone saves nothing; the Moved event below triggers the save.
  widget().position = {1500, 180};
  widget().fire(platform::WindowEventKind::Moved);
  EXPECT_EQ(stored().widget_position, (std::pair<int32_t, int32_t>{1500, 180}));
  // A save reads position and size together, so a failing size read also holds back the new
  // position.
  widget().failures["innerSize"] = "gone";
  widget().position = {1, 2};
  widget().fire(platform::WindowEventKind::Moved);
  EXPECT_EQ(stored().widget_position, (std::pair<int32_t, int32_t>{1500, 180})) << "a failed read saves nothing";
  EXPECT_FALSE(widget().fire(platform::WindowEventKind::CloseRequested)) << "the close is not prevented";
}

TEST_F(Widget, ToggleAndStatus) {
  manage();
  EXPECT_EQ(*toggle_desktop_widget(app), true);
  EXPECT_EQ(get_desktop_widget(app)->dump(), R"({"visible":true,"opacity":0.86})");
  EXPECT_EQ(*toggle_desktop_widget(app), false);
  widget().failures["isVisible"] = "unknown";
  EXPECT_EQ(toggle_desktop_widget(app).error(), "unknown");
  EXPECT_EQ(get_desktop_widget(app).error(), "unknown");
  // Unlike the command above, which returns the error, this path treats unknown visibility as
  // hidden.
  toggle_widget_window(app);  // the tray's toggle shows a window whose visibility is unknown
  EXPECT_TRUE(widget().visible);
}

TEST_F(Widget, NotifySendsTheTextUnchangedToEveryWindow) {
  // No manage() here: notifying uses no stored state.
  ASSERT_TRUE(notify_desktop_widget(app, "any text \"at all\""));
  ASSERT_EQ(app.emitted.size(), 1u);
  EXPECT_EQ(app.emitted[0].event, "tovimar://widget-update");
  EXPECT_EQ(app.emitted[0].payload, Json("any text \"at all\""));
  app.emitFailure = "no page";
  EXPECT_EQ(notify_desktop_widget(app, "x").error(), "no page");
}

TEST_F(Widget, AClosedWidgetIsUnavailable) {
  manage();
  app.windows.erase("desktop-widget");
  EXPECT_EQ(toggle_desktop_widget(app).error(), kWidgetUnavailable);
  EXPECT_EQ(get_desktop_widget(app).error(), kWidgetUnavailable);
  EXPECT_EQ(set_widget_opacity(app, 0.5).error(), kWidgetUnavailable);
  EXPECT_EQ(set_widget_pinned(app, true).error(), kWidgetUnavailable);
  EXPECT_EQ(notify_desktop_widget(app, "x").error(), kWidgetUnavailable);
  toggle_widget_window(app);  // nothing happens
  // Still answers without a window, and the failed pin above did not alter the state.
  EXPECT_FALSE(get_widget_pinned(app));
}

TEST(OpacityText, IsTheShortestDecimalForm) {
  EXPECT_EQ(opacityText(1), "1");
  EXPECT_EQ(opacityText(0.35), "0.35");
  EXPECT_EQ(opacityText(0.86), "0.86");
  // The sum is a different double from 0.3, so it takes 17 digits to read back as the same value.
  EXPECT_EQ(opacityText(0.1 + 0.2), "0.30000000000000004");
}

}  // namespace
}  // namespace tovimar::test
