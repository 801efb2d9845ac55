// Serving the embedded front-end files under the application origin: exact-path lookup with
// the ".html" and "/index.html" fallbacks, content type by extension, and for HTML pages the
// content security policy with the script hashes and a fresh style nonce.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovimar::platform {

struct EmbeddedFiles {
  // The decompressed bytes of the file at an exact path, or nothing.
  std::function<std::optional<std::string>(std::string_view path)> read;
  std::vector<std::string> globalScriptHashes;
  std::function<std::vector<std::string>(std::string_view page)> pageScriptHashes;
};

struct ServeResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::optional<std::string> contentSecurityPolicy;
};

struct ServePolicy {
  std::string contentSecurityPolicy;  // "directive sources; directive sources; ..."
  std::string styleNoncePlaceholder;
  std::function<std::string()> newNonce;
};

std::string contentTypeFor(std::string_view path);

// Appends sources to one directive of a policy (the directive must exist).
std::string appendToDirective(std::string_view policy, std::string_view directive,
                              std::span<const std::string> sources);

ServeResponse serveEmbedded(const EmbeddedFiles& files, const ServePolicy& policy,
                            std::string_view path);

// A random nonce, Base64 of 16 random bytes.
std::string randomNonce();

}  // namespace tovimar::platform
