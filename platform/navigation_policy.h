// Where a window's web view may go at the top level: its own page, and for the main window the
// configured planner server during a single sign-on that its own page started.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovimar::platform {

enum class NavigationDecision {
  Allow,
  Refuse,
  // Refuse, and load the window's own page again: the view is stuck on a page it may not leave.
  ReturnHome,
  // Refuse, and load the target (the own page) afresh: a server page's redirect back to the
  // program's scheme is not followed by the web engine itself.
  LoadTarget,
  // Refuse to show the target and save it through the download handling instead: an object
  // address (blob:) of the program's own pages, which they offer as a file to save.
  Download,
};

// The parts of an absolute address the policy compares; nullopt for anything it cannot read.
struct ParsedAddress {
  std::string scheme;  // lower case
  std::string host;    // lower case
  int port = -1;       // the scheme's default port when none is written (-1 when it has none)
  bool userinfo = false;
  std::string path;
};

std::optional<ParsedAddress> parseAddress(std::string_view uri);

// The path under which the planner server starts a single sign-on.
inline constexpr std::string_view kSignOnPath = "/api/v1/auth/oidc/login";

class NavigationPolicy {
 public:
  // `scheme` is the program's own scheme (its pages live at scheme://app/), `page` the window's
  // own page ("desktop.html"); `signOn` lets the window leave for a sign-on.
  NavigationPolicy(std::string scheme, std::string page, bool signOn);

  // The decision for a top-level navigation from `current` (the view's address now, empty before
  // the first load) to `target`. A sign-on starts when the own page navigates to a server's
  // sign-on path; while it runs, that server's origin is allowed; the own page ends it.
  NavigationDecision decide(std::string_view current, std::string_view target);

  bool signOnInProgress() const { return signOnOrigin_.has_value(); }
  std::string homeUri() const { return scheme_ + "://app/" + page_; }

 private:
  bool isOwnPage(const std::optional<ParsedAddress>& address) const;
  bool isOwnObject(const std::optional<ParsedAddress>& address) const;
  std::string scheme_;
  std::string page_;
  bool signOn_;
  std::optional<std::string> signOnOrigin_;
};

}  // namespace tovimar::platform
