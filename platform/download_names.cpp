/*
 * Turns a suggested file name into a usable one, finds a free path for it and builds the events
 * that report how the download ended. The functions work on strings alone; the file system is
 * consulted only through the exists callback.
 */
#include "download_names.h"

#include <cstring>

namespace tovimar::platform {

namespace {
constexpr size_t kMaxNameCharacters = 120;

// UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts characters.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

// For example, "a/..b?c.txt. " is cut to "..b?c.txt. ", becomes "..b_c.txt. " and ends as
// "b_c.txt". A name ending in a slash, or made of dots alone, ends as "download".
std::string cleanDownloadName(const std::string& suggested) {
  // Only the last part counts: "../../x" and "C:\\x" name no folder of ours.
  size_t slash = suggested.find_last_of("/\\");
  std::string base = slash == std::string::npos ? suggested : suggested.substr(slash + 1);
  std::string out;
  out.reserve(base.size());
  // The unsigned type matters: as signed values, the bytes of non-ASCII characters would be
  // negative, fall below 0x20 and turn into underscores.
  for (unsigned char c : base) {
    if (c < 0x20 || c == 0x7F || std::strchr(":*?\"<>|", c) != nullptr) {
      out.push_back('_');
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  // No hidden files and no "." or "..": leading dots and blanks go, trailing blanks too.
  size_t start = out.find_first_not_of(". ");
  out = start == std::string::npos ? std::string() : out.substr(start);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  // Cut by characters, never inside a UTF-8 sequence.
  size_t characters = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (isContinuation(static_cast<unsigned char>(out[i]))) continue;
    // The byte at i starts character 121, so cutting here keeps 120 whole ones. With two-byte
    // characters that happens at i = 240.
    if (++characters > kMaxNameCharacters) {
      out.resize(i);
      break;
    }
  }
  return out.empty() ? "download" : out;
}

std::string uniqueDownloadPath(const std::string& folder, const std::string& name,
                               const std::function<bool(const std::string&)>& exists) {
  std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::string path = prefix + name;
  if (!exists(path)) return path;
  size_t dot = name.find_last_of('.');
  // The number goes before the last dot only: "a.tar.gz" gives "a.tar (2).gz". A name whose only
  // dot comes first counts as all stem.
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (int n = 2; n < 10000; ++n) {
    path = prefix + stem + " (" + std::to_string(n) + ")" + ext;
    if (!exists(path)) return path;
  }
  return path;
}

std::string displayFolder(const std::string& folder, const std::string& home) {
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  // An empty or root home would make "~" meaningless, so the folder is shown in full.
  if (h.empty() || h == "/") return folder;
  if (folder == h) return "~";
  // Only a whole path part: "/home/ann" is not the home of "/home/anna/x".
  if (folder.size() > h.size() && folder.compare(0, h.size(), h) == 0 && folder[h.size()] == '/')
    return "~" + folder.substr(h.size());
  return folder;
}

Json savedDownloadEvent(const std::string& url, const std::string& path, const std::string& home) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A file directly under the root needs "/" spelled out, since the text before its slash is
  // empty.
  std::string folder = slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
  return Json{{"url", url}, {"name", name}, {"folder", displayFolder(folder, home)}};
}

Json failedDownloadEvent(const std::string& url, const std::string& name, const std::string& error) {
  return Json{{"url", url}, {"name", name}, {"error", error}};
}

}  // namespace tovimar::platform
