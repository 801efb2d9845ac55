#include <gtest/gtest.h>

#include "app_context.h"
#include "fakes.h"
#include "platform/events.h"
#include "platform/http_client.h"
#include "platform/ipc.h"
#include "platform/reload_guard.h"

namespace tovimar::test {
namespace {

using platform::EventTarget;

std::string nested(std::size_t depth) {
  return R"({"cmd": "set_desktop_locale", "args": {"locale": )" + std::string(depth, '[') + std::string(depth, ']') +
         "}}";
}

TEST(IpcMessage, DeepNestingIsRefusedBeforeAnythingWalksIt) {
  // The object and its args make two levels; the array adds the rest.
  EXPECT_TRUE(platform::parseIpcMessage(nested(platform::kMaxIpcDepth - 2)));
  for (std::size_t depth : {platform::kMaxIpcDepth - 1, std::size_t{10000}, std::size_t{1000000}}) {
    auto message = platform::parseIpcMessage(nested(depth));
    ASSERT_FALSE(message) << depth;
    EXPECT_EQ(message.error(), "invalid IPC message: nested deeper than 128 levels");
  }
  // Brackets inside strings, escaped quotes among them, are text, not nesting.
  std::string brackets(1000, '[');
  auto text = platform::parseIpcMessage(R"({"cmd": "x", "args": {"s": "\")" + brackets + R"(\"", "t": ["]"]}})");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ((*text)["args"]["s"].get<std::string>(), "\"" + brackets + "\"");
  // Closing more than was opened does not hide later depth.
  EXPECT_EQ(platform::jsonNestingDepth("]]]]" + std::string(5, '['), 64), 5u);
  EXPECT_FALSE(platform::parseIpcMessage("{\"cmd\": "));
}

TEST(IpcMessage, LoneSurrogatesBecomeTheReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* json;  // a JSON string literal as the page's engine writes it
    std::string text;  // what the shell reads
  };
  const std::vector<Case> cases = {
      {R"("\ud800")", fffd},
      {R"("a\uDBFFb")", "a" + fffd + "b"},
      {R"("\udc00x")", fffd + "x"},                  // a low half alone
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},     // a pair stays one character
      {R"("\ude00\ud83d")", fffd + fffd},            // halves in the wrong order
      {R"("\ud800\ud800\udc00")", fffd + "\xF0\x90\x80\x80"},
      {R"("\ud800\u0041")", fffd + "A"},
      {R"("\\ud800")", "\\ud800"},                   // an escaped backslash, then plain text
      {R"("\"\ud800")", "\"" + fffd},
      {R"("\u00e9\n")", "\xC3\xA9\n"},
  };
  for (const auto& c : cases) {
    std::string message = std::string(R"({"cmd": "x", "args": {"v": )") + c.json + "}}";
    auto parsed = platform::parseIpcMessage(message);
    ASSERT_TRUE(parsed) << c.json << ": " << parsed.error();
    EXPECT_EQ((*parsed)["args"]["v"].get<std::string>(), c.text) << c.json;
  }
  // Keys too, and the whole message either way.
  auto key = platform::parseIpcMessage(R"({"cmd": "x", "args": {"\ud800": 1}})");
  ASSERT_TRUE(key);
  EXPECT_TRUE((*key)["args"].contains(fffd));
}

TEST(IpcMessage, IntegerArgumentsAreWholeNumbersInRange) {
  struct Case {
    const char* args;
    std::optional<std::uint64_t> value;
  };
  const std::vector<Case> cases = {
      {R"({"rid": 1})", 1},
      {R"({"rid": 0})", 0},
      {R"({"rid": 18446744073709551615})", UINT64_MAX},
      {R"({"rid": 1.5})", std::nullopt},
      {R"({"rid": 1e300})", std::nullopt},
      {R"({"rid": 18446744073709551616})", std::nullopt},
      {R"({"rid": -1})", std::nullopt},
      {R"({"rid": "1"})", std::nullopt},
      {R"({"rid": null})", std::nullopt},
      {R"({"rid": true})", std::nullopt},
      {R"({})", std::nullopt},
      {R"([1])", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = platform::unsignedArgument(platform::Json::parse(c.args), "rid");
    if (c.value) {
      ASSERT_TRUE(got) << c.args << ": " << got.error();
      EXPECT_EQ(*got, *c.value) << c.args;
    } else {
      ASSERT_FALSE(got) << c.args;
      EXPECT_NE(got.error().find("`rid`"), std::string::npos) << got.error();
    }
  }
  EXPECT_EQ(platform::unsignedArgument(platform::Json::parse(R"({"rid": 1.5})"), "rid").error(),
            "`rid` must be a whole number from 0 to 18446744073709551615, not 1.5");
}

class Http : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingResponder> call(const std::string& op, const char* args, const char* window = "main") {
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_TRUE(client.call(app, grants, op, platform::Json::parse(args), window, responder)) << op;
    return responder;
  }
  FakeApp app;
  platform::GrantTable grants = config::windowGrants();
  platform::HttpClient client;
};

TEST_F(Http, RequestIdsAreWholeNumbersAndNameOnlyTheCallersRequests) {
  auto opened = call("fetch", R"({"clientConfig": {"method": "GET", "url": "http://127.0.0.1:9/", "headers": []}})");
  ASSERT_TRUE(opened->value) << opened->error.value_or("");
  EXPECT_EQ(*opened->value, platform::Json(1));
  // A fraction does not name request 1; a huge number is no request at all.
  for (const char* op : {"fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}) {
    for (const char* rid : {"1.5", "1e300", "-1", "\"1\""}) {
      auto answer = call(op, (std::string(R"({"rid": )") + rid + "}").c_str());
      ASSERT_TRUE(answer->error) << op << " " << rid;
      EXPECT_EQ(answer->error->rfind(std::string("invalid args for plugin:http|") + op + ": `rid` must be", 0), 0u)
          << *answer->error;
    }
  }
  // Request 1 was not touched: another window cannot see it, its own can still cancel it.
  EXPECT_EQ(*call("fetch_read_body", R"({"rid": 1})", "desktop-widget")->error, "no response 1");
  EXPECT_EQ(*call("fetch_read_body", R"({"rid": 1})")->error, "the response has not arrived");
  EXPECT_TRUE(call("fetch_cancel", R"({"rid": 1})")->value);
  EXPECT_EQ(*call("fetch_send", R"({"rid": 1})")->error, "no request 1");
  EXPECT_FALSE(client.call(app, grants, "fetch_all", platform::Json::object(), "main",
                           std::make_shared<RecordingResponder>()));
}

TEST(EventListeners, APageThatRegistersAgainReplacesItsListener) {
  platform::EventRegistry events;
  auto first = *events.listen("main", "e", std::nullopt, 7);
  auto again = *events.listen("main", "e", std::nullopt, 7);
  ASSERT_TRUE(events.listen("main", "e", "desktop-widget", 7));  // another target: another listener
  ASSERT_TRUE(events.listen("main", "e", std::nullopt, 8));
  EXPECT_NE(first, again);
  auto listeners = events.recipients("e", EventTarget::any());
  ASSERT_EQ(listeners.size(), 3u);
  EXPECT_EQ(listeners[0].id, again);
  EXPECT_EQ(events.countFor("main"), 3u);
}

TEST(EventListeners, EachPageHoldsABoundedNumberAndReleasesThemWhenItGoesAway) {
  platform::EventRegistry events;
  for (std::uint64_t i = 0; i < platform::kMaxListenersPerWindow; ++i)
    ASSERT_TRUE(events.listen("main", "e", std::nullopt, i));
  auto refused = events.listen("main", "e", std::nullopt, 100000);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "the page holds 256 event listeners already; stop listening to one before adding another");
  EXPECT_TRUE(events.listen("desktop-widget", "e", std::nullopt, 1)) << "another page is not held back";
  // Replacing one is not adding one.
  EXPECT_TRUE(events.listen("main", "e", std::nullopt, 5));
  events.forgetWindow("main");
  EXPECT_EQ(events.countFor("main"), 0u);
  EXPECT_TRUE(events.listen("main", "e", std::nullopt, 100000));
}

TEST(EventListeners, DeliveryIsOncePerPageWithAllItsCallbacks) {
  platform::EventRegistry events;
  auto a = *events.listen("main", "e", std::nullopt, 1);
  auto b = *events.listen("desktop-widget", "e", std::nullopt, 2);
  auto c = *events.listen("main", "e", std::nullopt, 3);
  auto d = *events.listen("desktop-widget", "e", "main", 4);
  ASSERT_TRUE(events.listen("main", "other", std::nullopt, 5));
  using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  auto all = events.deliveries("e", EventTarget::any());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].window, "main");
  EXPECT_EQ(all[0].callbacks, (Pairs{{1, a}, {3, c}}));
  EXPECT_EQ(all[1].window, "desktop-widget");
  EXPECT_EQ(all[1].callbacks, (Pairs{{2, b}, {4, d}}));
  auto toMain = events.deliveries("e", EventTarget::window("main"));
  ASSERT_EQ(toMain.size(), 2u);
  EXPECT_EQ(toMain[1].callbacks, (Pairs{{4, d}}));
  EXPECT_TRUE(events.deliveries("none", EventTarget::any()).empty());
}

TEST(PageReloads, StopAfterTheLimitWithinTheSpan) {
  using namespace std::chrono_literals;
  platform::ReloadGuard guard(3, 60s);
  auto t = platform::ReloadGuard::Clock::time_point{} + 1000s;
  EXPECT_TRUE(guard.allow(t));
  EXPECT_TRUE(guard.allow(t + 1s));
  EXPECT_TRUE(guard.allow(t + 2s));
  EXPECT_FALSE(guard.allow(t + 3s)) << "a page that ends at once is not loaded a fourth time";
  EXPECT_FALSE(guard.allow(t + 59s));
  EXPECT_TRUE(guard.allow(t + 60s)) << "the first reload has left the span";
  EXPECT_FALSE(guard.allow(t + 60s));
  EXPECT_TRUE(guard.allow(t + 200s));
}

}  // namespace
}  // namespace tovimar::test
