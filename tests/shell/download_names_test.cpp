#include <gtest/gtest.h>

#include <set>

#include "platform/download_names.h"

namespace tovimar::platform {
namespace {

TEST(DownloadNames, KeepOneHarmlessFileName) {
  struct Case {
    const char* suggested;
    const char* cleaned;
  };
  for (const auto& c : {
           Case{"report.pdf", "report.pdf"},
           Case{"../../.bashrc", "bashrc"},
           Case{"C:\\Users\\x\\evil.exe", "evil.exe"},
           Case{"a\nb\tc.txt", "a_b_c.txt"},
           Case{"what?:*<>|\".txt", "what_______.txt"},
           Case{"...", "download"},
           Case{"", "download"},
           Case{"notes. ", "notes"},
           Case{"会议记录.docx", "会议记录.docx"},
       }) {
    EXPECT_EQ(cleanDownloadName(c.suggested), c.cleaned) << c.suggested;
  }
}

TEST(DownloadNames, CutAt120CharactersNeverInsideASequence) {
  std::string chinese;
  for (int i = 0; i < 130; ++i) chinese += "字";
  std::string cut = cleanDownloadName(chinese);
  EXPECT_EQ(cut.size(), 120u * 3);
  EXPECT_EQ(cleanDownloadName(std::string(200, 'a')).size(), 120u);
}

TEST(DownloadNames, TakenNamesGetANumber) {
  std::set<std::string> taken{"/d/a.txt", "/d/a (2).txt", "/d/.x"};
  auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
  EXPECT_EQ(uniqueDownloadPath("/d", "b.txt", exists), "/d/b.txt");
  EXPECT_EQ(uniqueDownloadPath("/d/", "a.txt", exists), "/d/a (3).txt");
  taken.insert("/d/README");
  EXPECT_EQ(uniqueDownloadPath("/d", "README", exists), "/d/README (2)");
}

TEST(DownloadNames, TheFolderOfASavedFileNamesTheHomeAsATilde) {
  struct Case {
    const char* folder;
    const char* home;
    const char* shown;
  };
  for (const auto& c : {
           Case{"/home/ann/Downloads", "/home/ann", "~/Downloads"},
           Case{"/home/ann/Downloads", "/home/ann/", "~/Downloads"},
           Case{"/home/ann", "/home/ann", "~"},
           Case{"/home/anna/Downloads", "/home/ann", "/home/anna/Downloads"},
           Case{"/srv/下载", "/home/ann", "/srv/下载"},
           Case{"/tmp/x", "/", "/tmp/x"},
           Case{"/tmp/x", "", "/tmp/x"},
       }) {
    EXPECT_EQ(displayFolder(c.folder, c.home), c.shown) << c.folder << " in " << c.home;
  }
}

TEST(DownloadNames, TheEventsOfAFinishedDownloadCarryItsAddressNameAndFolderOrError) {
  EXPECT_EQ(savedDownloadEvent("blob:tovimar://app/1", "/home/ann/Downloads/tovimar (2).ics", "/home/ann"),
            (Json{{"url", "blob:tovimar://app/1"}, {"name", "tovimar (2).ics"}, {"folder", "~/Downloads"}}));
  EXPECT_EQ(savedDownloadEvent("blob:x", "/a.txt", "/home/ann")["folder"], "/");
  EXPECT_EQ(failedDownloadEvent("blob:x", "a.txt", "No space left on device"),
            (Json{{"url", "blob:x"}, {"name", "a.txt"}, {"error", "No space left on device"}}));
}

}  // namespace
}  // namespace tovimar::platform
