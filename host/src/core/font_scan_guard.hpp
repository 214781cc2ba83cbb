#pragma once
// Startup guard for the system font library: when a font folder holds a named pipe, socket or device
// (or a link to one), the library would open it while scanning and wait forever, so the program would
// never come up. The guard hands the library a configuration of its own that scans only the safe parts.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace glsm::core {

struct FontScanGuardPlan {
  std::string baseConfig;                 // the configuration in effect, included first
  std::vector<std::string> folders;       // folders to scan in place of the configured ones
  std::vector<std::string> rejected;      // entries that must never be opened
};

// The configuration text: the base one, its font folders reset, then only `folders`; every path
// is written as XML character data.
std::string fontScanGuardConfigText(const FontScanGuardPlan& plan);

// Looks through the folders the font library scans; when one holds an entry that is not a plain file,
// writes the guard configuration under `privateDir` (plain files beside such an entry are reached
// through links there) and returns its path. Nothing when all is plain or the file cannot be written.
std::optional<std::string> prepareFontScanGuard(const std::filesystem::path& privateDir);

}  // namespace glsm::core
