/*
 * Drives the desktop notifications against a fake app and checks what its notifier, windows and
 * event log recorded. Registration gives the notifier its action types and a listener, showing a
 * task picks an action type by the current locale, and the listener turns an answer into an event
 * for the main window or a reveal of that window. The fixture supplies two windows and a managed
 * locale; a test has to register before it can call the listener.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "main_window.h"
#include "notifications.h"
#include "tray.h"

namespace tovimar::test {
namespace {

class Notifications : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add("main");
    app.add("desktop-widget");
    app.manage(std::make_shared<DesktopLocale>());
  }
  FakeApp app;
};

TEST_F(Notifications, RegistersBothActionTypesInOrderAndListens) {
  ASSERT_TRUE(register_notification_actions(app));
  ASSERT_EQ(app.notifier.types.size(), 2u);
  std::vector<std::string> seen;
  for (const auto& type : app.notifier.types)
    for (const auto& a : type.actions) seen.push_back(type.id + "/" + a.id + "/" + a.text);
  EXPECT_EQ(seen, (std::vector<std::string>{"task-reminder-zh/complete/完成", "task-reminder-zh/snooze/推迟 15 分钟",
                                            "task-reminder-en/complete/Complete",
                                            "task-reminder-en/snooze/Snooze for 15 minutes"}));
  EXPECT_TRUE(app.notifier.listener);
  // A second app keeps the failure apart from the registration above; the notifier's own error
  // text must come back unchanged.
  FakeApp broken;
  broken.notifier.registerFailure = "duplicate";
  EXPECT_EQ(register_notification_actions(broken).error(), "duplicate");
}

TEST_F(Notifications, TheActionTypeFollowsTheLocaleWhenShown) {
  ASSERT_TRUE(show_task_notification(app, "t1", "Title", "Body"));
  // The first notification went out before any locale was applied and carries the English type,
  // the second the Chinese one, so the choice is made at each show.
  ASSERT_TRUE(apply_desktop_locale(app, "zh-CN"));
  ASSERT_TRUE(show_task_notification(app, "t2", "标题", "正文"));
  ASSERT_EQ(app.notifier.shown.size(), 2u);
  EXPECT_EQ(app.notifier.shown[0].actionTypeId, "task-reminder-en");
  EXPECT_EQ(app.notifier.shown[1].actionTypeId, "task-reminder-zh");
  EXPECT_EQ(app.notifier.shown[1].taskId, "t2");
  ASSERT_TRUE(show_plain_notification(app, "Tovimar", "Completed: x"));
  // A plain notification has no task to act on, so its task id stays empty.
  EXPECT_FALSE(app.notifier.shown[2].taskId);
  app.notifier.failure = "The name org.freedesktop.Notifications was not provided";
  EXPECT_EQ(show_task_notification(app, "t", "a", "b").error(), *app.notifier.failure);
}

TEST_F(Notifications, TheListenerMapsAnswersToTheMainWindow) {
  ASSERT_TRUE(register_notification_actions(app));
  auto& main = *app.fake("main");
  struct Case {
    const char* action;
    std::optional<std::string> taskId;
    bool emits, reveals;
  };
  const Case cases[] = {
      {"complete", "t1", true, false}, {"snooze", "t1", true, false},  {"complete", std::nullopt, false, false},
      {"tap", "t1", false, true},      {"open", "t1", false, false},   {"default", "t1", false, false},
  };
  for (const auto& c : cases) {
    // Both records are emptied for each case, so the counts below belong to one answer alone.
    app.emitted.clear();
    main.calls.clear();
    app.notifier.listener(c.action, c.taskId);
    ASSERT_EQ(app.emitted.size(), c.emits ? 1u : 0u) << c.action;
    if (c.emits) {
      EXPECT_EQ(app.emitted[0].event, "tovimar://task-reminder-action");
      EXPECT_EQ(app.emitted[0].target, "main");
      EXPECT_EQ(app.emitted[0].payload.dump(), std::string(R"({"taskId":"t1","action":")") + c.action + "\"}");
    }
    EXPECT_EQ(!main.calls.empty(), c.reveals) << c.action;
  }
  app.emitFailure = "gone";
  app.notifier.listener("snooze", std::string("t1"));  // ignored, no crash
}

}  // namespace
}  // namespace tovimar::test
