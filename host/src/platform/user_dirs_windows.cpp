#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/registry_text.hpp"
#include "platform/user_dirs.hpp"

namespace glsm::platform {

namespace {

// A known folder of the user as UTF-8; nothing when the system names none.
std::optional<std::string> knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<std::string> out;
  if (SUCCEEDED(result) && path && *path) {
    const std::wstring wide(path);
    out = registry::utf16ToUtf8Lossy(std::u16string(wide.begin(), wide.end()));
  }
  ::CoTaskMemFree(path);
  return out;
}

}  // namespace

// Configuration and data roam with the user; the cache and state stay on this machine.
std::optional<std::string> configHome() { return knownFolder(FOLDERID_RoamingAppData); }
std::optional<std::string> dataHome() { return knownFolder(FOLDERID_RoamingAppData); }
std::optional<std::string> cacheHome() { return knownFolder(FOLDERID_LocalAppData); }
std::optional<std::string> stateHome() { return knownFolder(FOLDERID_LocalAppData); }
std::optional<std::string> documentsDir() { return knownFolder(FOLDERID_Documents); }
std::optional<std::string> homeDir() { return knownFolder(FOLDERID_Profile); }

}  // namespace glsm::platform
