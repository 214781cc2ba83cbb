/*
 * Builds and decodes the texts that pass between the program, reg.exe and the Windows registry,
 * without calling Windows itself. Argument lists for reg.exe are made as separate strings and
 * joined later by the quoting functions into one command line. In the other direction, exit codes,
 * error output and raw UTF-16 buffers become UTF-8 text. The functions share no state, so they can
 * be called in any order.
 */
#include "platform/registry_text.hpp"

#include <algorithm>
#include <cstdio>

#include "core/utf8_text.hpp"

namespace glsm::platform::registry {

std::string_view subkeyOfUserKeyPath(std::string_view keyPath) {
  constexpr std::string_view root = "HKCU\\";
  // "HKCU\Software" gives "Software". The answer is a view into the caller's text and lives no
  // longer than that text.
  if (keyPath.size() >= root.size() && keyPath.substr(0, root.size()) == root) return keyPath.substr(root.size());
  return keyPath;
}

std::string quoteWindowsArgument(std::string_view argument) {
  const bool needsQuotes = argument.empty() || argument.find_first_of(" \t") != std::string_view::npos;
  std::string out;
  if (needsQuotes) out += '"';
  // Backslashes are held back until the next character shows whether they stand before a quote,
  // where they must be doubled, or are plain text.
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Doubled for the pending backslashes, plus one to escape the quote itself: a\"b has one
      // pending, so three are written before the quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes are doubled only where a closing quote follows them.
  out.append(needsQuotes ? backslashes * 2 : backslashes, '\\');
  if (needsQuotes) out += '"';
  return out;
}

std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& arguments) {
  std::string line = quoteWindowsArgument(program);
  for (const auto& a : arguments) {
    line += ' ';
    line += quoteWindowsArgument(a);
  }
  return line;
}

std::string regExeStatusText(std::uint32_t exitCode) {
  char code[16];
  // For example, 1 gives "1" and 0xC0000005 gives "0xc0000005"; both forms fit the 16-byte buffer.
  if (exitCode < 0x80000000u) {
    std::snprintf(code, sizeof code, "%u", static_cast<unsigned>(exitCode));
  } else {
    std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(exitCode));
  }
  return std::string("reg.exe failed with status exit code: ") + code;
}

std::string regExeFailureText(std::uint32_t exitCode, std::string_view errorOutput) {
  const std::string text = core::trimUnicodeWhitespace(core::utf8Lossy(errorOutput));
  if (!text.empty()) return text;
  return regExeStatusText(exitCode);
}

std::string registryStatusText(std::string_view what, std::string_view keyPath, long status) {
  return std::string(what) + " failed for " + std::string(keyPath) + " with status " + std::to_string(status);
}

namespace {

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-16 to UTF-8; lone surrogates become U+FFFD or, when strict, make the answer empty.
std::optional<std::string> fromUtf16(std::u16string_view text, bool strict) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (isHigh(u) && i + 1 < text.size() && isLow(text[i + 1])) {
      // Each half carries 10 bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // U+1F600.
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      core::appendUtf8(out, cp);
      ++i;
    } else if (isHigh(u) || isLow(u)) {
      if (strict) return std::nullopt;
      core::appendUtf8(out, 0xFFFD);
    } else {
      core::appendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::variant<std::string, std::string> decodeRegistryString(const std::vector<char16_t>& units,
                                                            std::uint32_t returnedBytes) {
  // The count is in bytes, so 7 bytes give 3 units; the minimum keeps the view inside the buffer
  // if the reported count is larger.
  std::size_t count = std::min<std::size_t>(returnedBytes / 2, units.size());
  std::u16string_view text(units.data(), count);
  if (auto nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
  auto decoded = fromUtf16(text, true);
  // Both alternatives are strings, so the index alone tells them apart: 0 is the decoded text, 1
  // the error.
  if (!decoded) return std::variant<std::string, std::string>(std::in_place_index<1>, kLoneSurrogate);
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(*decoded));
}

// The dereference relies on the lenient mode, which has no path that returns an empty optional.
std::string utf16ToUtf8Lossy(std::u16string_view text) { return *fromUtf16(text, false); }

std::u16string utf8ToUtf16(std::string_view text) {
  // The decoding below does no checks of its own: it takes the length from the lead byte and reads
  // the following bytes unchecked, so it needs valid UTF-8 here.
  const std::string valid = core::utf8Lossy(text);
  std::u16string out;
  for (std::size_t i = 0; i < valid.size();) {
    const auto b0 = static_cast<unsigned char>(valid[i]);
    char32_t cp;
    std::size_t len;
    if (b0 < 0x80) {
      cp = b0;
      len = 1;
    } else if (b0 < 0xE0) {
      cp = b0 & 0x1F;
      len = 2;
    } else if (b0 < 0xF0) {
      cp = b0 & 0x0F;
      len = 3;
    } else {
      cp = b0 & 0x07;
      len = 4;
    }
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      // The reverse of the pairing above: U+1F600 leaves 0xF600, whose upper bits 0x3D and lower
      // ten bits 0x200 give D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::vector<std::string> regAddArguments(std::string_view keyPath, const std::optional<std::string>& valueName,
                                         std::string_view data) {
  std::vector<std::string> args = {"add", std::string(keyPath)};
  if (valueName) {
    args.push_back("/v");
    args.push_back(*valueName);
  } else {
    // /ve addresses the key's default value, which has no name to pass with /v.
    args.push_back("/ve");
  }
  args.push_back("/d");
  args.push_back(std::string(data));
  // Without /f reg.exe asks before it overwrites an existing value.
  args.push_back("/f");
  return args;
}

std::vector<std::string> regDeleteArguments(std::string_view keyPath) { return {"delete", std::string(keyPath), "/f"}; }

// The number after the comma is the icon's index in the executable, here the first.
std::string shellEntryIconText(std::string_view executable) { return "\"" + std::string(executable) + "\",0"; }

// Explorer puts the chosen file in place of %1; the quotes keep a path with blanks as one
// argument.
std::string shellEntryCommandText(std::string_view executable) {
  return "\"" + std::string(executable) + "\" \"%1\"";
}

}  // namespace glsm::platform::registry
