/*
 * Decides whether a window may call an operation and, for http operations, whether it may reach a
 * given URL. check() looks only at the grants; checkHttp() also follows each grant's scope number
 * to URL patterns, which are matched against the address as libcurl parses it. Whatever is not
 * granted is refused.
 */
#include "grants.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace tovimar::platform {

namespace {
std::string lower(std::string s) {
  // The unsigned parameter keeps tolower() within its defined range for bytes above 0x7F.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
// Nothing is returned when the part is absent. libcurl allocates the text, so it is copied and
// then released with curl_free().
std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(u, which, &out, flags) != CURLUE_OK || !out) return std::nullopt;
  std::string value(out);
  curl_free(out);
  return value;
}
}  // namespace

std::optional<ParsedUrl> parseHttpUrl(std::string_view url) {
  std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
  if (!u) return std::nullopt;
  std::string text(url);
  // Only absolute addresses with an explicit scheme; no guessing.
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto scheme = part(u.get(), CURLUPART_SCHEME);
  auto host = part(u.get(), CURLUPART_HOST);
  // The flag fills in the scheme's default port, 443 for https or 80 for http, so a pattern with a
  // port also works on addresses that leave it out.
  auto port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto path = part(u.get(), CURLUPART_PATH);
  if (!scheme || !host || !port || !path) return std::nullopt;
  ParsedUrl parsed{lower(*scheme), lower(*host), 0, *path};
  if (parsed.scheme != "http" && parsed.scheme != "https") return std::nullopt;
  if (part(u.get(), CURLUPART_USER)) return std::nullopt;  // no credentials in addresses
  try {
    parsed.port = std::stoi(*port);
  } catch (...) {
    return std::nullopt;
  }
  return parsed;
}

// Scheme and host arrive in lower case and are compared exactly, so a pattern must be written in
// lower case. The path test is a plain text prefix: "/api" also admits "/apix".
bool UrlPattern::matches(std::string_view url) const {
  auto parsed = parseHttpUrl(url);
  if (!parsed) return false;
  if (parsed->scheme != scheme) return false;
  if (host != "*" && parsed->host != host) return false;
  if (port && parsed->port != *port) return false;
  return parsed->path.compare(0, pathPrefix.size(), pathPrefix) == 0;
}

namespace {
std::string notAllowed(std::string_view operation) {
  return "Command " + std::string(operation) + " not allowed by ACL";
}
}  // namespace

// An unknown operation and one granted only to other windows give the same message. An entry
// marked localOnly counts only when local is true.
Status GrantTable::check(std::string_view operation, std::string_view window, bool local) const {
  auto it = grants.find(operation);
  if (it == grants.end()) return err(notAllowed(operation));
  for (const auto& entry : it->second)
    if (entry.window == window && (local || !entry.localOnly)) return {};
  return err(notAllowed(operation));
}

Status GrantTable::checkHttp(std::string_view operation, std::string_view window, bool local,
                             std::string_view url) const {
  auto it = grants.find(operation);
  if (it == grants.end()) return err(notAllowed(operation));
  // The flags gather over all matching entries, so several scopes add up and one deny match
  // outweighs any allow, whatever the order. An entry without a scope, or with a number not in the
  // table, grants the operation but admits no URL.
  bool granted = false, allowed = false, denied = false;
  for (const auto& entry : it->second) {
    if (entry.window != window || (!local && entry.localOnly)) continue;
    granted = true;
    if (!entry.scope) continue;
    auto scope = scopes.find(*entry.scope);
    if (scope == scopes.end()) continue;
    for (const auto& p : scope->second.allow) allowed = allowed || p.matches(url);
    for (const auto& p : scope->second.deny) denied = denied || p.matches(url);
  }
  if (!granted) return err(notAllowed(operation));
  if (!allowed || denied)
    return err("url not allowed on the configured scope: " + std::string(url));
  return {};
}

std::size_t GrantTable::countFor(std::string_view window) const {
  std::size_t n = 0;
  // any_of adds 0 or 1 per operation, so a window listed twice under one operation is counted
  // once.
  for (const auto& [op, entries] : grants)
    n += std::any_of(entries.begin(), entries.end(),
                     [&](const GrantEntry& e) { return e.window == window; });
  return n;
}

}  // namespace tovimar::platform
