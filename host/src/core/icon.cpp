/*
 * Reads single images out of ICO data: a 6-byte header, then 16-byte entries that give each
 * image's dimensions, length and offset. imageFromIco converts an uncompressed 32-bit image to
 * RGBA pixels, while pngFromIco returns a view of an embedded PNG. defaultWindowIcon runs the
 * first on the linked-in icon and keeps the result.
 */
#include "core/icon.hpp"

#include <algorithm>
#include <iterator>

extern "C" {
extern const unsigned char glsm_icon_ico_begin[];
extern const unsigned char glsm_icon_ico_end[];
}

namespace glsm::icon {

namespace {

// Little-endian and without a bounds check: callers make sure that four bytes exist at this place.
// The top byte is widened first because shifting it as an int could reach the sign bit.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::span<const std::uint8_t> applicationIconFile() {
  return {glsm_icon_ico_begin, static_cast<std::size_t>(glsm_icon_ico_end - glsm_icon_ico_begin)};
}

std::optional<config::Icon> imageFromIco(std::span<const std::uint8_t> ico, int size) {
  if (ico.size() < 6 || u16(ico, 0) != 0 || u16(ico, 2) != 1) return std::nullopt;
  const std::size_t count = u16(ico, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    if (entry + 16 > ico.size()) return std::nullopt;
    const int width = ico[entry] == 0 ? 256 : ico[entry];
    const int height = ico[entry + 1] == 0 ? 256 : ico[entry + 1];
    if (width != size || height != size) continue;
    const std::size_t length = u32(ico, entry + 8);
    const std::size_t offset = u32(ico, entry + 12);
    if (offset + length > ico.size() || length < 40) continue;
    auto dib = ico.subspan(offset, length);
    // A BITMAPINFOHEADER with 32 bits per pixel (BGRA, bottom-up, height doubled for the mask).
    if (u32(dib, 0) != 40 || u16(dib, 14) != 32) continue;
    // For size 16 a row is 64 bytes, so header and pixels need 40 + 1,024 bytes; the mask behind
    // them is not read.
    const std::size_t rowBytes = static_cast<std::size_t>(size) * 4;
    if (40 + rowBytes * size > dib.size()) continue;
    config::Icon out;
    out.width = size;
    out.height = size;
    out.rgba.resize(rowBytes * size);
    for (int y = 0; y < size; ++y) {
      // With size 16, output row 0 comes from stored row 15.
      const auto* src = dib.data() + 40 + rowBytes * static_cast<std::size_t>(size - 1 - y);
      auto* dst = out.rgba.data() + rowBytes * static_cast<std::size_t>(y);
      for (int x = 0; x < size; ++x) {
        // Red and blue change places; green and alpha stay.
        dst[x * 4 + 0] = src[x * 4 + 2];
        dst[x * 4 + 1] = src[x * 4 + 1];
        dst[x * 4 + 2] = src[x * 4 + 0];
        dst[x * 4 + 3] = src[x * 4 + 3];
      }
    }
    return out;
  }
  return std::nullopt;
}

// The result points into the given bytes and is valid only as long as they are.
std::span<const std::uint8_t> pngFromIco(std::span<const std::uint8_t> ico) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (ico.size() < 6 || u16(ico, 0) != 0 || u16(ico, 2) != 1) return {};
  const std::size_t count = u16(ico, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    if (entry + 16 > ico.size()) return {};
    if (ico[entry] != 0 || ico[entry + 1] != 0) continue;  // 0 stands for 256
    const std::size_t length = u32(ico, entry + 8);
    const std::size_t offset = u32(ico, entry + 12);
    // Subtracting instead of adding keeps the range check from wrapping around, and the minimum
    // length lets the signature comparison read its 8 bytes.
    if (offset > ico.size() || length > ico.size() - offset || length < sizeof kSignature) continue;
    auto image = ico.subspan(offset, length);
    if (std::equal(std::begin(kSignature), std::end(kSignature), image.begin())) return image;
  }
  return {};
}

config::Icon defaultWindowIcon() {
  // Built once, on the first call. Without a usable 16 x 16 image it is a fully transparent one of
  // the same size.
  static const config::Icon icon = [] {
    auto image = imageFromIco(applicationIconFile(), 16);
    return image ? *image : config::Icon{16, 16, std::vector<unsigned char>(16 * 16 * 4, 0)};
  }();
  return icon;
}

}  // namespace glsm::icon
