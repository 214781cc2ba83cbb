#pragma once
// Installed fonts, the per-user font folder, the font file dialog, font files as data URLs, and
// the program's own cache of custom fonts.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/command_result.hpp"
#include "core/host_services.hpp"

namespace glsm::core {

inline constexpr std::uint64_t kMaxFontFileBytes = 67108864;  // 64 MiB

// "ttf", "otf" or "ttc" of a file name, lower-cased; nothing for any other or no extension.
std::optional<std::string> fontExtensionOf(const std::string& fileName);

// The listed family name of a font file ("맑은 고딕" / "Malgun Gothic" for malgun.ttf, else its
// stem with "_" as blanks).
std::string fontFamilyForFile(const std::string& fileName, bool englishUi);

// Font files of the folders, named, sorted and without repeated paths.
std::vector<SystemFontEntry> listSystemFontEntries(const std::vector<platform::FontFolder>& folders, bool englishUi,
                                                   const std::function<bool(const std::string&, const std::string&)>& samePath);

// Gives each entry the family of its file's name table, and whether that family name alone draws it.
void nameFontFaces(std::vector<SystemFontEntry>& entries);

// List order: family name, then file name, each lower-cased and compared as UTF-8 bytes.
bool compareFontEntries(const SystemFontEntry& a, const SystemFontEntry& b);
// Drops every entry whose path was seen before (by the system's spelling rules).
void dedupFontsByPath(std::vector<SystemFontEntry>& entries,
                      const std::function<bool(const std::string&, const std::string&)>& samePath);

// Strips "." and " " from both ends.
std::string trimDotsAndSpaces(const std::string& text);

// "YYYYMMDD_HHMMSS" in UTC; times before 1970 count as 1970-01-01 00:00:00.
std::string fontCacheTimestamp(std::chrono::system_clock::time_point now);

struct CachedName {
  std::string path;
  std::string fileName;
};
// The first free cache name for a source file in `folder`.
CachedName makeCachedFontFileName(const std::string& folder, const std::string& sourcePath,
                                  const std::string& extension, std::chrono::system_clock::time_point now);

CommandResult listSystemFonts(CommandContext& c);
CommandResult getUserFontDirectory(CommandContext& c);
CommandResult selectFontFileDialog(CommandContext& c, const std::optional<std::string>& startDir);
CommandResult readFontFileDataUrl(const std::string& path);
CommandResult cacheCustomFont(CommandContext& c, const std::string& path, const std::string& role);

}  // namespace glsm::core
