/*
 * Converts text between UTF-8 and UTF-16 and counts UTF-16 units without converting. utf16FromUtf8
 * has broken input repaired by utf8Lossy first, so its decoder needs no checks of its own;
 * utf8FromUtf16 deals with bad surrogates itself and leaves the byte layout to appendUtf8.
 */
#include "core/utf16_text.hpp"

#include "core/utf8_text.hpp"

namespace glsm::core {

std::u16string utf16FromUtf8(std::string_view input) {
  // lossy stays empty for valid input, which is then read without a copy. Invalid input gives at
  // least one U+FFFD, so an empty lossy cannot stand for repaired text.
  const std::string lossy = isValidUtf8(input) ? std::string() : utf8Lossy(input);
  const std::string_view s = lossy.empty() ? input : std::string_view(lossy);
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    char32_t c;
    std::size_t len;
    // The text is valid by now, so the first byte alone settles the length and the bytes after it
    // exist.
    if (b0 < 0x80) {
      c = b0;
      len = 1;
    } else if (b0 < 0xE0) {
      c = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if (b0 < 0xF0) {
      c = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      len = 3;
    } else {
      c = ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
          ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      len = 4;
    }
    // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its low ten bits 0x200 give
    // 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += len;
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    if (u < 0x80) {
      out += static_cast<char>(u);
      continue;
    }
    char32_t c = u;
    // Only a high surrogate directly followed by a low one is a pair; a lone one uses up a single
    // unit.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(s[i + 1]) - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::size_t utf16Length(std::string_view s) {
  std::size_t units = 0;
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    // First bytes from 0xF0 start code points above U+FFFF, which take a surrogate pair.
    units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace glsm::core
