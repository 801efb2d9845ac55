/*
 * Walks a page once from left to right and copies out script bodies in page order. Each "<script"
 * match is checked for a complete tag name, its tag end is located with quotes respected, and the
 * next "</script" bounds the body. The attribute scan then decides whether that body is kept, and
 * the search resumes past the closing match either way.
 */
#include "inline_scripts.h"

#include <cctype>

namespace tovimar::assets {
namespace {

// The cast matters because std::tolower is undefined for negative values other than EOF, which
// bytes above 127 can give where char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only the text is lowered, so the needle must already be lower case.
std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// True when the tag text (between "<script" and ">") names a src attribute.
bool hasSrc(std::string_view tag) {
  std::size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '/')) ++i;
    std::string name;
    while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])) && tag[i] != '=' && tag[i] != '/') {
      name += lower(tag[i++]);
    }
    // The whole name is compared, so "data-src" does not count.
    if (name == "src") return true;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    // Skipping the value keeps a word inside it, as in title="a src b", from being read as a name.
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i++];
        while (i < tag.size() && tag[i] != quote) ++i;
        ++i;
      } else {
        while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      }
    }
    if (name.empty() && i < tag.size()) ++i;
  }
  return false;
}

// End of a start tag: the first '>' outside a quoted attribute value.
std::size_t tagEnd(std::string_view html, std::size_t from) {
  char quote = 0;
  for (std::size_t i = from; i < html.size(); ++i) {
    if (quote) {
      if (html[i] == quote) quote = 0;
    } else if (html[i] == '"' || html[i] == '\'') {
      quote = html[i];
    } else if (html[i] == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<std::string> inlineScripts(std::string_view html) {
  std::vector<std::string> scripts;
  std::size_t pos = 0;
  while ((pos = findNoCase(html, "<script", pos)) != std::string_view::npos) {
    const std::size_t nameEnd = pos + 7;
    // "<scripts>" or "<script-x>" is another element.
    if (nameEnd < html.size() && !std::isspace(static_cast<unsigned char>(html[nameEnd])) &&
        html[nameEnd] != '>' && html[nameEnd] != '/') {
      pos = nameEnd;
      continue;
    }
    const std::size_t end = tagEnd(html, nameEnd);
    if (end == std::string_view::npos) break;
    const std::size_t close = findNoCase(html, "</script", end + 1);
    if (close == std::string_view::npos) break;
    if (!hasSrc(html.substr(nameEnd, end - nameEnd))) {
      // For "<script>a</script>", end is 7 and close is 9, giving one character from index 8.
      scripts.emplace_back(html.substr(end + 1, close - end - 1));
    }
    pos = close + 8;
  }
  return scripts;
}

}  // namespace tovimar::assets
