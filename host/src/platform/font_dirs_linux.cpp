/*
 * Lists the two system font trees, then the user's own under the data folder and the home folder,
 * leaving out those whose base is unknown. The per-user lookup tries the same two in that order
 * and takes the first that is a folder.
 */
#ifndef _WIN32
#include <cstdlib>

#include "platform/file_io.hpp"
#include "platform/font_dirs.hpp"
#include "platform/user_dirs.hpp"

namespace glsm::platform {

namespace {

std::optional<std::string> homeFonts() {
  const char* home = std::getenv("HOME");
  // A relative HOME would depend on the current directory, so it counts as unset.
  if (!home || home[0] != '/') return std::nullopt;
  return std::string(home) + "/.fonts";
}

std::optional<std::string> dataFonts() {
  auto data = dataHome();
  if (!data) return std::nullopt;
  return *data + "/fonts";
}

}  // namespace

std::vector<FontFolder> fontFolders() {
  std::vector<FontFolder> out = {{"/usr/share/fonts", true}, {"/usr/local/share/fonts", true}};
  if (auto d = dataFonts()) out.push_back({*d, true});
  if (auto h = homeFonts()) out.push_back({*h, true});
  return out;
}

std::optional<std::string> userFontDirectory() {
  for (const auto& candidate : {dataFonts(), homeFonts()}) {
    if (candidate && pathKind(*candidate) == PathKind::Directory) return candidate;
  }
  return std::nullopt;
}

// File names are case-sensitive here.
bool sameFontPath(const std::string& a, const std::string& b) { return a == b; }

}  // namespace glsm::platform
#endif
