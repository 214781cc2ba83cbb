#pragma once
// UTF-8 checks and conversions used at the host boundary.

#include <filesystem>
#include <string>
#include <string_view>

namespace glsm::core {

bool isValidUtf8(std::string_view bytes);

// Replaces each maximal invalid sequence with U+FFFD (as a lossy UTF-8 decoder does); `replaced`, when
// given, receives how many sequences were replaced.
std::string utf8Lossy(std::string_view bytes, std::size_t* replaced = nullptr);

// Removes Unicode white space from both ends of valid UTF-8 text.
std::string trimUnicodeWhitespace(std::string_view text);

// Appends the UTF-8 form of a code point (no check that it is a scalar value).
void appendUtf8(std::string& out, char32_t codePoint);

// The path as the UTF-8 text the platform layer takes (on Windows, where the path is wide, converted).
inline std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace glsm::core
