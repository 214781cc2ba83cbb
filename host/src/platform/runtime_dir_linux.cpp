/*
 * Finds a folder that belongs to the effective user and is closed to everyone else, preferring
 * XDG_RUNTIME_DIR and falling back to a per-user folder under the temporary one. The environment's
 * folder is merely checked, while the fallback may be created and have its mode tightened.
 */
#include "platform/runtime_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace glsm::platform {

namespace {

bool ownedRealDir(const std::filesystem::path& dir, struct stat& st) {
  // lstat does not follow a final link, so a link to a folder fails the S_ISDIR test.
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

bool isPrivateDir(const std::filesystem::path& dir) {
  struct stat st {};
  return ownedRealDir(dir, st) && (st.st_mode & 077) == 0;
}

bool ensurePrivateDir(const std::filesystem::path& dir) {
  if (dir.empty()) return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (!ownedRealDir(dir, st)) return false;
  // A mode of 0755 has 055 set for others and becomes 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), st.st_mode & 0700) != 0) return false;
  return true;
}

std::optional<std::filesystem::path> userRuntimeDir() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
    std::filesystem::path dir(xdg);
    if (isPrivateDir(dir)) return dir;
  }
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec || tmp.empty()) tmp = "/tmp";
  std::filesystem::path own = tmp / ("glossmith-runtime-" + std::to_string(::geteuid()));
  if (ensurePrivateDir(own)) return own;
  return std::nullopt;
}

}  // namespace glsm::platform
