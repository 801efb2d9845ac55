/*
 * Tests how the desktop state is read from text, written back, loaded, saved and shared through a
 * lock. Parsing and formatting are tested as plain text first, then loading and saving against a
 * temporary config home, and last the widget commands that depend on the managed state. A load
 * that cannot use its source falls back to the defaults, while a save or a changing command
 * reports an error. Once a state is managed by the app, it takes the place of the file as the
 * source for loading.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "desktop_state.h"
#include "fakes.h"
#include "platform/session_services.h"
#include "widget.h"

namespace tovimar::test {
namespace {

// Builds a state in DesktopState's field order. A position or size left out is nullopt, which
// stands for null in the file.
DesktopState state(bool pinned, double opacity, std::optional<std::pair<int32_t, int32_t>> pos = std::nullopt,
                   std::optional<std::pair<uint32_t, uint32_t>> size = std::nullopt) {
  return DesktopState{pinned, opacity, pos, size};
}

TEST(DesktopStateFile, ReadsATableOfFiles) {
  const DesktopState defaults;
  struct Case {
    const char* text;
    std::optional<DesktopState> expected;  // nullopt: the read fails (defaults are used)
  };
  // A key that is absent keeps its default, which is why rows that set only the pin expect an
  // opacity of 0.86. Null is accepted for position and size but not for opacity. Unknown keys are
  // skipped even when they hold duplicates inside, whereas a repeated known key fails the read.
  // 1e308 still fits a double and is clamped to 1.0, but 1e400 does not fit and is refused.
  // Positions are signed 32-bit numbers and sizes unsigned ones.
  const std::vector<Case> cases = {
      {"{}", defaults},
      // An opacity out of the widget's range reads clamped into it, as the widget shows it.
      {R"({"widget_opacity": 2.5})", state(false, 1.0)},
      {R"({"widget_opacity": 5})", state(false, 1.0)},
      {R"({"widget_opacity": 1e308})", state(false, 1.0)},
      {R"({"widget_opacity": -1})", state(false, 0.35)},
      {R"({"widget_opacity": 0.1})", state(false, 0.35)},
      {R"({"widget_opacity": 1})", state(false, 1.0)},
      {R"({"widget_size": [340, 480], "widget_pinned": true, "widget_position": [-20, 180]})",
       state(true, 0.86, std::pair{-20, 180}, std::pair{340u, 480u})},
      {R"({"widget_pinned": true, "colour": {"a": 1, "a": 2}, "extra": [1, 2, 3]})", state(true, 0.86)},
      {R"({"widget_position": null, "widget_size": null})", defaults},
      {R"({"widget_position": [2147483647, -2147483648]})", state(false, 0.86, std::pair{INT32_MAX, INT32_MIN})},
      {R"({"widget_size": [4294967295, 0]})", state(false, 0.86, std::nullopt, std::pair{UINT32_MAX, 0u})},
      // Every one of these fails the whole read.
      {R"({"widget_pinned": true, "widget_pinned": false})", std::nullopt},
      {R"({"widget_pinned": true,})", std::nullopt},
      {R"({"widget_pinned": "true"})", std::nullopt},
      {R"({"widget_opacity": null})", std::nullopt},
      {R"({"widget_opacity": "0.5"})", std::nullopt},
      {R"({"widget_opacity": 1e400})", std::nullopt},
      {R"({"junk": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]], "widget_pinned": true})",
       std::nullopt},
      {R"({"widget_position": [2147483648, 0]})", std::nullopt},
      {R"({"widget_size": [-1, 10]})", std::nullopt},
      {R"({"widget_size": [10.5, 20]})", std::nullopt},
      {R"({"widget_size": [1, 2, 3]})", std::nullopt},
      {R"({"widget_position": [1]})", std::nullopt},
      {R"([])", std::nullopt},
      {R"({"widget_pinned": true} trailing)", std::nullopt},
      {"", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = read_desktop_state(c.text);
    if (c.expected) {
      ASSERT_TRUE(read) << c.text << ": " << read.error();
      EXPECT_EQ(*read, *c.expected) << c.text;
    } else {
      EXPECT_FALSE(read) << c.text;
    }
  }
}

TEST(DesktopStateFile, WritesTheExactFormat) {
  EXPECT_EQ(write_desktop_state(state(false, 0.62, std::pair{1500, 180}, std::pair{340u, 480u})),
            "{\n  \"widget_pinned\": false,\n  \"widget_opacity\": 0.62,\n  \"widget_position\": [\n    1500,\n    180\n"
            "  ],\n  \"widget_size\": [\n    340,\n    480\n  ]\n}");
  EXPECT_EQ(write_desktop_state(DesktopState{}),
            "{\n  \"widget_pinned\": false,\n  \"widget_opacity\": 0.86,\n  \"widget_position\": null,\n"
            "  \"widget_size\": null\n}");
  // A whole number keeps its decimal point, so 1 is written as 1.0. The comma in the searched text
  // marks the end of the number.
  EXPECT_NE(write_desktop_state(state(true, 1.0)).find("\"widget_opacity\": 1.0,"), std::string::npos);
  // JSON has no way to express NaN, so null is written to keep the text parseable.
  EXPECT_NE(write_desktop_state(state(true, std::nan(""))).find("\"widget_opacity\": null,"), std::string::npos);
  // What is written reads back as the same state.
  auto s = state(true, 0.35, std::pair{-5, 7}, std::pair{300u, 360u});
  // 0.35 is the lowest opacity the widget allows, so the clamp on reading leaves it as it is.
  EXPECT_EQ(*read_desktop_state(write_desktop_state(s)), s);
}

TEST(DesktopStateFile, LoadsTheFileUntilTheStateIsManaged) {
  TempConfigHome home;
  FakeApp app;
  EXPECT_EQ(load_desktop_state(app), DesktopState{});
  EXPECT_FALSE(std::filesystem::exists(home.statePath())) << "reading creates no file";

  writeFile(home.statePath(), R"({"widget_pinned": true, "widget_opacity": 0.5})");
  EXPECT_EQ(load_desktop_state(app), state(true, 0.5));
  // The repeated key has the same value both times and is still refused. The refusal covers the
  // whole file, so the valid opacity of 0.5 is dropped too.
  writeFile(home.statePath(), R"({"widget_pinned": true, "widget_pinned": true, "widget_opacity": 0.5})");
  EXPECT_EQ(load_desktop_state(app), DesktopState{});

  // Once managed, the managed copy is what counts.
  app.manage(std::make_shared<DesktopStateLock>(state(false, 0.7)));
  // The file still holds the refused text, which alone would give 0.86, so 0.7 can come only from
  // the managed copy.
  EXPECT_EQ(load_desktop_state(app), state(false, 0.7));
}

TEST(DesktopStateFile, SavesThroughATemporaryFileAndLeavesNoneBehind) {
  TempConfigHome home;
  FakeApp app;
  auto s = state(true, 0.62, std::pair{1500, 180}, std::pair{340u, 480u});
  ASSERT_TRUE(save_desktop_state(app, s));
  EXPECT_EQ(readFile(home.statePath()), write_desktop_state(s));
  EXPECT_FALSE(std::filesystem::exists(home.statePath() + ".tmp"));
  // A folder where the file should be: the save fails and reports it.
  std::filesystem::remove(home.statePath());
  std::filesystem::create_directories(home.statePath());
  // A file cannot take the place of a folder, and that error has to reach the caller.
  EXPECT_FALSE(save_desktop_state(app, s));
}

TEST(DesktopStateFile, HostileFilesStartWithTheDefaults) {
  TempConfigHome home;
  FakeApp app;
  // Nested 100,000 deep: refused before anything walks it, so start-up does not crash.
  std::string deep = R"({"junk": )" + std::string(100000, '[') + std::string(100000, ']') + R"(, "widget_pinned": true})";
  writeFile(home.statePath(), deep);
  // Apart from its depth the text is well formed and sets the pin to true, so getting the defaults
  // shows that the whole text was refused.
  EXPECT_EQ(load_desktop_state(app), DesktopState{});
  // A FIFO at the path (no writer will ever come): read without blocking, and refused.
  std::filesystem::remove(home.statePath());
  ASSERT_EQ(::mkfifo(home.statePath().c_str(), 0600), 0);
  // A plain blocking open of a FIFO waits for a writer, so a regression here would show up as a
  // hanging test and not as a failed check.
  EXPECT_EQ(load_desktop_state(app), DesktopState{});
  // Loading hides the reason behind the defaults, so the file reader is called directly to see it.
  auto fifo = platform::readWholeFile(home.statePath());
  ASSERT_FALSE(fifo);
  EXPECT_NE(fifo.error().find("not a regular file"), std::string::npos) << fifo.error();
  // A folder at the path.
  std::filesystem::remove(home.statePath());
  std::filesystem::create_directories(home.statePath());
  EXPECT_EQ(load_desktop_state(app), DesktopState{});
}

TEST(DesktopStateFile, WhateverAnEarlierSaveLeftAtItsTemporaryPathDoesNotBlockTheNext) {
  TempConfigHome home;
  FakeApp app;
  // This first save leaves the app's config folder in place, so that the leftovers can be planted
  // in it.
  ASSERT_TRUE(save_desktop_state(app, DesktopState{}));
  const std::string temp = home.statePath() + ".tmp";
  const std::string elsewhere = home.path() + "/elsewhere";
  writeFile(elsewhere, "untouched");
  auto s = state(true, 0.5);
  using Leftover = void (*)(const std::string& temp, const std::string& elsewhere);
  const std::vector<std::pair<const char*, Leftover>> leftovers = {
      {"a read-only file", [](const std::string& t, const std::string&) {
         writeFile(t, "half a state");
         ::chmod(t.c_str(), 0400);
       }},
      {"a link to another file", [](const std::string& t, const std::string& e) { std::filesystem::create_symlink(e, t); }},
      {"a dangling link", [](const std::string& t, const std::string&) { std::filesystem::create_symlink("/nonexistent/x", t); }},
      {"a folder", [](const std::string& t, const std::string&) { std::filesystem::create_directories(t + "/inside"); }},
  };
  for (const auto& [what, leave] : leftovers) {
    // The previous leftover may be a folder with contents, which a plain remove would refuse. A
    // link is removed itself, without touching its target.
    std::filesystem::remove_all(temp);
    leave(temp, elsewhere);
    // Flipping the pin makes each saved text differ from the one before, so a save that reports
    // success without writing fails the next comparison.
    s.widget_pinned = !s.widget_pinned;
    ASSERT_TRUE(save_desktop_state(app, s)) << what;
    EXPECT_EQ(readFile(home.statePath()), write_desktop_state(s)) << what;
    // Matters most for the link row: writing through the link would overwrite this file.
    EXPECT_EQ(readFile(elsewhere), "untouched") << what;
  }
  // No temporary file of its own is left behind.
  std::size_t files = 0;
  // The walk is not recursive, so the last leftover, a folder, counts once whatever it contains.
  // The "elsewhere" file lies one level up and is not counted.
  for (const auto& entry : std::filesystem::directory_iterator(home.path() + "/io.tovimar.app")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u) << "the state file and the last leftover only";
}

TEST(DesktopStateFile, APoisonedLockReadsAsDefaultsAndRefusesTheCommands) {
  TempConfigHome home;
  FakeApp app;
  // With a widget window present, a missing window cannot be the cause of the errors below.
  app.add("desktop-widget").visible = true;
  auto lock = std::make_shared<DesktopStateLock>(state(true, 0.5));
  app.manage(lock);
  try {
    // The guard lives inside the try block, so the exception destroys it while unwinding.
    // Releasing the lock that way is what poisons it.
    auto guard = lock->lock();
    (**guard).widget_opacity = 0.4;
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(lock->poisoned());
  // Reading falls back to the defaults, so the pin reads false although the stored state says
  // true, and neither 0.5 nor the half-finished 0.4 is used. The changing commands refuse instead.
  EXPECT_EQ(load_desktop_state(app), DesktopState{});
  EXPECT_FALSE(get_widget_pinned(app));
  EXPECT_EQ(set_widget_pinned(app, true).error(), kDesktopStateUnavailable);
  EXPECT_EQ(set_widget_opacity(app, 0.5).error(), kDesktopStateUnavailable);
}

TEST(DesktopStateFile, CommandsBeforeTheStateIsManagedSaySo) {
  TempConfigHome home;
  FakeApp app;
  app.add("desktop-widget");
  // Setting does not create the state on demand: it must be managed first, and its absence has an
  // error text of its own, apart from the one for a poisoned lock.
  EXPECT_EQ(set_widget_pinned(app, true).error(), kDesktopStateNotManaged);
  EXPECT_EQ(set_widget_opacity(app, 0.5).error(), kDesktopStateNotManaged);
}

}  // namespace
}  // namespace tovimar::test
