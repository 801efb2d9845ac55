/*
 * Looks up embedded files and script hashes in tables generated at build time, and unpacks a file
 * on request. The lookups return pointers and spans into those tables without copying. A caller
 * normally takes an Asset from find() or all() and passes it to decompress().
 */
#include "asset_table.h"

#include <brotli/decode.h>

#include "asset_hash.h"
#include "asset_table_detail.h"

namespace tovimar::assets {

using namespace detail;

const Asset* find(std::string_view path) noexcept {
  if (kAssetCount == 0) return nullptr;
  const std::uint32_t seed = kSeeds[assetHash(0, path) % kBucketCount];
  const Asset& candidate = kAssets[kSlotToAsset[assetHash(seed, path) % kAssetCount]];
  // A perfect hash sends unknown paths to some slot too, so only this comparison tells a hit from
  // a miss.
  return candidate.path == path ? &candidate : nullptr;
}

std::span<const Asset> all() noexcept { return {kAssets, kAssetCount}; }

std::span<const std::string_view> globalScriptHashes() noexcept {
  return {kGlobalHashes, kGlobalHashCount};
}

std::span<const std::string_view> pageScriptHashes(std::string_view pagePath) noexcept {
  for (std::size_t i = 0; i < kPageHashCount; ++i) {
    if (kPageHashes[i].page == pagePath) return {kPageHashes[i].hashes, kPageHashes[i].count};
  }
  return {};
}

std::span<const InjectedScript> injectedScripts() noexcept { return {kScripts, kScriptCount}; }

bool decompress(const Asset& asset, std::string& out) {
  out.resize(asset.rawSize);
  // Holds the room available going in and the bytes written coming out. A stream longer than
  // rawSize makes the decoder fail; a shorter one succeeds and is caught by the comparison below.
  std::size_t decoded = asset.rawSize;
  auto* dest = reinterpret_cast<std::uint8_t*>(out.data());
  // A zero-length destination still needs a valid pointer for the decoder.
  std::uint8_t empty = 0;
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.size, asset.data, &decoded, asset.rawSize ? dest : &empty);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.rawSize) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace tovimar::assets
