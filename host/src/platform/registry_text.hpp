#pragma once
// The parts of the Windows registry layer that need no Windows call: command-line quoting for
// reg.exe, its failure texts, the decoding of string values read through the registry functions,
// the key-path forms and the texts of the Explorer entry. Built and tested on every platform.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glsm::platform::registry {

// Key paths pass between the operations as "HKCU\<subkey>"; the registry functions take the
// subkey under HKEY_CURRENT_USER. Only the exact upper-case root is dropped.
std::string_view subkeyOfUserKeyPath(std::string_view keyPath);

// One argument as the child's command-line parser reads it back: quoted when empty or holding a
// blank or a tab, each `"` escaped, backslashes before a `"` (or the closing quote) doubled.
std::string quoteWindowsArgument(std::string_view argument);
// The program (quoted the same way) followed by its arguments, separated by blanks.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& arguments);

// "reg.exe failed with status exit code: N"; codes from 0x80000000 on in lower-case hex.
std::string regExeStatusText(std::uint32_t exitCode);
// A failed run: its error output decoded (invalid UTF-8 becomes U+FFFD) and trimmed, or the
// status text when nothing but white space is left.
std::string regExeFailureText(std::uint32_t exitCode, std::string_view errorOutput);

// "<what> failed for <key path> with status <status>".
std::string registryStatusText(std::string_view what, std::string_view keyPath, long status);

inline constexpr const char* kLoneSurrogate = "invalid utf-16: lone surrogate found";

// A string value as RegQueryValueExW returned it: `units` the buffer, `returnedBytes` the byte
// count it reported. An odd last byte is ignored, the text ends before the first NUL, and a lone
// surrogate is an error (kLoneSurrogate).
std::variant<std::string, std::string> decodeRegistryString(const std::vector<char16_t>& units,
                                                            std::uint32_t returnedBytes);

// UTF-16 to UTF-8 with each unpaired surrogate as U+FFFD.
std::string utf16ToUtf8Lossy(std::u16string_view text);
// Valid UTF-8 to UTF-16 (invalid sequences become U+FFFD).
std::u16string utf8ToUtf16(std::string_view text);

// reg.exe command lines.
std::vector<std::string> regAddArguments(std::string_view keyPath, const std::optional<std::string>& valueName,
                                         std::string_view data);
std::vector<std::string> regDeleteArguments(std::string_view keyPath);

// The Explorer entry for .txt files under the current user.
inline constexpr const char* kShellEntryKey = "HKCU\\Software\\Classes\\SystemFileAssociations\\.txt\\shell\\Quillmark";
inline constexpr const char* kShellEntryCommandKey =
    "HKCU\\Software\\Classes\\SystemFileAssociations\\.txt\\shell\\Quillmark\\command";
// "\"<exe>\",0"
std::string shellEntryIconText(std::string_view executable);
// "\"<exe>\" \"%1\""
std::string shellEntryCommandText(std::string_view executable);

}  // namespace glsm::platform::registry
