#include <gtest/gtest.h>

#include "app_context.h"
#include "platform/events.h"
#include "platform/grants.h"

namespace tovimar::test {
namespace {

using platform::EventTarget;

const platform::GrantTable& grants() {
  static const auto table = config::windowGrants();
  return table;
}

TEST(Grants, HoldTheGrantedOperationsPerWindow) {
  EXPECT_EQ(grants().grants.size(), 123u);
  EXPECT_EQ(grants().countFor("main"), 122u);
  EXPECT_EQ(grants().countFor("desktop-widget"), 116u);
  EXPECT_EQ(grants().countFor("desktop-reminder"), 92u);
  EXPECT_EQ(grants().countFor("other"), 0u);
}

TEST(Grants, CheckCallsByWindowAndOrigin) {
  struct Case {
    const char* op;
    const char* window;
    bool local;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"plugin:event|listen", "main", true, true},
      {"plugin:event|listen", "desktop-reminder", true, true},
      {"plugin:event|listen", "main", false, false},  // a foreign origin has no grants at all
      {"plugin:event|listen", "unknown-window", true, false},
      {"plugin:window|start_dragging", "desktop-widget", true, true},
      {"plugin:window|start_dragging", "desktop-reminder", true, false},
      {"plugin:window|start_resize_dragging", "main", true, false},
      {"plugin:window|start_resize_dragging", "desktop-widget", true, true},
      {"plugin:http|fetch", "desktop-reminder", true, false},
      {"plugin:notification|notify", "desktop-reminder", true, false},
      {"plugin:notification|notify", "desktop-widget", true, true},
      {"plugin:dialog|message", "desktop-widget", true, false},
      {"plugin:dialog|message", "main", true, true},
      {"plugin:updater|check", "main", true, true},
      {"plugin:updater|check", "desktop-widget", true, false},
      {"plugin:autostart|enable", "main", true, false},  // launch at login: never granted
      {"plugin:autostart|is_enabled", "main", true, false},
      {"plugin:window|hide", "main", true, false},  // no page may hide, move or close a window
      {"plugin:window|set_position", "desktop-widget", true, false},
      {"plugin:window|internal_toggle_maximize", "main", true, true},
  };
  for (const auto& c : cases) {
    auto status = grants().check(c.op, c.window, c.local);
    EXPECT_EQ(status.ok(), c.allowed) << c.op << " from " << c.window;
    if (!c.allowed) {
      EXPECT_EQ(status.error(), std::string("Command ") + c.op + " not allowed by ACL");
    }
  }
}

TEST(Grants, BoundTheHttpClientByTheWindowsScopes) {
  struct Case {
    const char* window;
    const char* url;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"main", "https://planner.example.org/api/v1/me", true},
      {"main", "http://192.168.1.20:8080/api/v1/me", true},
      {"main", "http://127.0.0.1:1420/api/v1/healthz", true},
      {"desktop-widget", "https://planner.example.org/api/v1/sync/push", true},
      {"desktop-widget", "http://127.0.0.1:1420/api/v1/sync/push", true},
      {"desktop-widget", "http://localhost:1420/files/x", true},
      {"desktop-widget", "http://LOCALHOST:1420/files/x", true},
      {"desktop-widget", "http://192.168.1.20:8080/api/v1/me", false},
      {"desktop-widget", "http://127.0.0.1:1421/api/v1/me", false},
      {"desktop-widget", "http://127.0.0.1/api/v1/me", false},
      {"desktop-widget", "http://localhost.evil.example:1420/api", false},
      {"main", "ftp://files.example.org/x", false},
      {"main", "file:///etc/passwd", false},
      {"main", "https://user:secret@planner.example.org/", false},
      {"main", "not a url", false},
  };
  for (const auto& c : cases) {
    auto status = grants().checkHttp("plugin:http|fetch", c.window, true, c.url);
    EXPECT_EQ(status.ok(), c.allowed) << c.window << " " << c.url;
    if (!c.allowed) {
      EXPECT_EQ(status.error(), std::string("url not allowed on the configured scope: ") + c.url);
    }
  }
  EXPECT_EQ(grants().checkHttp("plugin:http|fetch", "desktop-reminder", true, "https://x.example/").error(),
            "Command plugin:http|fetch not allowed by ACL");
  EXPECT_EQ(grants().checkHttp("plugin:http|fetch", "main", false, "https://x.example/").error(),
            "Command plugin:http|fetch not allowed by ACL");
}

TEST(Events, ReachTheListenersOfTheirTarget) {
  platform::EventRegistry events;
  auto mainAny = *events.listen("main", "e", std::nullopt, 1);
  auto widgetAny = *events.listen("desktop-widget", "e", std::nullopt, 2);
  auto widgetForMain = *events.listen("desktop-widget", "e", "main", 3);
  ASSERT_TRUE(events.listen("main", "other", std::nullopt, 4));
  auto ids = [&](const EventTarget& target) {
    std::vector<std::uint64_t> out;
    for (const auto& l : events.recipients("e", target)) out.push_back(l.id);
    return out;
  };
  EXPECT_EQ(ids(EventTarget::any()), (std::vector<std::uint64_t>{mainAny, widgetAny, widgetForMain}));
  EXPECT_EQ(ids(EventTarget::window("main")), (std::vector<std::uint64_t>{mainAny, widgetForMain}));
  EXPECT_EQ(ids(EventTarget::window("desktop-widget")), (std::vector<std::uint64_t>{widgetAny}));
  events.unlisten("desktop-widget", "e", mainAny);  // another window's listener: untouched
  events.unlisten("main", "e", mainAny);
  EXPECT_EQ(ids(EventTarget::window("main")), (std::vector<std::uint64_t>{widgetForMain}));
  events.forgetWindow("desktop-widget");
  EXPECT_TRUE(ids(EventTarget::any()).empty());
}

}  // namespace
}  // namespace tovimar::test
