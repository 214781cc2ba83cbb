#pragma once
// The web document embedded in the program: one brotli-compressed entry per file of app/.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glsm::assets {

namespace detail {
struct RawAssetEntry {
  const char* key;
  const unsigned char* begin;
  const unsigned char* end;
  std::size_t originalSize;
};
extern const RawAssetEntry kEntries[];
extern const std::size_t kEntryCount;
}  // namespace detail

struct AssetEntry {
  std::string_view key;  // "/" + path inside app/, "/" separated
  std::span<const std::uint8_t> compressed;
  std::size_t originalSize;
};

// Every entry, sorted by key.
std::vector<AssetEntry> allEntries();

// Exact, case-sensitive lookup; the data is decompressed only here.
std::optional<std::vector<std::uint8_t>> lookupAsset(std::string_view key);

// Content type to answer for a key, by its extension.
std::string mimeTypeForKey(std::string_view key);

}  // namespace glsm::assets
