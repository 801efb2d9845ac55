// Semantic versions of releases: "1.2.3", an optional pre-release after "-" and optional build
// metadata after "+", with one leading "v" or "V" accepted.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovimar {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> preRelease;  // dot-separated identifiers
  std::vector<std::string> build;
};

std::optional<SemanticVersion> parseSemanticVersion(std::string_view text);

// Major, minor, patch, then pre-release (a version without one is greater), then build
// metadata under the same rule as the pre-release, so "0.2.8+b1" is greater than "0.2.8".
std::strong_ordering compareSemanticVersions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace tovimar
