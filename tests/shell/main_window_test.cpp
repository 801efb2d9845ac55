#include <gtest/gtest.h>

#include "fakes.h"
#include "main_window.h"

namespace tovimar::test {
namespace {

TEST(MainWindow, CloseHidesAndTheStateSaysSo) {
  FakeApp app;
  auto& main = app.add("main");
  main.visible = true;
  main.focused = true;
  setup_main_window(app);
  EXPECT_TRUE(main.fire(platform::WindowEventKind::CloseRequested)) << "the close is prevented";
  EXPECT_FALSE(main.visible);
  auto state = get_main_window_state(app);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->dump(), R"({"minimized":false,"focused":true,"visible":false})");
  // Other events change nothing.
  main.calls.clear();
  EXPECT_FALSE(main.fire(platform::WindowEventKind::Moved));
  EXPECT_TRUE(main.calls.empty());
}

TEST(MainWindow, RevealShowsRestoresAndFocusesWhateverFails) {
  FakeApp app;
  auto& main = app.add("main");
  main.minimized = true;
  main.failures["show"] = "cannot show";
  reveal_main_window(app);
  EXPECT_EQ(main.calls, (std::vector<std::string>{"show", "unminimize", "setFocus"}));
  EXPECT_FALSE(main.minimized);
  EXPECT_TRUE(main.focused);
}

TEST(MainWindow, ShowStopsAtTheFirstFailure) {
  FakeApp app;
  EXPECT_EQ(show_main_window(app).error(), "Tovimar 主窗口不可用");
  reveal_main_window(app);  // no window: nothing happens
  auto& main = app.add("main");
  EXPECT_TRUE(show_main_window(app));
  EXPECT_TRUE(show_main_window(app)) << "already visible and focused";
  main.calls.clear();
  main.failures["unminimize"] = "no window manager";
  EXPECT_EQ(show_main_window(app).error(), "no window manager");
  EXPECT_EQ(main.calls, (std::vector<std::string>{"show", "unminimize"}));
}

TEST(MainWindow, StateFailuresNameTheQuestion) {
  FakeApp app;
  EXPECT_EQ(get_main_window_state(app).error(), "Tovimar 主窗口不可用");
  auto& main = app.add("main");
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"isMinimized", "无法读取主窗口最小化状态：gone"},
      {"isFocused", "无法读取主窗口焦点状态：gone"},
      {"isVisible", "无法读取主窗口可见状态：gone"},
  };
  for (const auto& [op, text] : cases) {
    main.failures.clear();
    main.failures[op] = "gone";
    EXPECT_EQ(get_main_window_state(app).error(), text);
  }
}

}  // namespace
}  // namespace tovimar::test
