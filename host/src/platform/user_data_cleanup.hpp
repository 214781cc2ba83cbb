#pragma once
// Removing what the program keeps for the user, after it has ended: a detached shell with a fixed
// script, given the paths as its arguments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glsm::platform {

// Waits 0.9 s, then for each argument makes ten passes of "still there: remove it, wait 0.3 s".
extern const char* const kUserDataCleanupScript;

// What may be removed: an absolute path without "." or ".." whose last component is one of
// `names`, or `logs` directly under a folder named `identifier`.
struct CleanupRule {
  std::string identifier;
  std::vector<std::string> names;  // the identifier, the queue folder, the entry file, its icon
};
bool isCleanupPath(const std::string& path, const CleanupRule& rule);

// The paths that pass the rule, sorted and de-duplicated by components.
std::vector<std::string> cleanupPathList(const std::vector<std::string>& candidates, const CleanupRule& rule);

// The per-user folders of `identifier` (configuration, data, local data, cache, state, logs), the
// hand-over queue folder in the runtime folder, the desktop entry and its icon. Unknown folders
// are left out.
std::vector<std::string> userDataCleanupCandidates(std::string_view identifier, std::string_view queueFolderName);

// Starts `/bin/sh -c SCRIPT sh PATH...` detached; nothing, or the system's error text.
std::optional<std::string> startUserDataCleanup(const std::vector<std::string>& paths);

}  // namespace glsm::platform
