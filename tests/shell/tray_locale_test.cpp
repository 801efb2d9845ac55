#include <gtest/gtest.h>

#include "desktop_locale.h"
#include "fakes.h"
#include "tray.h"

namespace tovimar::test {
namespace {

std::vector<std::pair<std::string, std::string>> items(const platform::MenuSpec& menu) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& i : menu.items) {
    EXPECT_TRUE(i.enabled);
    out.emplace_back(i.id, i.text);
  }
  return out;
}

class TrayLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    app.manage(std::make_shared<DesktopLocale>());
    app.add("main");
    app.add("desktop-widget");
    ASSERT_TRUE(build_tray(app));
  }
  FakeTray& tray() { return *app.trays.at(0); }
  FakeApp app;
};

TEST_F(TrayLocale, TheMenuHasFiveItemsInBothLanguages) {
  using Items = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(items(build_tray_menu(app, Locale::English)),
            (Items{{"open", "Open Tovimar"}, {"widget", "Show or Hide Desktop Widget"}, {"sleep", "Toggle Sleep Mode"},
                   {"updates", "Check for Updates"}, {"exit", "Quit"}}));
  EXPECT_EQ(items(build_tray_menu(app, Locale::Chinese)),
            (Items{{"open", "打开 Tovimar"}, {"widget", "显示或隐藏桌面小组件"}, {"sleep", "晚安 Sleep 模式"},
                   {"updates", "检查更新"}, {"exit", "退出"}}));
}

TEST_F(TrayLocale, TheTrayStartsInEnglishWithTheEmbeddedIcon) {
  EXPECT_EQ(tray().spec.id, "tovimar-tray");
  EXPECT_EQ(tray().spec.tooltip, "Tovimar");
  EXPECT_FALSE(tray().spec.menuOnLeftClick);
  EXPECT_EQ(tray().spec.iconPng.substr(1, 3), "PNG");
  EXPECT_EQ(tray().spec.menu.items.at(0).text, "Open Tovimar");
}

TEST_F(TrayLocale, SwitchingTheLocaleRetitlesWindowsAndRebuildsTheMenu) {
  ASSERT_TRUE(apply_desktop_locale(app, "zh-CN"));
  EXPECT_EQ(app.state<DesktopLocale>()->get(), Locale::Chinese);
  EXPECT_EQ(app.fake("main")->title, "栖格 · Tovimar");
  EXPECT_EQ(app.fake("desktop-widget")->title, "Tovimar 桌面小组件");
  EXPECT_EQ(tray().spec.menu.items.at(4).text, "退出");
  EXPECT_EQ(tray().spec.tooltip, "Tovimar");

  for (const char* other : {"en-US", "zh-cn", "zh", "zh-Hans", "", "zh-CN "}) {
    ASSERT_TRUE(apply_desktop_locale(app, "zh-CN"));
    ASSERT_TRUE(apply_desktop_locale(app, other));
    EXPECT_EQ(app.state<DesktopLocale>()->get(), Locale::English) << other;
    EXPECT_EQ(app.fake("main")->title, "Tovimar") << other;
    EXPECT_EQ(app.fake("desktop-widget")->title, "Tovimar Desktop Widget");
    EXPECT_EQ(tray().spec.menu.items.at(0).text, "Open Tovimar");
  }
}

TEST_F(TrayLocale, TheReminderWindowIsTitledWhenItExists) {
  auto& reminder = app.add("desktop-reminder");
  ASSERT_TRUE(apply_desktop_locale(app, "zh-CN"));
  EXPECT_EQ(reminder.title, "Tovimar 提醒");
  ASSERT_TRUE(apply_desktop_locale(app, "en-US"));
  EXPECT_EQ(reminder.title, "Tovimar Reminders");
}

TEST_F(TrayLocale, AFailureLeavesTheStoredLocaleAndLaterTitles) {
  app.fake("main")->failures["setTitle"] = "title refused";
  auto status = apply_desktop_locale(app, "zh-CN");
  EXPECT_EQ(status.error(), "title refused");
  EXPECT_EQ(app.state<DesktopLocale>()->get(), Locale::Chinese);
  EXPECT_EQ(app.fake("desktop-widget")->title, "") << "later windows keep their titles";
  tray().menuFailure = "menu refused";
  EXPECT_EQ(apply_desktop_locale(app, "en-US").error(), "menu refused");
}

TEST_F(TrayLocale, MenuAndIconEventsDoTheirItemsWork) {
  auto& main = *app.fake("main");
  auto& widget = *app.fake("desktop-widget");
  on_tray_menu_event(app, "open");
  EXPECT_EQ(main.calls, (std::vector<std::string>{"show", "unminimize", "setFocus"}));
  on_tray_menu_event(app, "widget");
  EXPECT_TRUE(widget.visible);
  on_tray_menu_event(app, "widget");
  EXPECT_FALSE(widget.visible);
  on_tray_menu_event(app, "sleep");
  ASSERT_EQ(app.emitted.size(), 1u);
  EXPECT_EQ(app.emitted[0].event, "tovimar://toggle-sleep");
  EXPECT_TRUE(app.emitted[0].payload.is_null());
  EXPECT_EQ(app.emitted[0].target, "main");
  on_tray_menu_event(app, "nothing");
  EXPECT_FALSE(app.exitCode);
  on_tray_menu_event(app, "exit");
  EXPECT_EQ(app.exitCode, 0);

  main.calls.clear();
  main.visible = false;
  for (auto click : {platform::TrayClick::LeftDown, platform::TrayClick::Right, platform::TrayClick::Middle,
                     platform::TrayClick::Double, platform::TrayClick::Enter, platform::TrayClick::Move,
                     platform::TrayClick::Leave})
    on_tray_icon_event(app, click);
  EXPECT_TRUE(main.calls.empty());
  on_tray_icon_event(app, platform::TrayClick::LeftUp);
  EXPECT_TRUE(main.visible);
}

TEST(TrayStartup, ATrayThatCannotBeCreatedFailsWithItsError) {
  FakeApp app;
  app.trayFailure = "no tray support";
  EXPECT_EQ(build_tray(app).error(), "no tray support");
}

}  // namespace
}  // namespace tovimar::test
