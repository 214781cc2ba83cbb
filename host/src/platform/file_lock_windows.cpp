#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/file_lock.hpp"
#include "platform/registry_text.hpp"

namespace glsm::platform {

// The file is opened without sharing: no other open of it succeeds while the handle lives, and the
// system closes the handle when the process ends. A handle's value fits in 32 bits on every
// Windows, so it travels as the int the callers keep.
int tryLockFile(const std::string& path) {
  const std::u16string wide = registry::utf8ToUtf16(path);
  HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}

void unlockFile(int fd) {
  if (fd >= 0) ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)));
}

}  // namespace glsm::platform
