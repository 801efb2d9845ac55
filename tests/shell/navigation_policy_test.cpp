#include <gtest/gtest.h>

#include "platform/navigation_policy.h"

using tovimar::platform::NavigationDecision;
using tovimar::platform::NavigationPolicy;
using tovimar::platform::parseAddress;

namespace {

constexpr const char* kHome = "tovimar://app/desktop.html";
constexpr const char* kServer = "http://127.0.0.1:1420";

struct Step {
  const char* current;
  const char* target;
  NavigationDecision expected;
};

void walk(NavigationPolicy& policy, std::initializer_list<Step> steps) {
  int i = 0;
  for (const auto& s : steps) {
    EXPECT_EQ(policy.decide(s.current, s.target), s.expected) << "step " << i << ": " << s.current << " -> " << s.target;
    ++i;
  }
}

}  // namespace

TEST(NavigationPolicy, TheOwnPageLoadsAndReloadsWithAnyQueryButNoOtherPage) {
  NavigationPolicy policy("tovimar", "desktop.html", true);
  walk(policy, {
                   {"", kHome, NavigationDecision::Allow},
                   {kHome, "tovimar://app/desktop.html?invite=ABC#/tasks", NavigationDecision::Allow},
                   {kHome, "TOVIMAR://APP/desktop.html", NavigationDecision::Allow},
                   {kHome, "tovimar://app/widget.html", NavigationDecision::Refuse},
                   {kHome, "tovimar://other/desktop.html", NavigationDecision::Refuse},
                   {kHome, "tovimar://x@app/desktop.html", NavigationDecision::Refuse},
               });
}

TEST(NavigationPolicy, RefusesForeignAndLocalSchemesFromTheOwnPage) {
  NavigationPolicy policy("tovimar", "desktop.html", true);
  for (const char* target : {"https://evil.example/", "http://127.0.0.1:1420/", "blob:https://evil.example/1234",
                             "blob:tovimar://other/1234", "blob:tovimar://x@app/1234", "blob:null/1234",
                             "data:text/html,<p>x</p>", "file:///etc/passwd", "about:blank", "javascript:alert(1)",
                             "http://127.0.0.1:1420/api/v1/auth/oidc/login/../../x", "", "not an address"})
    EXPECT_EQ(policy.decide(kHome, target), NavigationDecision::Refuse) << target;
  EXPECT_FALSE(policy.signOnInProgress());
}

TEST(NavigationPolicy, ASignOnMayStayOnTheServerAndMustComeBack) {
  NavigationPolicy policy("tovimar", "desktop.html", true);
  std::string login = std::string(kServer) + "/api/v1/auth/oidc/login?invite=X";
  std::string idp = std::string(kServer) + "/__idp__/authorize?state=1";
  walk(policy, {
                   {kHome, login.c_str(), NavigationDecision::Allow},
                   {login.c_str(), idp.c_str(), NavigationDecision::Allow},
                   // The same origin written with its default form and any case is the same origin.
                   {idp.c_str(), "HTTP://127.0.0.1:1420/__idp__/authorize", NavigationDecision::Allow},
                   // Back home from the server: the shell loads the page itself.
                   {idp.c_str(), "tovimar://app/desktop.html?oidc_code=abc", NavigationDecision::LoadTarget},
               });
  EXPECT_FALSE(policy.signOnInProgress());
  // Back home, the server is foreign again.
  EXPECT_EQ(policy.decide(kHome, idp), NavigationDecision::Refuse);
}

TEST(NavigationPolicy, LeavingTheServerDuringASignOnReturnsHome) {
  NavigationPolicy policy("tovimar", "desktop.html", true);
  std::string login = std::string(kServer) + "/api/v1/auth/oidc/login";
  for (const char* elsewhere : {"https://idp.example/authorize", "http://127.0.0.1:1421/", "https://127.0.0.1:1420/",
                                "data:text/html,x", "file:///tmp/x", "http://user@127.0.0.1:1420/x",
                                "tovimar://app/widget.html"}) {
    ASSERT_EQ(policy.decide(kHome, login), NavigationDecision::Allow);
    EXPECT_EQ(policy.decide(login, elsewhere), NavigationDecision::ReturnHome) << elsewhere;
    EXPECT_FALSE(policy.signOnInProgress()) << elsewhere;
  }
}

TEST(NavigationPolicy, OnlyTheOwnPageStartsASignOnAndOnlyOnTheSignOnPath) {
  NavigationPolicy policy("tovimar", "desktop.html", true);
  EXPECT_EQ(policy.decide(kHome, "http://127.0.0.1:1420/api/v1/auth/oidc/logins"), NavigationDecision::Refuse);
  EXPECT_EQ(policy.decide(kHome, "http://u:p@127.0.0.1:1420/api/v1/auth/oidc/login"), NavigationDecision::Refuse);
  EXPECT_EQ(policy.decide(kHome, "ftp://127.0.0.1/api/v1/auth/oidc/login"), NavigationDecision::Refuse);
  // A foreign page the view somehow shows cannot start one: it is sent home.
  EXPECT_EQ(policy.decide("https://evil.example/", "https://evil.example/api/v1/auth/oidc/login"),
            NavigationDecision::ReturnHome);
  NavigationPolicy widget("tovimar", "widget.html", false);
  EXPECT_EQ(widget.decide("tovimar://app/widget.html", "http://127.0.0.1:1420/api/v1/auth/oidc/login"),
            NavigationDecision::Refuse);
}

TEST(NavigationPolicy, AddressParsing) {
  auto a = parseAddress("HTTPS://Planner.Example:8443/api?x#y");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scheme, "https");
  EXPECT_EQ(a->host, "planner.example");
  EXPECT_EQ(a->port, 8443);
  EXPECT_EQ(a->path, "/api");
  EXPECT_EQ(parseAddress("http://[::1]:1420/x")->host, "[::1]");
  EXPECT_EQ(parseAddress("http://h")->port, 80);
  EXPECT_EQ(parseAddress("http://h")->path, "/");
  EXPECT_TRUE(parseAddress("http://a@b/")->userinfo);
  EXPECT_FALSE(parseAddress("http://h:99999/"));
  EXPECT_FALSE(parseAddress("http://h:8o/"));
  EXPECT_FALSE(parseAddress("no scheme"));
}

TEST(NavigationPolicy, TheOwnPagesObjectAddressesAreSavedNotShown) {
  NavigationPolicy policy("tovimar", "desktop.html", true);
  walk(policy, {
                   {kHome, "blob:tovimar://app/5d2c1e9a-0f6b-4c4e-9a57-3b8f0c1d2e3f", NavigationDecision::Download},
                   {kHome, "BLOB:TOVIMAR://APP/1234", NavigationDecision::Download},
                   // Only from the own page: elsewhere the view goes home as for any other address.
                   {"http://127.0.0.1:1420/x", "blob:tovimar://app/1234", NavigationDecision::ReturnHome},
               });
}
