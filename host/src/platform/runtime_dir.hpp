#pragma once
// The per-user runtime folder and private folders inside it.

#include <filesystem>
#include <optional>

namespace glsm::platform {

// Linux: $XDG_RUNTIME_DIR when it is an absolute path to a folder owned by this user and closed to
// others; otherwise a folder of our own under the system temporary folder, created and checked the
// same way. Windows: the user's temporary folder. Nothing when no such folder can be had.
std::optional<std::filesystem::path> userRuntimeDir();

// Creates `dir` (one level) closed to others when it is missing. True when it then is a real folder
// (not a link) owned by this user; on Linux access for group and others is taken away when present.
bool ensurePrivateDir(const std::filesystem::path& dir);

// True when `dir` exists as a real folder owned by this user and closed to group and others.
bool isPrivateDir(const std::filesystem::path& dir);

}  // namespace glsm::platform
