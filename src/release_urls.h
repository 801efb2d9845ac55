// Trusted release pages: the build's allow-list of release addresses, the shell's check of an
// address against it, and the command that opens a trusted address in the default browser.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"

namespace tovimar {

struct TrustedReleaseHosts {
  std::vector<std::string> assetHosts;  // any path, query allowed
  std::string codeHost;                 // only the releases path, no query
  std::string releasesPath;             // lower case
};

// The allow-list of this build (config/release-hosts.json).
const TrustedReleaseHosts& trustedReleaseHosts();
TrustedReleaseHosts parseTrustedReleaseHosts(const platform::Json& config);

// The address as the URL parser serialises it when it is trusted; nothing otherwise.
std::optional<std::string> is_trusted_release_url(std::string_view text,
                                                  const TrustedReleaseHosts& hosts = trustedReleaseHosts());

// Asks the desktop's default handler for https to open the address.
platform::Status open_release_in_browser(const std::string& url);

using BrowserOpener = std::function<platform::Status(const std::string&)>;

// Checks the address and opens it from the blocking pool; null or the error text.
platform::Result<platform::Json> open_trusted_release_url(platform::App& app, const std::string& url,
                                                          const BrowserOpener& opener = open_release_in_browser);

}  // namespace tovimar
