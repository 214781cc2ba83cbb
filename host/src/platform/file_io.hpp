#pragma once
// Whole-file reading and replacing writes; failures carry the system error code.

#include <optional>
#include <string>
#include <variant>

namespace glsm::platform {

struct IoError {
  int code = 0;  // errno
};

using ReadResult = std::variant<std::string, IoError>;

// All bytes of the file.
ReadResult readWholeFile(const std::string& path);

// Writes the bytes to a new file in the target's folder and renames it over the target, so the
// target holds either its old bytes or all the new ones. A symbolic link is followed: the file it
// names is replaced. An existing file keeps its permission bits; one that may not be written is
// left alone (EACCES). No folder is created.
std::optional<IoError> replaceFileContents(const std::string& path, const std::string& bytes);

enum class PathKind { Missing, File, Directory, Other };
// Follows links; a path that cannot be examined counts as missing.
PathKind pathKind(const std::string& path);
bool exists(const std::string& path);  // lstat succeeds (a dangling link exists)

// Creates the folder and its missing parents.
std::optional<IoError> createDirectories(const std::string& path);

// At most maxBytes bytes from the start of the file, so a huge file never fills the memory.
ReadResult readFileUpTo(const std::string& path, std::size_t maxBytes);

// The file's size from its attributes (links followed).
std::variant<unsigned long long, IoError> fileSize(const std::string& path);

// Copies src to dst (replacing it).
std::optional<IoError> copyFile(const std::string& src, const std::string& dst);

}  // namespace glsm::platform
