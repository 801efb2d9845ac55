/*
 * Checks the asset table against a small fixture tree on disk. Expected bytes are read straight
 * from the fixture folders and expected hashes come from the openssl program, so neither depends
 * on the code under test. The tests share nothing but the two constant folder paths and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "asset_table.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace tovimar;

namespace {
const fs::path kDist = fs::path(FIXTURE_DIR) / "dist";
const fs::path kScripts = fs::path(FIXTURE_DIR) / "scripts";
}  // namespace

TEST(AssetTableFixture, EveryFileIsFoundByItsPathAndRoundTrips) {
  std::size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(kDist)) {
    if (!item.is_regular_file()) continue;
    ++files;
    const std::string path = "/" + fs::relative(item.path(), kDist).generic_string();
    const assets::Asset* asset = assets::find(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->path, path);
    std::string bytes;
    ASSERT_TRUE(assets::decompress(*asset, bytes)) << path;
    EXPECT_EQ(bytes, test::readFile(item.path())) << path;
  }
  // Finding every file proves only one direction. Equal counts also rule out a table entry that
  // has no file behind it.
  EXPECT_EQ(assets::all().size(), files);
}

TEST(AssetTableFixture, UnknownPathsAreNotFound) {
  // Near misses of real paths: lookup is an exact string match, so a missing or doubled slash,
  // another case, a folder name or an unresolved ".." finds nothing.
  for (const char* path : {"", "/", "index.html", "/index", "/INDEX.HTML", "/index.html/", "//index.html",
                           "/assets", "/assets/", "/assets/app.js.map", "/nested/deeper", "/../index.html"}) {
    EXPECT_EQ(assets::find(path), nullptr) << path;
  }
}

TEST(AssetTableFixture, InlineScriptHashesMatchOpenssl) {
  // The exact text between the tags, leading line break and indentation included; the
  // script with a src attribute has none.
  const std::string first = "\n      window.first = 1;\n    ";
  const std::string second = "window.second = \"</div>\";";
  const auto index = assets::pageScriptHashes("/index.html");
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0], test::opensslCspHash(first));
  EXPECT_EQ(index[1], test::opensslCspHash(second));
  EXPECT_EQ(index[2], test::opensslCspHash(""));
  EXPECT_TRUE(assets::pageScriptHashes("/plain.html").empty());
  EXPECT_TRUE(assets::pageScriptHashes("/missing.html").empty());
}

TEST(AssetTableFixture, InjectedScriptsAreEmbeddedVerbatimAndHashed) {
  const auto scripts = assets::injectedScripts();
  const auto hashes = assets::globalScriptHashes();
  ASSERT_EQ(scripts.size(), 2u);  // *.txt beside them is not a script
  ASSERT_EQ(hashes.size(), scripts.size());
  EXPECT_EQ(scripts[0].name, "a-first.js");
  EXPECT_EQ(scripts[1].name, "b-second.js");
  // The two lists are parallel: hash i covers the source of script i, so a difference in order
  // would fail here.
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const std::string source = test::readFile(kScripts / std::string(scripts[i].name));
    EXPECT_EQ(scripts[i].source, source);
    EXPECT_EQ(hashes[i], test::opensslCspHash(source));
  }
}

TEST(AssetTableFixture, CorruptDataIsRefused) {
  const assets::Asset* asset = assets::find("/assets/app.js");
  ASSERT_NE(asset, nullptr);
  std::string bytes;
  assets::Asset truncated = *asset;
  // Only the copy is changed, never the table's own entry. Half the stored bytes cannot give the
  // whole file, and the refusal must leave the output empty.
  truncated.size = asset->size / 2;
  EXPECT_FALSE(assets::decompress(truncated, bytes));
  EXPECT_TRUE(bytes.empty());
  assets::Asset wrongSize = *asset;
  // Here the stored bytes are intact and only the promised length is one too high, so the length
  // has to be checked as well.
  wrongSize.rawSize = asset->rawSize + 1;
  EXPECT_FALSE(assets::decompress(wrongSize, bytes));
}
