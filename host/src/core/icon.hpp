#pragma once
// The application icon (icons/icon.ico, linked into the program) and its 16 x 16 image.

#include <cstdint>
#include <optional>
#include <span>

#include "core/app_config.hpp"

namespace glsm::icon {

// The bytes of icon.ico.
std::span<const std::uint8_t> applicationIconFile();

// One image of an ICO file as RGBA pixels, rows top to bottom; nothing when the file has no
// 32-bit image of that size.
std::optional<config::Icon> imageFromIco(std::span<const std::uint8_t> ico, int size);

// The bytes of the PNG image that an ICO file embeds for its 256 x 256 entry; empty when it has none.
std::span<const std::uint8_t> pngFromIco(std::span<const std::uint8_t> ico);

// The 16 x 16 image of the application icon (1,024 bytes).
config::Icon defaultWindowIcon();

}  // namespace glsm::icon
