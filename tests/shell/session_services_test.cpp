#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fakes.h"
#include "platform/session_services.h"

namespace tovimar::test {
namespace {

TEST(Autostart, TheEntryStartsTheExecutableByItsFullPathQuoted) {
  platform::XdgAutostart plain("Tovimar", "/opt/tovimar/bin/tovimar", {});
  EXPECT_EQ(plain.entryText(),
            "[Desktop Entry]\nType=Application\nName=Tovimar\nExec=\"/opt/tovimar/bin/tovimar\"\n"
            "X-GNOME-Autostart-enabled=true\nTerminal=false\n");
  platform::XdgAutostart odd("Tovimar", "/home/a b/100%/$x\"y`z\\w/tovimar", {});
  EXPECT_NE(odd.entryText().find("Exec=\"/home/a b/100%%/\\\\$x\\\\\"y\\\\`z\\\\\\\\w/tovimar\"\n"), std::string::npos)
      << odd.entryText();
}

TEST(Autostart, EnableDisableAndTheDesktopsOwnSwitch) {
  TempConfigHome home;
  platform::XdgAutostart autostart("Tovimar", "/usr/bin/tovimar", {});
  EXPECT_FALSE(*autostart.isEnabled());
  ASSERT_TRUE(autostart.enable());
  EXPECT_TRUE(*autostart.isEnabled());
  EXPECT_EQ(readFile(home.path() + "/autostart/Tovimar.desktop"), autostart.entryText());
  writeFile(home.path() + "/autostart/Tovimar.desktop", autostart.entryText() + "Hidden=true\n");
  EXPECT_FALSE(*autostart.isEnabled()) << "switched off in the desktop's settings";
  ASSERT_TRUE(autostart.enable());
  EXPECT_TRUE(*autostart.isEnabled());
  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(*autostart.isEnabled());
  EXPECT_TRUE(autostart.disable()) << "disabling twice is no failure";
}

TEST(Files, AnAtomicWriteReplacesTheWholeFile) {
  TempConfigHome home;
  std::string path = home.path() + "/state.json";
  ASSERT_TRUE(platform::writeFileAtomically(path, "a much longer first content"));
  ASSERT_TRUE(platform::writeFileAtomically(path, "short"));
  EXPECT_EQ(readFile(path), "short");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_FALSE(platform::writeFileAtomically(home.path() + "/missing/state.json", "x"));
}

TEST(Files, FoldersAreCreatedPrivateWithTheirParents) {
  TempConfigHome home;
  std::string deep = home.path() + "/a/b/c";
  ASSERT_TRUE(platform::makeDirectories(deep));
  struct stat st{};
  ASSERT_EQ(::stat(deep.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(platform::makeDirectories(deep)) << "existing folders are fine";
  writeFile(home.path() + "/file", "x");
  EXPECT_FALSE(platform::makeDirectories(home.path() + "/file"));
}

TEST(Files, TheConfigurationHomeMustBeAbsolute) {
  TempConfigHome home;
  EXPECT_EQ(*platform::configHome(), home.path());
  ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  const char* userHome = std::getenv("HOME");
  if (userHome && userHome[0] == '/') {
    EXPECT_EQ(*platform::configHome(), std::string(userHome) + "/.config");
  }
}

}  // namespace
}  // namespace tovimar::test
