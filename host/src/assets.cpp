/*
 * Finds brotli-compressed assets in a table linked into the program, unpacks them on request and
 * derives content types. allEntries hands out views of the compressed bytes, while lookupAsset
 * searches the table by key and decompresses into a fresh buffer on every call. The search depends
 * on the table being sorted by key; mimeTypeForKey works from the key text alone and never
 * consults the table.
 */
#include "assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace glsm::assets {

namespace {

// The span points into the embedded bytes and copies nothing; its length is the distance between
// the two pointers.
AssetEntry toEntry(const detail::RawAssetEntry& raw) {
  return AssetEntry{raw.key,
                    {reinterpret_cast<const std::uint8_t*>(raw.begin),
                     static_cast<std::size_t>(raw.end - raw.begin)},
                    raw.originalSize};
}

const detail::RawAssetEntry* findRaw(std::string_view key) {
  const detail::RawAssetEntry* first = detail::kEntries;
  const detail::RawAssetEntry* last = detail::kEntries + detail::kEntryCount;
  auto it = std::lower_bound(first, last, key, [](const detail::RawAssetEntry& e, std::string_view k) {
    return std::string_view(e.key) < k;
  });
  // lower_bound gives the first key not less than the wanted one: with "/a.css" and "/b.js" in the
  // table, "/b" lands on "/b.js", so equality must still be tested. The end test comes first
  // because last has no key to read.
  if (it == last || std::string_view(it->key) != key) return nullptr;
  return it;
}

}  // namespace

std::vector<AssetEntry> allEntries() {
  std::vector<AssetEntry> out;
  out.reserve(detail::kEntryCount);
  for (std::size_t i = 0; i < detail::kEntryCount; ++i) out.push_back(toEntry(detail::kEntries[i]));
  return out;
}

std::optional<std::vector<std::uint8_t>> lookupAsset(std::string_view key) {
  const detail::RawAssetEntry* raw = findRaw(key);
  if (!raw) return std::nullopt;
  std::vector<std::uint8_t> out(raw->originalSize);
  // In and out value: the decoder reads it as the buffer's capacity and replaces it with the
  // number of bytes written.
  std::size_t decodedSize = out.size();
  auto result = BrotliDecoderDecompress(static_cast<std::size_t>(raw->end - raw->begin), raw->begin,
                                        &decodedSize, out.data());
  // Data that outgrows the buffer fails in the decoder; data that ends short is caught by the size
  // comparison.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != raw->originalSize) return std::nullopt;
  return out;
}

std::string mimeTypeForKey(std::string_view key) {
  auto dot = key.rfind('.');
  // Only the text after the last dot counts, in exact case: "/lib.min.js" gives "js", while
  // "/A.PNG" or a key without a dot falls through to the octet-stream default.
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : key.substr(dot + 1);
  if (ext == "html") return "text/html;charset=utf-8";
  if (ext == "js") return "text/javascript;charset=utf-8";
  if (ext == "css") return "text/css;charset=utf-8";
  if (ext == "json") return "application/json;charset=utf-8";
  if (ext == "lng" || ext == "txt" || ext == "md") return "text/plain;charset=utf-8";
  if (ext == "png") return "image/png";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "ico") return "image/x-icon";
  if (ext == "ttf") return "font/ttf";
  if (ext == "otf") return "font/otf";
  if (ext == "wav") return "audio/wav";
  return "application/octet-stream";
}

}  // namespace glsm::assets
