// Layout of the generated tables; only the generated source and asset_table.cpp include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "asset_table.h"

namespace tovimar::assets::detail {

struct PageHashes {
  std::string_view page;
  const std::string_view* hashes;
  std::size_t count;
};

extern const Asset* const kAssets;
extern const std::size_t kAssetCount;
// Perfect hash: bucket = assetHash(0, path) % kBucketCount; slot = assetHash(kSeeds[bucket], path) % kAssetCount.
extern const std::uint32_t* const kSeeds;
extern const std::size_t kBucketCount;
extern const std::uint32_t* const kSlotToAsset;

extern const std::string_view* const kGlobalHashes;
extern const std::size_t kGlobalHashCount;
extern const PageHashes* const kPageHashes;
extern const std::size_t kPageHashCount;
extern const InjectedScript* const kScripts;
extern const std::size_t kScriptCount;

}  // namespace tovimar::assets::detail
