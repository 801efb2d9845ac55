/*
 * Decides whether an address belongs to this build's release hosts and opens it in the default
 * browser if it does. The raw text is screened first, then parseHttps splits and normalises it,
 * and the resulting host and path are compared with the allow-list. The address handed on is
 * rebuilt from those parts, not copied from the caller's text, so what was checked is also what is
 * opened. The opener runs on the blocking pool while open_trusted_release_url waits for its
 * answer.
 */
#include "release_urls.h"

#include <future>

#include "platform/browser.h"
#include "release_hosts.h"
#include "update_unicode.h"

namespace tovimar {

using platform::Json;

// at() and get() throw on a missing entry or a wrong type, so a malformed list ends in an
// exception, not in a shorter list. Hosts and the releases path are stored as written and later
// compared with lower-cased text, so they must already be lower case.
TrustedReleaseHosts parseTrustedReleaseHosts(const Json& config) {
  const Json& list = config.at("trustedReleaseHosts");
  TrustedReleaseHosts hosts;
  for (const auto& h : list.at("assetHosts")) hosts.assetHosts.push_back(h.get<std::string>());
  hosts.codeHost = list.at("codeHost").get<std::string>();
  hosts.releasesPath = list.at("releasesPath").get<std::string>();
  return hosts;
}

const TrustedReleaseHosts& trustedReleaseHosts() {
  // Parsed on first use; the language makes concurrent first callers wait for that one
  // initialisation.
  static const TrustedReleaseHosts hosts = parseTrustedReleaseHosts(Json::parse(config::kReleaseHostsJson));
  return hosts;
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) { return a.size() == b.size() && lowered(a) == lowered(b); }

// Percent-encodes the bytes the URL standard encodes in a path or in a special scheme's query.
std::string encode(std::string_view s, std::string_view set) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    // The byte has to be unsigned: 0xC3 in a signed char would be negative, miss this test and
    // give a negative index into hex. The UTF-8 bytes C3 A9 become %C3%A9. A '%' is in neither set
    // passed here, so existing escapes are not encoded twice.
    if (c >= 0x7F || set.find(ch) != std::string_view::npos) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

bool singleDot(std::string_view s) { return s == "." || equalsIgnoreCase(s, "%2e"); }
bool doubleDot(std::string_view s) {
  return s == ".." || equalsIgnoreCase(s, ".%2e") || equalsIgnoreCase(s, "%2e.") || equalsIgnoreCase(s, "%2e%2e");
}

// The path as the URL standard normalises it: dot segments (plain or percent-encoded) resolved.
std::string normalisePath(std::string_view path) {
  // Covers a host with nothing after it or followed directly by '?'. Any other path begins with
  // the slash that start skips.
  if (path.empty()) return "/";
  std::vector<std::string> segments;
  std::size_t start = 1;  // the path begins with "/"
  while (true) {
    std::size_t slash = path.find('/', start);
    bool last = slash == std::string_view::npos;
    std::string_view segment = path.substr(start, last ? std::string_view::npos : slash - start);
    // Drops the previous segment, or nothing at the root. As the last segment it leaves an empty
    // one behind to keep the trailing slash: "/a/b/.." gives "/a/" and "/a/b/../c" gives "/a/c".
    if (doubleDot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (singleDot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(encode(segment, "\"<>`{}"));
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  return out.empty() ? "/" : out;
}

struct ParsedUrl {
  std::string host;  // lower case
  std::string path;
  std::optional<std::string> query;
};

// The https addresses this check accepts, parsed as the URL standard parses them. Forms the
// standard also accepts but no release page needs (user info, any port but the default one,
// percent-encoded or non-ASCII hosts, missing slashes after the scheme) fail here.
std::optional<ParsedUrl> parseHttps(std::string_view text) {
  constexpr std::string_view kScheme = "https://";
  if (text.size() < kScheme.size() || !equalsIgnoreCase(text.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  std::string_view rest = text.substr(kScheme.size());
  if (rest.find('#') != std::string_view::npos) return std::nullopt;  // a fragment, even an empty one
  std::size_t end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    // The default port is accepted and left out of the rebuilt address; a colon with nothing after
    // it fails too.
    if (authority.substr(colon + 1) != "443") return std::nullopt;
    host = authority.substr(0, colon);
  }
  if (host.empty()) return std::nullopt;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
      return std::nullopt;
  ParsedUrl url;
  url.host = lowered(host);
  // rest is empty or starts with '/' or '?', so the first '?' ends the path. A bare '?' yields a
  // query that is present but empty, which still counts as a query for the code host.
  std::size_t q = rest.find('?');
  url.path = normalisePath(rest.substr(0, q));
  if (q != std::string_view::npos) url.query = encode(rest.substr(q + 1), "\"<>'");
  return url;
}

// Refuses malformed UTF-8, white space, control characters and backslashes anywhere in the text.
// Browsers remove tabs and line breaks and read a backslash as a slash in such addresses, so they
// could otherwise see a different address than parseHttps does.
bool rawTextAcceptable(std::string_view text) {
  auto cps = decodeUtf8(text);
  if (!cps) return false;
  for (char32_t c : *cps)
    if (isUnicodeWhiteSpace(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == '\\') return false;
  return true;
}

}  // namespace

std::optional<std::string> is_trusted_release_url(std::string_view text, const TrustedReleaseHosts& hosts) {
  if (!rawTextAcceptable(text)) return std::nullopt;
  auto url = parseHttps(text);
  if (!url) return std::nullopt;
  // Lower-cased for comparison only; the returned address keeps the path's own case.
  const std::string path = lowered(url->path);
  const bool codeHost = url->host == hosts.codeHost;
  if (codeHost && url->query) return std::nullopt;
  // normalisePath leaves an encoded slash or backslash inside its segment, but a server may decode
  // it into a separator and see another path.
  if (path.find("%2f") != std::string::npos || path.find("%5c") != std::string::npos) return std::nullopt;
  bool asset = false;
  for (const auto& h : hosts.assetHosts) asset = asset || url->host == h;
  // The added slash makes the prefix end at a segment: for a releases path of "/a/b", "/a/b/c"
  // matches and "/a/bc" does not.
  bool releases = codeHost && (path == hosts.releasesPath || path.starts_with(hosts.releasesPath + "/"));
  if (!asset && !releases) return std::nullopt;
  return "https://" + url->host + url->path + (url->query ? "?" + *url->query : "");
}

platform::Status open_release_in_browser(const std::string& url) {
  auto code = platform::openInDefaultBrowser(url);
  // A code is present only on failure; an empty optional means success.
  if (code) return platform::err("Could not open the release in the system browser (" + std::to_string(*code) + ")");
  return {};
}

platform::Result<Json> open_trusted_release_url(platform::App& app, const std::string& url, const BrowserOpener& opener) {
  auto trusted = is_trusted_release_url(url);
  if (!trusted) return platform::err("Untrusted release URL");
  // Shared with the task, so the promise stays alive until set_value has finished, even if the
  // waiting caller has already woken and returned.
  auto done = std::make_shared<std::promise<platform::Status>>();
  auto answer = done->get_future();
  app.spawnBlocking([done, opener, address = *trusted]() {
    try {
      done->set_value(opener(address));
    } catch (const std::exception& e) {
      // Turns an exception from the opener into an error status for the waiting caller.
      done->set_value(platform::err(e.what()));
    }
  });
  auto status = answer.get();
  if (!status) return platform::err(status.error());
  return Json(nullptr);
}

}  // namespace tovimar
