/*
 * Builds the font folder list from a fixed system folder and two per-user ones below LOCALAPPDATA
 * and APPDATA, read as UTF-8. A variable that is unset or does not convert drops its folder from
 * the list. The per-user lookup tries the local one first and tests that it exists.
 */
#ifdef _WIN32
#include <windows.h>

#include "platform/font_dirs.hpp"

namespace glsm::platform {

namespace {

// An environment variable as UTF-8, when it is set and converts cleanly.
std::optional<std::string> envUtf8(const wchar_t* name) {
  // Without a buffer the call counts the closing zero, while the second call does not: a value of
  // 4 units gives 5, then 4.
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring wide(needed, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, wide.data(), needed);
  // A result no smaller than the buffer means the variable grew between the two calls.
  if (got == 0 || got >= needed) return std::nullopt;
  wide.resize(got);
  // The flag makes an unpaired surrogate fail instead of turning into a replacement character,
  // which would name another folder.
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), bytes,
                      nullptr, nullptr);
  return out;
}

std::optional<std::string> userFonts(const wchar_t* variable) {
  auto base = envUtf8(variable);
  if (!base) return std::nullopt;
  return *base + "\\Microsoft\\Windows\\Fonts";
}

bool isFolder(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Folds A to Z alone; bytes of other letters in UTF-8 pass unchanged and so must match exactly.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::vector<FontFolder> fontFolders() {
  std::vector<FontFolder> out = {{"C:\\Windows\\Fonts", false}};
  if (auto local = userFonts(L"LOCALAPPDATA")) out.push_back({*local, false});
  if (auto roaming = userFonts(L"APPDATA")) out.push_back({*roaming, false});
  return out;
}

std::optional<std::string> userFontDirectory() {
  for (const auto& candidate : {userFonts(L"LOCALAPPDATA"), userFonts(L"APPDATA")}) {
    if (candidate && isFolder(*candidate)) return candidate;
  }
  return std::nullopt;
}

bool sameFontPath(const std::string& a, const std::string& b) {
  // Folding never changes the length, so paths of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace glsm::platform
#endif
