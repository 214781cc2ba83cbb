#include "platform/runtime_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace glsm::platform {

namespace {

bool owned_real_dir(const std::filesystem::path& dir, struct stat& st) {
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

bool is_private_dir(const std::filesystem::path& dir) {
  struct stat st {};
  return owned_real_dir(dir, st) && (st.st_mode & 077) == 0;
}

bool ensure_private_dir(const std::filesystem::path& dir) {
  if (dir.empty()) return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (!owned_real_dir(dir, st)) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), st.st_mode & 0700) != 0) return false;
  return true;
}

std::optional<std::filesystem::path> user_runtime_dir() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
    std::filesystem::path dir(xdg);
    if (is_private_dir(dir)) return dir;
  }
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec || tmp.empty()) tmp = "/tmp";
  std::filesystem::path own = tmp / ("glossmith-runtime-" + std::to_string(::geteuid()));
  if (ensure_private_dir(own)) return own;
  return std::nullopt;
}

}  // namespace glsm::platform
