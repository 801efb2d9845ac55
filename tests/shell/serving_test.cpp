/*
 * Checks how embedded page files are answered: the lookup of a path, the content type, and the
 * content security policy that accompanies HTML. Small in-memory tables replace the embedded
 * files, and a counting generator replaces random nonces, so whole responses can be compared. A
 * served page is looked up first, then its nonce placeholders are filled in and the script hashes
 * and nonce are added to its policy.
 */
#include <gtest/gtest.h>

#include <map>

#include "app_context.h"
#include "platform/serving.h"

namespace tovimar::test {
namespace {

using platform::EmbeddedFiles;
using platform::ServePolicy;

// The reader captures the table by value, so the returned object does not depend on the argument's
// lifetime. One script hash applies to all pages and a second to /desktop.html only, which lets a
// test tell the two sources apart.
EmbeddedFiles files(std::map<std::string, std::string> table) {
  EmbeddedFiles f;
  f.read = [table](std::string_view path) -> std::optional<std::string> {
    auto it = table.find(std::string(path));
    if (it == table.end()) return std::nullopt;
    return it->second;
  };
  f.globalScriptHashes = {"'sha256-global'"};
  f.pageScriptHashes = [](std::string_view page) {
    return page == "/desktop.html" ? std::vector<std::string>{"'sha256-page'"} : std::vector<std::string>{};
  };
  return f;
}

// The counter lives inside the mutable lambda, so successive calls give nonce1, nonce2 and so on,
// and each new policy starts again at nonce1.
ServePolicy policy() {
  int n = 0;
  return ServePolicy{config::contentSecurityPolicy(), config::kStyleNoncePlaceholder,
                     [n]() mutable { return "nonce" + std::to_string(++n); }};
}

TEST(Serving, ThePolicyHasItsThirteenDirectivesInOrder) {
  std::string csp = config::contentSecurityPolicy();
  std::vector<std::string> names;
  // Splits the policy at "; " and keeps the text before the first space, so "font-src 'self'"
  // gives "font-src". The last piece has no separator after it and ends the loop.
  std::size_t start = 0;
  while (true) {
    auto end = csp.find("; ", start);
    auto piece = csp.substr(start, end == std::string::npos ? std::string::npos : end - start);
    names.push_back(piece.substr(0, piece.find(' ')));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "style-src", "font-src", "img-src",
                                             "connect-src", "frame-src", "worker-src", "manifest-src", "object-src",
                                             "base-uri", "frame-ancestors", "form-action"}));
  EXPECT_EQ(csp.find("default-src 'none'"), 0u);
  EXPECT_NE(csp.find("; font-src 'self'; img-src"), std::string::npos) << "fonts come from the program only";
}

TEST(Serving, PagesGetTheirHashesAndAFreshStyleNonce) {
  // The placeholder appears twice, and both places must get the same nonce, since the policy
  // header names just one.
  auto f = files({{"/desktop.html", "<style nonce=\"TOVIMAR_STYLE_NONCE\"></style><b nonce=\"TOVIMAR_STYLE_NONCE\">"},
                  {"/widget.html", "<p>widget</p>"}});
  auto p = policy();
  auto desktop = serveEmbedded(f, p, "/desktop.html");
  EXPECT_EQ(desktop.status, 200);
  EXPECT_EQ(desktop.contentType, "text/html; charset=utf-8");
  EXPECT_EQ(desktop.body, "<style nonce=\"nonce1\"></style><b nonce=\"nonce1\">");
  ASSERT_TRUE(desktop.contentSecurityPolicy);
  // Hashes are appended at the end of script-src, the global one before the page's own.
  EXPECT_NE(desktop.contentSecurityPolicy->find("'self' https://o.alicdn.com https://g.alicdn.com https://at.alicdn.com "
                                                 "'sha256-global' 'sha256-page'; style-src"),
            std::string::npos);
  EXPECT_NE(desktop.contentSecurityPolicy->find("'nonce-nonce1'; font-src"), std::string::npos);
  auto again = serveEmbedded(f, p, "/desktop.html");
  EXPECT_EQ(again.body.find("nonce1"), std::string::npos) << "every response gets a new nonce";

  auto widget = serveEmbedded(f, p, "/widget.html");
  ASSERT_TRUE(widget.contentSecurityPolicy);
  EXPECT_NE(widget.contentSecurityPolicy->find("'sha256-global'; style-src"), std::string::npos);
  // This page contains no placeholder, so its policy must not announce a nonce either.
  EXPECT_EQ(widget.contentSecurityPolicy->find("nonce-"), std::string::npos);
}

TEST(Serving, LooksUpExactPathsWithTheHtmlFallbacks) {
  auto f = files({{"/desktop.html", "d"}, {"/docs/index.html", "i"}, {"/assets/app-1.js", "js"},
                  {"/manifest.webmanifest", "{}"}, {"/icons/a.svg", "<svg/>"}});
  auto p = policy();
  struct Case {
    const char* path;
    int status;
    const char* body;
    const char* type;
    bool policy;
  };
  // A path without an extension falls back to the .html file of that name or to index.html in that
  // folder, with or without a trailing slash. Matching is case-sensitive, so /Desktop.html is not
  // found. The policy comes with HTML pages alone, not with assets or the plain-text 404.
  const std::vector<Case> cases = {
      {"/desktop", 200, "d", "text/html; charset=utf-8", true},
      {"/docs", 200, "i", "text/html; charset=utf-8", true},
      {"/docs/", 200, "i", "text/html; charset=utf-8", true},
      {"/assets/app-1.js", 200, "js", "text/javascript; charset=utf-8", false},
      {"/manifest.webmanifest", 200, "{}", "application/manifest+json", false},
      {"/icons/a.svg", 200, "<svg/>", "image/svg+xml", false},
      {"/Desktop.html", 404, "Not Found", "text/plain; charset=utf-8", false},
      {"/assets/missing.js", 404, "Not Found", "text/plain; charset=utf-8", false},
  };
  for (const auto& c : cases) {
    auto r = serveEmbedded(f, p, c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
    EXPECT_EQ(r.contentType, c.type) << c.path;
    EXPECT_EQ(r.contentSecurityPolicy.has_value(), c.policy) << c.path;
  }
}

}  // namespace
}  // namespace tovimar::test
