/*
 * Collects the folders and files kept for the user, filters them by a strict rule and hands them
 * to a detached shell that deletes them. The intended path runs from userDataCleanupCandidates
 * through cleanupPathList to startUserDataCleanup. The last step takes its paths as given, so the
 * filter has to run before it.
 */
#include "platform/user_data_cleanup.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/desktop_entry.hpp"
#include "platform/launcher.hpp"
#include "platform/runtime_dir.hpp"
#include "platform/system_error.hpp"
#include "platform/user_dirs.hpp"

namespace fs = std::filesystem;

namespace glsm::platform {

// Quoting "$@" and "$p" keeps paths with spaces whole, and -h also catches links whose target is
// gone. A missing path costs no sleep, while one that keeps coming back costs ten passes of 0.3 s,
// about 3 s, before the next path.
const char* const kUserDataCleanupScript =
    "sleep 0.9\n"
    "for p in \"$@\"; do\n"
    "  i=0\n"
    "  while [ \"$i\" -lt 10 ]; do\n"
    "    if [ -e \"$p\" ] || [ -h \"$p\" ]; then rm -rf -- \"$p\"; sleep 0.3; fi\n"
    "    i=$((i + 1))\n"
    "  done\n"
    "done\n"
    "exit 0\n";

bool isCleanupPath(const std::string& path, const CleanupRule& rule) {
  if (path.empty() || path.front() != '/') return false;
  std::vector<std::string> parts;
  for (const auto& part : fs::path(path)) {
    const std::string p = part.string();
    // Iterating a path yields the root as "/" and a trailing slash as an empty part; neither
    // counts as a component.
    if (p == "/" || p.empty()) continue;
    if (p == "." || p == "..") return false;
    parts.push_back(p);
  }
  if (parts.size() < 2) return false;  // never the root or a folder directly under it
  const std::string& last = parts.back();
  // "logs" is too common a name to accept alone. With identifier "app", /home/u/app/logs passes
  // and /home/u/logs does not.
  if (last == "logs") return parts[parts.size() - 2] == rule.identifier;
  return std::find(rule.names.begin(), rule.names.end(), last) != rule.names.end();
}

std::vector<std::string> cleanupPathList(const std::vector<std::string>& candidates, const CleanupRule& rule) {
  std::vector<fs::path> paths;
  for (const auto& c : candidates) {
    if (!isCleanupPath(c, rule)) continue;
    std::string normal = fs::path(c).lexically_normal().string();
    // Normalising keeps a trailing slash, which would make equal folders compare as different:
    // "/a//b/" becomes "/a/b/" and then "/a/b".
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    paths.emplace_back(normal);
  }
  // fs::path orders and compares component by component: a folder comes before what is inside it.
  std::sort(paths.begin(), paths.end());
  // std::unique only drops neighbours, so the sort has to come first.
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.string());
  return out;
}

std::vector<std::string> userDataCleanupCandidates(std::string_view identifier, std::string_view queueFolderName) {
  const std::string id(identifier);
  std::vector<std::string> out;
  // A base folder that could not be determined adds nothing, so no path is ever built from an
  // empty base.
  auto add = [&](const std::optional<std::string>& base, const std::string& below) {
    if (base) out.push_back(*base + "/" + below);
  };
  add(configHome(), id);        // configuration
  add(dataHome(), id);          // data
  add(dataHome(), id);          // local data: the same folder here
  add(cacheHome(), id);         // cache
  add(stateHome(), id);         // state: the recovery copies of unsaved documents
  add(dataHome(), id + "/logs");
  if (auto runtime = userRuntimeDir()) out.push_back((*runtime / std::string(queueFolderName)).string());
  if (auto entry = desktopEntryFileFor(identifier)) out.push_back(*entry);
  if (auto icon = desktopEntryIconFileFor(identifier)) out.push_back(*icon);
  return out;
}

std::optional<std::string> startUserDataCleanup(const std::vector<std::string>& paths) {
  // The "sh" after the script becomes $0. Without it the first path would take that place and be
  // missing from "$@".
  std::vector<std::string> args = {"-c", kUserDataCleanupScript, "sh"};
  args.insert(args.end(), paths.begin(), paths.end());
  if (auto code = launchDetached("/bin/sh", args)) return systemErrorText(*code);
  return std::nullopt;
}

}  // namespace glsm::platform
