/*
 * Tests the path of a page's command from its name and JSON arguments to the answer on its
 * responder. The Contract tests walk the declared command table, build arguments from the declared
 * types and check threading, argument order and error texts, so a newly declared command is
 * covered without a new test. The Dispatcher tests pin exact messages and results for chosen
 * commands. Some tests go through invoke_handler, which can decline a name, and others call
 * run_command directly to get the result itself.
 */
#include <gtest/gtest.h>

#include <set>

#include "commands.h"
#include "desktop_state.h"
#include "fakes.h"
#include "main_window.h"
#include "widget.h"

namespace tovimar::test {
namespace {

// Keeps apart whether the name was accepted and what was answered. A command refused for its
// arguments still has handled set to true, with the error on the responder.
struct Call {
  std::shared_ptr<RecordingResponder> responder = std::make_shared<RecordingResponder>();
  bool handled = false;
};

// Callers look at the responder as soon as this returns, so a spawned command must have answered
// by then too.
Call dispatch(FakeApp& app, const std::string& command, Json args) {
  Call call;
  call.handled = invoke_handler(app, platform::Invocation{command, std::move(args), "main", call.responder});
  return call;
}

// Each test gets a new app with a main and a widget window but no managed state, so commands that
// need such state answer with an error. The config home is declared before the app and so outlives
// it.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& main = app.add("main");
    main.visible = true;
    app.add("desktop-widget");
  }
  TempConfigHome home;
  FakeApp app;
};

using contract::ArgType;
using contract::CommandSpec;

// For these types a body accepts a key that is missing or null. The other types need a value.
bool isOptional(ArgType type) { return type == ArgType::OptionalString || type == ArgType::OptionalBoolean; }

// A value each argument type accepts.
Json sampleOf(ArgType type) {
  // There is no default label, so compilers can warn when a new argument type has no sample here.
  switch (type) {
    case ArgType::String:
    case ArgType::OptionalString: return "x";
    case ArgType::Boolean:
    case ArgType::OptionalBoolean: return true;
    case ArgType::Number: return 1.5;
    // As the page's JSON arrives: a whole number that is not negative is parsed as unsigned.
    case ArgType::Unsigned: return std::uint64_t{1};
    // These four fields are required; dueAt and timing may be left out.
    case ArgType::ReminderCard: return Json{{"id", "c"}, {"taskId", "t"}, {"title", "x"}, {"body", ""}};
  }
  return nullptr;
}

// Every declared argument with a value of its type.
Json validArgs(const CommandSpec& spec) {
  Json args = Json::object();
  for (const auto& arg : spec.args) args[std::string(arg.key)] = sampleOf(arg.type);
  return args;
}

std::string invalidPrefix(const CommandSpec& spec, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(spec.name) + "`: ";
}

// Separates a refusal of the arguments from a failure inside the body, which has other text. A
// success gives false. The rfind from position 0 matches only at the start of the text.
bool isArgumentError(const platform::Result<Json>& answer) {
  return !answer && answer.error().rfind("invalid args ", 0) == 0;
}

class Contract : public Dispatcher {
 protected:
  // The base set-up must be called explicitly, or the windows would be missing. The variable is
  // removed for the whole test process and is not put back.
  void SetUp() override {
    Dispatcher::SetUp();
    // No update check may leave the machine.
    ::unsetenv("TOVIMAR_UPDATER_ENDPOINT");
  }
};

TEST_F(Contract, EveryCommandIsHandledOnTheThreadTheContractNames) {
  std::set<std::string_view> names;
  for (const auto& spec : contract::kCommands) {
    EXPECT_TRUE(names.insert(spec.name).second) << "declared twice: " << spec.name;
    const int before = app.spawned;
    auto call = dispatch(app, std::string(spec.name), validArgs(spec));
    EXPECT_TRUE(call.handled) << spec.name;
    // Counting spawns catches both mistakes: an async command run on the calling thread adds 0
    // where 1 is expected, and a synchronous one that is spawned adds 1 where 0 is expected.
    EXPECT_EQ(app.spawned, before + (spec.async ? 1 : 0)) << spec.name;
    // Either kind of answer counts, since a body may fail here for lack of state. What must not
    // happen is silence, which would leave the page waiting.
    EXPECT_TRUE(call.responder->value || call.responder->error) << spec.name << " never answered";
  }
}

TEST_F(Contract, EveryBodyReadsExactlyTheDeclaredArgumentsInTheirOrder) {
  for (const auto& spec : contract::kCommands) {
    const std::string name(spec.name);
    // With every declared argument given, no body asks for another one.
    auto full = run_command(app, name, validArgs(spec));
    // The body may still fail for its own reasons; only an argument error counts against it.
    EXPECT_FALSE(isArgumentError(full)) << name << ": " << full.error();
    for (std::size_t i = 0; i < spec.args.size(); ++i) {
      const auto& arg = spec.args[i];
      const std::string key(arg.key);
      // A value no type accepts: the body reads this key with its type.
      Json wrong = validArgs(spec);
      wrong[key] = Json::array();
      auto refused = run_command(app, name, wrong);
      ASSERT_FALSE(refused) << name << "." << key;
      EXPECT_EQ(refused.error().rfind(invalidPrefix(spec, key), 0), 0u) << name << "." << key << ": " << refused.error();
      // Without this and the later arguments, the first required one of them is reported:
      // the body reads them in the declared order.
      Json head = Json::object();
      for (std::size_t j = 0; j < i; ++j) head[std::string(spec.args[j].key)] = sampleOf(spec.args[j].type);
      // With a required A, an optional B and a required C, the round for B gives only A, and the
      // loop moves on from B to C, which the error must then name. If only optional arguments
      // remain, first reaches the end and there is nothing to report.
      std::size_t first = i;
      while (first < spec.args.size() && isOptional(spec.args[first].type)) ++first;
      if (first < spec.args.size()) {
        const std::string missing(spec.args[first].key);
        auto answer = run_command(app, name, head);
        ASSERT_FALSE(answer) << name << " without " << key;
        EXPECT_EQ(answer.error(), invalidPrefix(spec, missing) + "command " + name + " missing required key " + missing);
      }
      // An explicit null must be taken like a missing key and not as a value of the wrong type.
      if (isOptional(arg.type)) {
        Json given = validArgs(spec);
        given[key] = nullptr;
        auto answer = run_command(app, name, given);
        EXPECT_FALSE(isArgumentError(answer)) << name << "." << key << " = null: " << answer.error();
      }
    }
  }
}

TEST_F(Dispatcher, DeclinesNamesThatAreNotExactlyACommand) {
  // Names match as a whole and by case, so a trailing space or a mere prefix of a real command is
  // declined.
  for (const char* name : {"Show_main_window", "show_main_window ", "show_main", "", "plugin:event|listen"}) {
    auto call = dispatch(app, name, Json::object());
    EXPECT_FALSE(call.handled) << name;
  }
  // run_command has no way to decline, so it turns an unknown name into an error.
  auto answer = run_command(app, "show_Main_window", Json::object());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Command show_Main_window not found");
}

TEST_F(Dispatcher, IgnoresUnknownKeys) {
  auto call = dispatch(app, "show_main_window", Json{{"extra", 1}, {"more", "x"}});
  ASSERT_TRUE(call.handled);
  ASSERT_TRUE(call.responder->value);
  // A command without a result answers JSON null, which differs from giving no answer.
  EXPECT_TRUE(call.responder->value->is_null());
}

struct BadArgs {
  const char* command;
  Json args;
  const char* error;
};

TEST_F(Dispatcher, RejectsUnreadableArgumentsBeforeTheBodyRuns) {
  // The wording depends on how the JSON number was parsed: -1 is an integer out of range and so an
  // "invalid value", while 1.5 is a floating point number and so an "invalid type". In the last
  // row the arguments are an array, which is treated as having no keys.
  const std::vector<BadArgs> cases = {
      {"set_widget_pinned", Json::object(),
       "invalid args `pinned` for command `set_widget_pinned`: command set_widget_pinned missing required key pinned"},
      {"set_widget_pinned", Json{{"pinned", "true"}},
       "invalid args `pinned` for command `set_widget_pinned`: invalid type: string \"true\", expected a boolean"},
      {"set_widget_pinned", Json{{"pinned", nullptr}},
       "invalid args `pinned` for command `set_widget_pinned`: invalid type: null, expected a boolean"},
      {"set_desktop_locale", Json{{"locale", 5}},
       "invalid args `locale` for command `set_desktop_locale`: invalid type: integer `5`, expected a string"},
      {"set_widget_opacity", Json{{"opacity", "0.5"}},
       "invalid args `opacity` for command `set_widget_opacity`: invalid type: string \"0.5\", expected f64"},
      {"set_launch_at_login", Json{{"enabled", 1}},
       "invalid args `enabled` for command `set_launch_at_login`: invalid type: integer `1`, expected a boolean"},
      {"set_reminder_window_height", Json{{"height", 100}, {"cardCount", -1}},
       "invalid args `cardCount` for command `set_reminder_window_height`: invalid value: integer `-1`, expected u64"},
      {"set_reminder_window_height", Json{{"height", 100}, {"cardCount", 1.5}},
       "invalid args `cardCount` for command `set_reminder_window_height`: invalid type: floating point `1.5`, expected u64"},
      {"set_reminder_window_height", Json{{"cardCount", 1}},
       "invalid args `height` for command `set_reminder_window_height`: command set_reminder_window_height missing "
       "required key height"},
      {"show_task_reminder", Json{{"taskId", "t"}, {"body", "b"}},
       "invalid args `title` for command `show_task_reminder`: command show_task_reminder missing required key title"},
      {"check_for_updates", Json{{"silent", "no"}},
       "invalid args `silent` for command `check_for_updates`: invalid type: string \"no\", expected a boolean"},
      {"show_desktop_reminder_card", Json{{"payload", Json{{"id", "c"}, {"taskId", "t"}, {"title", "x"}}}},
       "invalid args `payload` for command `show_desktop_reminder_card`: missing field `body`"},
      {"show_desktop_reminder_card",
       Json{{"payload", Json{{"id", "c"}, {"taskId", "t"}, {"title", "x"}, {"body", ""}}}, {"fallbackBody", 3}},
       "invalid args `fallbackBody` for command `show_desktop_reminder_card`: invalid type: integer `3`, expected a "
       "string"},
      {"notify_desktop_widget", Json::array(),
       "invalid args `focusStatus` for command `notify_desktop_widget`: command notify_desktop_widget missing required "
       "key focusStatus"},
  };
  for (const auto& c : cases) {
    auto call = dispatch(app, c.command, c.args);
    ASSERT_TRUE(call.handled) << c.command;
    ASSERT_TRUE(call.responder->error) << c.command << " " << c.args.dump();
    EXPECT_EQ(*call.responder->error, c.error);
  }
  // Nothing of set_widget_pinned's body ran: the widget's stacking was never touched.
  EXPECT_TRUE(app.fake("desktop-widget")->calls.empty());
}

TEST_F(Dispatcher, OptionalArgumentsMayBeNullOrMissing) {
  Json card{{"id", "c"}, {"taskId", "t"}, {"title", "x"}, {"body", ""}, {"dueAt", nullptr}, {"timing", nullptr}};
  // The stack is not managed here: the body ran and answered its own failure.
  for (const Json& args : {Json{{"payload", card}}, Json{{"payload", card}, {"fallbackBody", nullptr}}}) {
    auto call = dispatch(app, "show_desktop_reminder_card", args);
    ASSERT_TRUE(call.responder->error);
    // This text comes from the body, so reading the arguments has succeeded.
    EXPECT_EQ(*call.responder->error, "桌面提醒状态不可用");
  }
}

TEST_F(Dispatcher, NotificationFailuresAreTheServicesText) {
  app.notifier.failure = "ServiceUnknown";
  auto call = dispatch(app, "show_native_notification", Json{{"title", "a"}, {"body", "b"}});
  ASSERT_TRUE(call.responder->error);
  EXPECT_EQ(*call.responder->error, "ServiceUnknown");
}

TEST_F(Dispatcher, AnswersWithTheBodysResult) {
  auto pinned = dispatch(app, "get_widget_pinned", Json::object());
  ASSERT_TRUE(pinned.responder->value);
  // No state is managed, so the pin reads as its default, false.
  EXPECT_EQ(*pinned.responder->value, Json(false));

  auto set = dispatch(app, "set_launch_at_login", Json{{"enabled", true}});
  ASSERT_TRUE(set.responder->value);
  auto get = dispatch(app, "get_launch_at_login", Json::object());
  EXPECT_EQ(*get.responder->value, Json(true));
  dispatch(app, "set_launch_at_login", Json{{"enabled", false}});
  // Switching on and off again shows that the getter follows the setting and does not return a
  // constant.
  EXPECT_EQ(*dispatch(app, "get_launch_at_login", Json::object()).responder->value, Json(false));

  // Set only after the successful calls, so it affects just the last one.
  app.launch.failure = "the autostart folder is read-only";
  auto failed = dispatch(app, "set_launch_at_login", Json{{"enabled", true}});
  // The optional is compared without being dereferenced, so a missing error fails the check
  // cleanly.
  EXPECT_EQ(failed.responder->error, "the autostart folder is read-only");
}

}  // namespace
}  // namespace tovimar::test
