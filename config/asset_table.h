// The front end's built files, embedded in the executable as Brotli-compressed entries and
// found by exact path through a perfect hash computed at build time. Beside them: the script
// hashes the content security policy admits and the scripts the shell injects into every page.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tovimar::assets {

struct Asset {
  std::string_view path;       // absolute, as a page requests it: "/desktop.html", "/assets/…"
  const unsigned char* data;   // Brotli stream
  std::size_t size;            // compressed size
  std::size_t rawSize;         // size after decompression
};

struct InjectedScript {
  std::string_view name;
  std::string_view source;
};

// Exact-path lookup; nullptr when the path is not in the table.
const Asset* find(std::string_view path) noexcept;
std::span<const Asset> all() noexcept;

// "'sha256-<Base64>'" of every injected script, in the order of injectedScripts().
std::span<const std::string_view> globalScriptHashes() noexcept;
// Hashes of a page's inline scripts, in document order; empty for pages without any.
std::span<const std::string_view> pageScriptHashes(std::string_view pagePath) noexcept;
// The scripts the shell injects at document start, sorted by name.
std::span<const InjectedScript> injectedScripts() noexcept;

// Decompresses an entry into out; false when the stream is corrupt or its size is not rawSize.
bool decompress(const Asset& asset, std::string& out);

}  // namespace tovimar::assets
