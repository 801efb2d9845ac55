/*
 * Parses release versions and puts them in a total order. parseSemanticVersion cuts the text from
 * the right, build metadata first, then pre-release, then the three numbers, and gives nothing if
 * one part is malformed. compareSemanticVersions goes from the most significant field down and
 * stops at the first difference, handing the identifier lists to compareLists.
 */
#include "update_version.h"

#include <algorithm>

namespace tovimar {

namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric part: digits only, no leading zero (except "0" itself), within 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
  // At most 19 digits, so the sum below cannot overflow: 9999999999999999999 is less than 2^64.
  if (!allDigits(s) || (s.size() > 1 && s[0] == '0') || s.size() > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) v = v * 10 + static_cast<std::uint64_t>(c - '0');
  return v;
}

bool identifierChars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Splits at dots and fails as a whole when a piece is empty or holds another character, so "rc..1"
// is refused. With the flag set, "01" is refused but "0a" passes; pre-releases set it, build
// metadata does not.
std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numericNoLeadingZero) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string_view part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!identifierChars(part)) return std::nullopt;
    if (numericNoLeadingZero && allDigits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
    out.emplace_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

std::strong_ordering compareIdentifier(const std::string& a, const std::string& b) {
  bool an = allDigits(a), bn = allDigits(b);
  if (an && bn) {
    // Without leading zeros the longer digit string is the larger number, so "9" is below "10"
    // with no conversion and no 64-bit limit.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below one with letters or hyphens: "1" is below "alpha".
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

// Identifier lists where an empty list ranks above any other (a release above its pre-releases).
std::strong_ordering compareLists(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                  bool emptyIsGreatest) {
  if (a.empty() || b.empty()) {
    if (a.empty() && b.empty()) return std::strong_ordering::equal;
    // Exactly one list is empty here. With the flag true the empty one wins, so 1.0.0 is above
    // 1.0.0-rc.1; with it false the empty one loses, so 1.0.0+b1 is above 1.0.0.
    bool aGreater = a.empty() == emptyIsGreatest;
    return aGreater ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (auto c = compareIdentifier(a[i], b[i]); c != 0) return c;
  // All shared identifiers are equal, so the longer list is greater: "rc" is below "rc.1".
  return a.size() <=> b.size();
}

}  // namespace

std::optional<SemanticVersion> parseSemanticVersion(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  SemanticVersion v;
  // The plus is looked for before the dash because build metadata may hold dashes: in "1.2.3+a-b"
  // the dash starts no pre-release.
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::move(*build);
    text = text.substr(0, plus);
  }
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.preRelease = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::size_t d1 = text.find('.');
  if (d1 == std::string_view::npos) return std::nullopt;
  std::size_t d2 = text.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  auto major = number(text.substr(0, d1));
  auto minor = number(text.substr(d1 + 1, d2 - d1 - 1));
  auto patch = number(text.substr(d2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::strong_ordering compareSemanticVersions(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (auto c = compareLists(a.preRelease, b.preRelease, true); c != 0) return c;
  return compareLists(a.build, b.build, false);
}

}  // namespace tovimar
