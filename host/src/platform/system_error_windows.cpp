/*
 * Turns a code into text: the program's own codes are looked up first, others go to
 * FormatMessageW, and the result is converted to UTF-8.
 */
#include <windows.h>

#include "platform/system_error.hpp"
#include "platform/registry_text.hpp"

namespace glsm::platform {

std::string systemErrorText(int code) {
  if (auto own = ownErrorText(code)) return *own;
  // With ALLOCATE_BUFFER the system stores its own allocation here, to be released with LocalFree.
  wchar_t* message = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // Stays empty for a code the system has no message for, which leaves just " (os error N)".
  std::wstring text;
  if (length && message) text.assign(message, length);
  if (message) ::LocalFree(message);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return registry::utf16ToUtf8Lossy(std::u16string(text.begin(), text.end())) + " (os error " + std::to_string(code) +
         ")";
}

}  // namespace glsm::platform
