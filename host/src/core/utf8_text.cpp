/*
 * Checks, repairs, trims and writes UTF-8. sequenceLength alone decides what is well formed:
 * validation, repair and trimming walk the text by the lengths it returns, and decodeAt turns a
 * sequence it accepted into a code point. The functions work on their arguments and share no
 * state.
 */
#include "core/utf8_text.hpp"

#include <cstdint>

namespace glsm::core {

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are not one. `maximal`
// receives the length of the maximal subpart of an ill-formed sequence (at least 1).
std::size_t sequenceLength(std::string_view s, std::size_t i, std::size_t& maximal) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  // One byte is the least that gets skipped, so the loop in utf8Lossy moves on whatever it meets.
  maximal = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  // Only the second byte has a range that varies. The narrower bounds below shut out overlong
  // forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only begin overlong forms, so they end in the last branch with 0.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char b = byte(i + k);
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // For E2 82 41 the loop fails at 41 with maximal at 2: the first two bytes become one
    // replacement and 41 is read afresh.
    maximal = k + 1;
  }
  return need + 1;
}

// len must be a nonzero result of sequenceLength for the same i; neither bounds nor byte values
// are checked here.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool isUnicodeWhitespace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0, maximal = 0;
  while (i < bytes.size()) {
    const std::size_t len = sequenceLength(bytes, i, maximal);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string utf8Lossy(std::string_view bytes, std::size_t* replaced) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0, maximal = 0, count = 0;
  while (i < bytes.size()) {
    const std::size_t len = sequenceLength(bytes, i, maximal);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++count;
      i += maximal;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  if (replaced) *replaced = count;
  return out;
}

// Both loops also stop at an ill-formed sequence, so broken bytes are kept. Text of white space
// alone ends with begin equal to end and gives an empty string.
std::string trimUnicodeWhitespace(std::string_view text) {
  std::size_t begin = 0, end = text.size(), maximal = 0;
  while (begin < end) {
    const std::size_t len = sequenceLength(text, begin, maximal);
    if (len == 0 || !isUnicodeWhitespace(decodeAt(text, begin, len))) break;
    begin += len;
  }
  while (end > begin) {
    // Step back to the start of the last sequence.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const std::size_t len = sequenceLength(text, start, maximal);
    // The sequence has to finish exactly at end; a stray continuation byte or a cut sequence gives
    // another length and ends the trimming.
    if (len != end - start || !isUnicodeWhitespace(decodeAt(text, start, len))) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

// U+20AC takes the three-byte branch: 0x2 gives E2, the middle six bits 0x02 give 82, the low six
// bits 0x2C give AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace glsm::core
