#include <windows.h>
#include <aclapi.h>

#include <string>

#include "platform/runtime_dir.hpp"

namespace glsm::platform {

namespace {

// The user the process runs as owns the object with this owner.
bool ownedByThisUser(PSID owner) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  const bool known = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  ::CloseHandle(token);
  if (!known) return false;
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  return ::EqualSid(owner, user->User.Sid) != 0;
}

}  // namespace

// A real folder (no link or junction) owned by this user. Others are kept out by the access rules
// the folder takes over from the user's profile, where the runtime folder lies.
bool isPrivateDir(const std::filesystem::path& dir) {
  const DWORD attributes = ::GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(dir.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool own = owner && ownedByThisUser(owner);
  ::LocalFree(descriptor);
  return own;
}

bool ensurePrivateDir(const std::filesystem::path& dir) {
  if (dir.empty()) return false;
  if (!::CreateDirectoryW(dir.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  return isPrivateDir(dir);
}

// The user's own temporary folder, as the system's lookup names it.
std::optional<std::filesystem::path> userRuntimeDir() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  std::filesystem::path dir(std::wstring(buffer, length));
  if (!isPrivateDir(dir)) return std::nullopt;
  return dir;
}

}  // namespace glsm::platform
