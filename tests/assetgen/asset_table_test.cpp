#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "asset_table.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace tovimar;

// The table linked into the shell holds exactly the front end's build output.
TEST(AssetTable, HoldsEveryBuiltFileUnderItsPath) {
  const fs::path dist(FRONTEND_DIST);
  std::size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    ++files;
    const std::string path = "/" + fs::relative(item.path(), dist).generic_string();
    const assets::Asset* asset = assets::find(path);
    ASSERT_NE(asset, nullptr) << path;
    std::string bytes;
    ASSERT_TRUE(assets::decompress(*asset, bytes)) << path;
    EXPECT_EQ(bytes, test::readFile(item.path())) << path;
  }
  EXPECT_EQ(assets::all().size(), files);
  for (const char* path : {"/desktop.html", "/widget.html", "/reminder.html", "/manifest.webmanifest",
                           "/icons/tovimar-logo.svg", "/icons/tovimar-192.png", "/icons/tovimar-512.png",
                           "/og-demo-en.png", "/og-demo-zh.png"}) {
    EXPECT_NE(assets::find(path), nullptr) << path;
  }
}

// Every module, preload and style sheet a page names is in the table, so pages load offline.
TEST(AssetTable, EveryPageReferenceResolves) {
  for (const char* page : {"/desktop.html", "/widget.html", "/reminder.html"}) {
    const assets::Asset* asset = assets::find(page);
    ASSERT_NE(asset, nullptr) << page;
    std::string html;
    ASSERT_TRUE(assets::decompress(*asset, html));
    // Built pages name their files as src="./…" or href="./…".
    for (std::size_t at = html.find("=\"./"); at != std::string::npos; at = html.find("=\"./", at + 1)) {
      const std::size_t start = at + 4;
      const std::string path = html.substr(start, html.find('"', start) - start);
      EXPECT_NE(assets::find("/" + path), nullptr) << page << " names " << path;
    }
  }
}

TEST(AssetTable, PageHashes) {
  EXPECT_EQ(assets::pageScriptHashes("/desktop.html").size(), 1u);
  EXPECT_TRUE(assets::pageScriptHashes("/widget.html").empty());
  EXPECT_TRUE(assets::pageScriptHashes("/reminder.html").empty());
}
