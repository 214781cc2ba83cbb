#pragma once
// UTF-8 checks and conversions used at the host boundary.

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

}  // namespace glsm::core
