#pragma once
// The settings file: read, validate and re-print, write (keeping a backup of a file that the new
// text would lose), export, import, and the default save folder.

#include <optional>
#include <string>
#include <variant>

#include "core/command_result.hpp"
#include "core/host_services.hpp"

namespace glsm::core {

inline constexpr const char* kSettingsFileName = "glsm_settings.json";
inline constexpr const char* kSettingsBackupName = "glsm_settings.json.bak";

// "<config home>/com.brenmoor.glossmith/glsm_settings.json"; creates the folder. Or the error text.
std::variant<std::string, std::string> settingsFilePath(const UserFolders& folders);
// Same, without creating anything (for readers that must not leave traces).
std::optional<std::string> settingsFilePathIfKnown(const UserFolders& folders);

// The settings format error for a reader message.
std::string settingsFormatError(bool englishUi, const std::string& readerMessage);

struct NormalizedSettings {
  bool ok = false;
  std::string text;  // the pretty form, or the settings format error
};
NormalizedSettings normalizeSettingsJson(const std::string& text, bool englishUi);

// The two keys the host itself reads from the settings file at start.
struct StartupPreferences {
  bool systemTrayEnabled = true;  // when the file, the key or the type is missing
  bool englishUi = false;
};
StartupPreferences readStartupPreferences(const UserFolders& folders);

CommandResult readSettingsJson(CommandContext& c);
CommandResult writeSettingsJson(CommandContext& c, const std::string& content);
CommandResult exportSettingsJsonDialog(CommandContext& c, const std::string& content,
                                       const std::optional<std::string>& startDir);
CommandResult importSettingsJsonDialog(CommandContext& c, const std::optional<std::string>& startDir);
CommandResult getDefaultSaveDirectory(CommandContext& c);
CommandResult selectDefaultSaveDirectoryDialog(CommandContext& c, const std::optional<std::string>& startDir);

}  // namespace glsm::core
