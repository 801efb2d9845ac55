/*
 * Splits addresses into comparable parts and decides from them what a top-level navigation may do.
 * decide() parses both the current and the target address, then tests the target in a fixed order:
 * own page, sign-on server, own blob object, and last a refusal or a return home. The one piece of
 * state that changes between calls is signOnOrigin_, set when a sign-on starts and cleared when
 * the own page is targeted or the view is sent home. An address that cannot be parsed matches none
 * of the accepting tests.
 */
#include "navigation_policy.h"

#include <algorithm>
#include <cctype>

namespace tovimar::platform {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

int defaultPort(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return -1;
}

std::string originOf(const ParsedAddress& a) { return a.scheme + "://" + a.host + ":" + std::to_string(a.port); }

bool isWeb(const ParsedAddress& a) { return (a.scheme == "http" || a.scheme == "https") && !a.host.empty(); }

}  // namespace

std::optional<ParsedAddress> parseAddress(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  ParsedAddress out;
  out.scheme = lower(uri.substr(0, colon));
  for (char c : out.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  std::string_view rest = uri.substr(colon + 1);
  if (rest.substr(0, 2) != "//") {
    // No authority (data:, blob:, about:, mailto:): only the path is kept.
    out.path = std::string(rest.substr(0, rest.find_first_of("?#")));
    return out;
  }
  rest.remove_prefix(2);
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  // The last @ ends the user information: in a@b@host the host is "host", not "b@host".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    out.userinfo = true;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // A bracketed IPv6 host contains colons itself, so the port is looked for only after the closing
  // bracket; the brackets stay part of the host.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (auto c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  out.host = lower(host);
  out.port = defaultPort(out.scheme);
  if (!port.empty()) {
    // At most five digits reach std::stoi, so it can neither overflow nor throw; 65536 to 99999
    // are turned down just below. An empty port, as in "host:", keeps the scheme's default.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    int value = std::stoi(std::string(port));
    if (value > 65535) return std::nullopt;
    out.port = value;
  }
  out.path = std::string(rest.substr(0, rest.find_first_of("?#")));
  if (out.path.empty()) out.path = "/";
  return out;
}

NavigationPolicy::NavigationPolicy(std::string scheme, std::string page, bool signOn)
    : scheme_(lower(scheme)), page_(std::move(page)), signOn_(signOn) {}

bool NavigationPolicy::isOwnPage(const std::optional<ParsedAddress>& a) const {
  return a && a->scheme == scheme_ && a->host == "app" && !a->userinfo && a->path == "/" + page_;
}

bool NavigationPolicy::isOwnObject(const std::optional<ParsedAddress>& a) const {
  if (!a || a->scheme != "blob") return false;
  auto inner = parseAddress(a->path);
  return inner && inner->scheme == scheme_ && inner->host == "app" && !inner->userinfo;
}

NavigationDecision NavigationPolicy::decide(std::string_view current, std::string_view target) {
  auto to = parseAddress(target);
  auto from = parseAddress(current);
  bool onOwnPage = current.empty() || isOwnPage(from);
  if (isOwnPage(to)) {
    signOnOrigin_.reset();
    return onOwnPage ? NavigationDecision::Allow : NavigationDecision::LoadTarget;
  }
  if (signOn_ && to && isWeb(*to) && !to->userinfo) {
    if (onOwnPage && to->path == kSignOnPath) {
      signOnOrigin_ = originOf(*to);
      return NavigationDecision::Allow;
    }
    // Away from the own page only the recorded origin counts, whatever the path; a step to another
    // origin falls through to ReturnHome and ends the sign-on.
    if (!onOwnPage && signOnOrigin_ && *signOnOrigin_ == originOf(*to)) return NavigationDecision::Allow;
  }
  if (onOwnPage && isOwnObject(to)) return NavigationDecision::Download;
  if (onOwnPage) return NavigationDecision::Refuse;
  signOnOrigin_.reset();
  return NavigationDecision::ReturnHome;
}

}  // namespace tovimar::platform
