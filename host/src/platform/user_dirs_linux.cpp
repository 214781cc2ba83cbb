/*
 * Resolves the user's folders from environment variables, falling back to fixed places below
 * $HOME. The four XDG base folders share one helper, while the documents folder also consults
 * user-dirs.dirs in the configuration folder. Nothing is cached, so each call sees the current
 * environment, and an empty answer means no absolute path could be formed.
 */
#include "platform/user_dirs.hpp"

#include "platform/file_io.hpp"

#include <cstdlib>
#include <sstream>
#include <string_view>

namespace glsm::platform {

namespace {

// An empty variable counts as unset, so callers may look at the first character without a check.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home() {
  auto h = env("HOME");
  if (!h || (*h)[0] != '/') return std::nullopt;
  return h;
}

// A base directory given in the environment counts only as an absolute path.
std::optional<std::string> baseDir(const char* variable, const char* fallbackBelowHome) {
  // A relative value is ignored, not an error: XDG_CACHE_HOME=cache with HOME=/home/u gives
  // /home/u/.cache.
  if (auto v = env(variable); v && (*v)[0] == '/') return v;
  auto h = home();
  if (!h) return std::nullopt;
  return *h + "/" + fallbackBelowHome;
}

// One line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents" (shell quoting, only $HOME).
std::optional<std::string> documentsFromUserDirsFile() {
  auto config = configHome();
  if (!config) return std::nullopt;
  // A small text file; anything else in its place (a pipe, a device) is not waited on.
  auto data = readFileUpTo(*config + "/user-dirs.dirs", 1 << 20);
  auto* bytes = std::get_if<std::string>(&data);
  if (!bytes) return std::nullopt;
  std::istringstream in(*bytes);
  std::string line;
  // Later lines overwrite earlier ones, so the last usable entry wins, as it would in a shell.
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    // This also skips comment lines, since "#" cannot match the key.
    if (l.substr(0, key.size()) != key) continue;
    l.remove_prefix(key.size());
    if (l.size() < 2 || l.front() != '"') continue;
    const auto close = l.find('"', 1);
    if (close == std::string_view::npos) continue;
    // For "$HOME/Docs" in quotes the closing quote is at 11, so the value is the 10 characters
    // between. Dropping the 5 of $HOME leaves "/Docs" to put after the home folder.
    std::string_view value = l.substr(1, close - 1);
    std::string path;
    if (value.substr(0, 5) == "$HOME") {
      auto h = home();
      if (!h) continue;
      path = *h + std::string(value.substr(5));
    } else if (!value.empty() && value.front() == '/') {
      path = std::string(value);
    } else {
      // A value that is neither under $HOME nor absolute is passed over and keeps an earlier find.
      continue;
    }
    found = path;
  }
  return found;
}

}  // namespace

std::optional<std::string> configHome() { return baseDir("XDG_CONFIG_HOME", ".config"); }
std::optional<std::string> dataHome() { return baseDir("XDG_DATA_HOME", ".local/share"); }
std::optional<std::string> cacheHome() { return baseDir("XDG_CACHE_HOME", ".cache"); }
std::optional<std::string> stateHome() { return baseDir("XDG_STATE_HOME", ".local/state"); }

// The environment wins over the file, and the file over the default.
std::optional<std::string> documentsDir() {
  if (auto v = env("XDG_DOCUMENTS_DIR"); v && (*v)[0] == '/') return v;
  if (auto fromFile = documentsFromUserDirsFile()) return fromFile;
  auto h = home();
  if (!h) return std::nullopt;
  return *h + "/Documents";
}

std::optional<std::string> homeDir() { return home(); }

}  // namespace glsm::platform
