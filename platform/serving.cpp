/*
 * Turns a requested path into a complete response from the embedded files. serveEmbedded() tries
 * up to three spellings of the path, and the one that is found sets the content type and the
 * script hashes. Anything but HTML is returned at that point; for HTML the policy is extended by
 * appendToDirective(), first with script hashes and then, if the page holds the placeholder, with
 * a nonce that is also written into the body. Nothing is kept between requests.
 */
#include "serving.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

namespace tovimar::platform {

std::string contentTypeFor(std::string_view path) {
  // The array size is written by hand, so raise it when adding an entry. Extensions are compared
  // after lower-casing, so the ones listed here must be lower case.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".map", "application/json"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, type] : kTypes)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

// Cuts the policy at each "; " and compares the first word of each piece with the directive, case
// included. With "script-src 'self'; style-src 'self'", directive style-src and source X, the
// first piece is copied and the second becomes "style-src 'self' X". A separator without the space
// would leave two directives in one piece, and the second would not be found.
std::string appendToDirective(std::string_view policy, std::string_view directive,
                              std::span<const std::string> sources) {
  std::string out;
  bool found = false;
  std::size_t start = 0;
  while (start <= policy.size()) {
    auto end = policy.find("; ", start);
    std::string_view piece = policy.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string part(piece);
    auto name = piece.substr(0, piece.find(' '));
    if (name == directive) {
      found = true;
      for (const auto& s : sources) part += " " + s;
    }
    if (!out.empty()) out += "; ";
    out += part;
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  // A missing directive throws even when there are no sources to add, so a policy for HTML pages
  // must name script-src.
  if (!found) throw std::invalid_argument("policy has no directive " + std::string(directive));
  return out;
}

std::string randomNonce() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random source");
  // 16 bytes encode to 24 characters plus the terminating zero that EVP_EncodeBlock writes, 25 in
  // all; the returned length leaves the zero out.
  unsigned char out[32];
  int n = EVP_EncodeBlock(out, bytes, sizeof bytes);
  return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
}

namespace {
bool isHtml(std::string_view path) {
  return path.size() >= 5 && path.substr(path.size() - 5) == ".html";
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  // The search resumes behind the inserted text, so a replacement containing the searched text is
  // not replaced again without end.
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}
}  // namespace

ServeResponse serveEmbedded(const EmbeddedFiles& files, const ServePolicy& policy,
                            std::string_view requested) {
  // The fallbacks start from the request, not from this "/". "/about" tries "/about",
  // "/about.html" and "/about/index.html"; an empty request tries "/", ".html" and "/index.html".
  std::string path(requested.empty() ? "/" : requested);
  std::optional<std::string> body = files.read(path);
  if (!body) {
    path = std::string(requested) + ".html";
    body = files.read(path);
  }
  if (!body) {
    std::string base(requested);
    if (!base.empty() && base.back() == '/') base.pop_back();
    path = base + "/index.html";
    body = files.read(path);
  }
  if (!body) return ServeResponse{404, "text/plain; charset=utf-8", "Not Found", std::nullopt};

  // From here path is the spelling that was found, so "/about" served from "/about.html" gets the
  // HTML type and that page's hashes.
  ServeResponse response{200, contentTypeFor(path), std::move(*body), std::nullopt};
  if (!isHtml(path)) return response;

  std::vector<std::string> scripts = files.globalScriptHashes;
  if (files.pageScriptHashes)
    for (auto& h : files.pageScriptHashes(path)) scripts.push_back(std::move(h));
  std::string csp = appendToDirective(policy.contentSecurityPolicy, "script-src", scripts);
  if (!policy.styleNoncePlaceholder.empty() &&
      response.body.find(policy.styleNoncePlaceholder) != std::string::npos) {
    // One nonce goes into both the body and the policy; if they differed, the browser would refuse
    // the page's styles.
    std::string nonce = policy.newNonce ? policy.newNonce() : randomNonce();
    replaceAll(response.body, policy.styleNoncePlaceholder, nonce);
    const std::string source[] = {"'nonce-" + nonce + "'"};
    csp = appendToDirective(csp, "style-src", source);
  }
  response.contentSecurityPolicy = std::move(csp);
  return response;
}

}  // namespace tovimar::platform
