#pragma once
// Whole-file reading and replacing writes; failures carry the system error code.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace glsm::platform {

struct IoError {
  int code = 0;  // errno, or one of the program's own codes (system_error.hpp)
};

using ReadResult = std::variant<std::string, IoError>;

// Whether the path names a regular file, links followed. Only its attributes are read: a named
// pipe is never opened (that would wait for a writer) and a device never read.
bool isRegularFile(const std::string& path);
// Nothing for a regular file; else the error to answer: the system's when the attributes cannot
// be read, or the program's own "not a regular file" code for a folder, pipe, device or socket.
std::optional<IoError> regularFileError(const std::string& path);

// All bytes of the file. Only a regular file is read (see regularFileError); the check is made
// before the open and again on the opened file, so a path swapped for a pipe meanwhile neither
// blocks nor is read.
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

// At most maxBytes bytes from the start of the file, so a huge file never fills the memory; only a
// regular file, as readWholeFile.
ReadResult readFileUpTo(const std::string& path, std::size_t maxBytes);

// The file's size from its attributes (links followed).
std::variant<unsigned long long, IoError> fileSize(const std::string& path);

// The time of the file's last change in milliseconds since 1970 (links followed).
std::variant<long long, IoError> modifiedTimeMs(const std::string& path);

// Removes the file (not a folder).
std::optional<IoError> removeFile(const std::string& path);

// Copies src to dst (replacing it).
std::optional<IoError> copyFile(const std::string& src, const std::string& dst);

// Bytes of an opened file from `offset`, at most `length` of them (fewer at its end, none past it).
using RangeReader = std::function<std::string(std::uint64_t offset, std::size_t length)>;

// Opens the file as readWholeFile does (only a regular file: a pipe is never waited on, a device never
// read) and hands `use` a reader of its ranges; the file is closed when `use` returns.
std::optional<IoError> readFileRanges(const std::string& path, const std::function<void(const RangeReader&)>& use);

// Writes the bytes to the file, created for its owner alone or emptied first. A symbolic link at the
// path is refused, not followed.
std::optional<IoError> writeOwnerOnlyFile(const std::string& path, const std::string& bytes);

// Renames the file, replacing what the new name named before.
std::optional<IoError> renameFile(const std::string& from, const std::string& to);

// Removes the folder when it is empty.
std::optional<IoError> removeEmptyFolder(const std::string& path);

// Takes every access to the folder away from all but its owner.
std::optional<IoError> restrictFolderToOwner(const std::string& path);

// Whether the error says that nothing is at the path.
bool isNotFoundError(const IoError& error);

}  // namespace glsm::platform
