#pragma once
// Text in the page's units: the page counts UTF-16 code units, the host keeps and writes UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace glsm::core {

// The UTF-16 form of UTF-8 text; each invalid sequence becomes U+FFFD (as a lossy decoder does).
std::u16string utf16FromUtf8(std::string_view utf8);

// The UTF-8 form of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view utf16);

// How many UTF-16 code units the UTF-8 text (valid, as the host's JSON reader gives it) takes.
std::size_t utf16Length(std::string_view utf8);

}  // namespace glsm::core
