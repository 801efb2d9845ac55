// The fixed description the shell starts with: identity, the windows created at start-up,
// the content security policy, the updater settings, the embedded files and the grants.
#pragma once

#include <string>
#include <vector>

#include "platform/grants.h"
#include "platform/json.h"
#include "platform/window.h"

namespace tovimar::config {

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
  std::string text() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  }
};

struct AppIdentity {
  std::string productName;
  std::string version;
  SemVer semver;
  std::string identifier;
  std::string description;
  std::string authors;
  std::string packageName;
};

struct AppContext {
  AppIdentity identity;
  std::vector<platform::WindowSettings> windows;
  std::string contentSecurityPolicy;
  platform::Json updaterSettings;
  platform::GrantTable grants;
  std::string styleNoncePlaceholder;
};

AppIdentity appIdentity();
std::vector<platform::WindowSettings> windowSettings();
// The policy as configured, before the shell adds the script hashes and the style nonce.
std::string contentSecurityPolicy();
platform::Json updaterSettings();
platform::GrantTable windowGrants();
// Builds the whole configuration; throws when a piece of it is inconsistent.
AppContext buildAppContext();

// The placeholder word of the style nonce in the pages.
inline constexpr const char* kStyleNoncePlaceholder = "TOVIMAR_STYLE_NONCE";

}  // namespace tovimar::config
