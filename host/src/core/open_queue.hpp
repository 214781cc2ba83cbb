#pragma once
// Hand-over of document paths from later launches to the running instance: one small JSON file per
// launch in a private queue folder, published by rename and drained by the running instance.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glsm::queue {

__extension__ typedef unsigned __int128 Uint128;  // the compiler's own 128-bit type

inline constexpr const char* kQueueFolderName = "Brenmoor_Quillmark_OpenQueue";

// Nanoseconds since 1970-01-01 UTC by the system clock; 0 when the clock lies before that.
Uint128 unixTimeNs();

std::string uint128ToDecimal(Uint128 value);

// One optional "+", then one or more decimal digits, value below 2^128.
std::optional<Uint128> parseUint128Decimal(std::string_view text);

// The part of the file name after its last "." (not the name's first character) equals `ext` in any
// ASCII letter case and is valid UTF-8.
bool hasExtensionCi(const std::filesystem::path& path, std::string_view ext);

// An existing regular file (links followed) with the extension txt.
bool isTxtFileArg(const std::filesystem::path& path);

// Time padded to 20 digits, "_", process id: the ordinal order of the names is the order of writing.
std::string queueFileStem(Uint128 timeNs, std::uint64_t pid);

// Compact JSON array of strings; text that is not UTF-8 is carried with U+FFFD in its place.
std::string serializeQueueContent(const std::vector<std::string>& paths);

// The strings of a file that holds exactly one array of strings (white space around it allowed);
// nothing for anything else.
std::optional<std::vector<std::string>> parseQueueContent(std::string_view bytes);

// Keeps the paths that are txt files, in order, each once (exact comparison). Writes one queue file
// into `folder` when any is left. Answers whether a file was published (failures are otherwise silent).
bool enqueueOpenPaths(const std::filesystem::path& folder, const std::vector<std::string>& paths,
                        Uint128 nowNs, std::uint64_t pid);

// Reads, filters and deletes every queue file in order of writing; removes the folder when empty.
// `heldPaths` (paths the process kept in memory because it could not queue them) come first and pass
// the same filter.
std::vector<std::string> takePendingOpenFilePaths(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& heldPaths = {});

namespace detail {
// Test seam: runs once after the writer has made sure of the folder, before it writes into it.
extern void (*afterQueueFolderCreated)(const std::filesystem::path& folder);
}  // namespace detail

// Deletes entries whose time prefix is missing, unreadable or older than `startTimeNs`.
void purgeStaleQueueFiles(const std::filesystem::path& folder, Uint128 startTimeNs);

}  // namespace glsm::queue
