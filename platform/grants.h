// Per-window grants of the shell's built-in operations, and the HTTP address scopes that bound
// the HTTP client's requests. Windows are plain labels; only pages of the application's own
// origin ("local") are covered.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tovimar::platform {

struct GrantEntry {
  std::string window;  // exact label
  bool localOnly = true;
  std::optional<int> scope;  // HTTP client operations only
};

// An allowed or denied address pattern: scheme ("https", "http"), host ("*" for any),
// port (nullopt: any), path prefix ("/" for any path).
struct UrlPattern {
  std::string scheme;
  std::string host = "*";
  std::optional<int> port;
  std::string pathPrefix = "/";
  bool matches(std::string_view url) const;
};

struct HttpUrlScope {
  std::vector<UrlPattern> allow;
  std::vector<UrlPattern> deny;
};

struct GrantTable {
  std::map<std::string, std::vector<GrantEntry>, std::less<>> grants;
  std::map<int, HttpUrlScope> scopes;

  // Refuses with "Command <op> not allowed by ACL" unless a grant for the window covers it.
  Status check(std::string_view operation, std::string_view window, bool local) const;
  // The same check, then the address against the scopes of the matching grants.
  Status checkHttp(std::string_view operation, std::string_view window, bool local,
                   std::string_view url) const;
  std::size_t countFor(std::string_view window) const;
};

// Parsed pieces of an absolute http(s) address; nullopt when it is not one.
struct ParsedUrl {
  std::string scheme, host;
  int port = 0;
  std::string path;
};
std::optional<ParsedUrl> parseHttpUrl(std::string_view url);

}  // namespace tovimar::platform
