// The hash shared by the asset-table generator and the lookup: FNV-1a (64 bit) with a seed.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovimar::assets {

constexpr std::uint64_t assetHash(std::uint64_t seed, std::string_view key) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  // Final mix so that low bits depend on every byte.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

}  // namespace tovimar::assets
