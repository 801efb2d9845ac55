/*
 * Checks which release addresses are accepted, that the accepted form is the parsed one, and what
 * happens on the way to the system browser. The host names come from the build's configuration, so
 * the tests compose their addresses from trustedReleaseHosts() and do not spell the hosts out. The
 * opener is passed in as a function, which lets a test record or fail the opening, while the last
 * test runs the real one on a desktop with no applications.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_context.h"
#include "commands.h"
#include "fakes.h"
#include "release_urls.h"
#include "update_fixtures.h"

namespace tovimar::test {
namespace {

using platform::Json;

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char can hold.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string fill(std::string text) {
  const auto& hosts = trustedReleaseHosts();
  const std::pair<std::string, std::string> values[] = {
      {"{code}", hosts.codeHost},          {"{CODE}", upper(hosts.codeHost)},
      {"{asset0}", hosts.assetHosts.at(0)}, {"{asset1}", hosts.assetHosts.at(1)},
      {"{releases}", hosts.releasesPath},  {"{RELEASES}", upper(hosts.releasesPath)},
  };
  // Each key is searched again from the start until none is left, so a value must never contain
  // its own key or the loop would not end.
  for (const auto& [key, value] : values)
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

TEST(TrustedReleaseUrl, TheSharedTableOfAddresses) {
  Json table = Json::parse(readFile(std::string(TOVIMAR_SOURCE_DIR) + "/tests/cases/trusted-release-urls.json"));
  // An empty table would let the loop below pass without checking a single address.
  ASSERT_GT(table["cases"].size(), 0u);
  for (const auto& c : table["cases"]) {
    std::string url = fill(c["url"].get<std::string>());
    auto got = is_trusted_release_url(url);
    if (c["trusted"].get<bool>()) {
      ASSERT_TRUE(got) << url;
      EXPECT_EQ(*got, fill(c["href"].get<std::string>())) << url;
    } else {
      EXPECT_FALSE(got) << url << " gave " << got.value_or("");
    }
  }
}

TEST(TrustedReleaseUrl, TheAllowListIsTheBuildsFile) {
  Json config = Json::parse(readFile(std::string(TOVIMAR_SOURCE_DIR) + "/config/release-hosts.json"));
  auto fromFile = parseTrustedReleaseHosts(config);
  EXPECT_EQ(trustedReleaseHosts().assetHosts, fromFile.assetHosts);
  EXPECT_EQ(trustedReleaseHosts().codeHost, fromFile.codeHost);
  EXPECT_EQ(trustedReleaseHosts().releasesPath, fromFile.releasesPath);
  // Exactly two hosts are expected, matching the {asset0} and {asset1} placeholders that fill()
  // resolves.
  ASSERT_EQ(fromFile.assetHosts.size(), 2u);
  // The pages' policy admits the same hosts.
  std::string policy = config::contentSecurityPolicy();
  // Cuts out the connect-src directive up to its semicolon, so a host listed under another
  // directive does not count. The spaces in the searches below make each host match as a whole
  // source.
  std::string connect = policy.substr(policy.find("connect-src"));
  connect = connect.substr(0, connect.find(';'));
  for (const auto& host : fromFile.assetHosts) EXPECT_NE(connect.find(" https://" + host + " "), std::string::npos) << host;
  EXPECT_NE(connect.find(" https://" + fromFile.codeHost + " "), std::string::npos);
}

TEST(OpenTrustedReleaseUrl, OpensOnlyTrustedAddressesInTheirParsedForm) {
  FakeApp app;
  std::vector<std::string> opened;
  BrowserOpener record = [&](const std::string& url) -> platform::Status {
    opened.push_back(url);
    return {};
  };
  const auto& hosts = trustedReleaseHosts();
  // Three spellings that parsing removes: the upper-case host, the default port 443 and the "."
  // segment. The opener must receive the lower-case host, no port and "/tag/v0.3.0".
  std::string page = "https://" + upper(hosts.codeHost) + ":443" + hosts.releasesPath + "/tag/./v0.3.0";
  auto ok = open_trusted_release_url(app, page, record);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->is_null());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://" + hosts.codeHost + hosts.releasesPath + "/tag/v0.3.0");

  for (std::string bad : {std::string("https://evil.example/x"), "https://" + hosts.codeHost + "/other",
                          "http://" + hosts.assetHosts[0] + "/x"}) {
    auto refused = open_trusted_release_url(app, bad, record);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), "Untrusted release URL");
  }
  EXPECT_EQ(opened.size(), 1u) << "nothing untrusted reaches the browser";

  // An error from the opener is passed on word for word.
  auto failing = open_trusted_release_url(app, page, [](const std::string&) -> platform::Status {
    return platform::err("Could not open the release in the system browser (15)");
  });
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error(), "Could not open the release in the system browser (15)");

  // Through the dispatcher, with the argument read first.
  auto missing = run_command(app, "open_trusted_release_url", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().rfind("invalid args `url` for command `open_trusted_release_url`", 0), 0u);
  auto untrusted = run_command(app, "open_trusted_release_url", Json{{"url", "https://evil.example/"}});
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error(), "Untrusted release URL");
}

TEST(OpenReleaseInBrowser, NoHandlerGivesTheSystemsCode) {
  // A desktop without any application: GIO finds no handler for https.
  TempDir empty;
  ::setenv("XDG_DATA_HOME", empty.path().c_str(), 1);
  ::setenv("XDG_DATA_DIRS", empty.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", empty.path().c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", empty.path().c_str(), 1);
  // The host is a trusted one, but this call goes straight to the opener, past the address check.
  auto s = open_release_in_browser("https://" + trustedReleaseHosts().assetHosts[0] + "/x");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().rfind("Could not open the release in the system browser (", 0), 0u) << s.error();
  EXPECT_EQ(s.error().back(), ')');
}

}  // namespace
}  // namespace tovimar::test
