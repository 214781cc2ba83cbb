/*
 * Moves settings text between the page, the settings file and files the user picks. Write, export
 * and import parse the text strictly and print it again in the pretty form, so a text that does
 * not parse is refused before any settings are written or handed over. Plain reading checks only
 * the UTF-8, so a file with broken JSON still reaches the page as it stands. No state is kept here
 * between calls: each one works out its path and reads the disk anew.
 */
#include "core/settings_commands.hpp"

#include "core/app_config.hpp"
#include "core/document_commands.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/tray_state.hpp"
#include "core/utf8_text.hpp"
#include "platform/file_io.hpp"

namespace glsm::core {

namespace {

constexpr const char* kInvalidUtf8 = "stream did not contain valid UTF-8";

std::optional<std::string> settingsFolder(const UserFolders& folders) {
  // An unset callback and one that finds no folder give the same answer, nothing, which
  // settingsFilePath turns into "unknown path".
  if (!folders.configHome) return std::nullopt;
  auto base = folders.configHome();
  if (!base) return std::nullopt;
  return *base + "/" + config::kAppIdentifier;
}

// The top-level "version" member, or nothing (also for texts that are not objects).
std::optional<nlohmann::json> versionOf(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find("version");
  if (it == value.end()) return std::nullopt;
  // A member that is present but null comes back as a JSON null, not as nothing, so going from no
  // version to a null one counts as a difference.
  return *it;
}

// Whether replacing the file's current text with `incoming` should keep a copy of it first:
// the old text is not valid UTF-8 JSON, or its version differs from the new one.
bool needsBackup(const std::string& oldBytes, const nlohmann::json& incoming) {
  if (!isValidUtf8(oldBytes)) return true;
  auto parsed = readStrictJson(oldBytes);
  if (std::holds_alternative<JsonReadError>(parsed)) return true;
  // Old version 1 against new version 2 asks for a copy; 1 against 1 does not, even when other
  // members differ. Two texts without a version compare equal too.
  return versionOf(std::get<nlohmann::json>(parsed)) != versionOf(incoming);
}

DialogRequest settingsDialog(DialogKind kind, bool english, const std::optional<std::string>& startDir,
                             const UserFolders& folders) {
  DialogRequest r;
  r.kind = kind;
  switch (kind) {
    case DialogKind::SaveFile:
      r.title = english ? "Export Settings" : "설정 내보내기";
      r.filterName = "JSON";
      r.extensions = {"json"};
      r.proposedName = kSettingsFileName;
      break;
    case DialogKind::OpenFile:
      r.title = english ? "Import Settings" : "설정 가져오기";
      r.filterName = "JSON";
      r.extensions = {"json"};
      break;
    case DialogKind::PickFolder:
      r.title = english ? "Default Save Folder" : "기본 저장 경로";
      break;
  }
  r.startFolder = dialogStartFolder(startDir, folders);
  return r;
}

}  // namespace

// Both alternatives are strings, so only the index tells them apart: 0 is the path, 1 the error
// text. Callers must test index() first, and the values have to be built with in_place_index.
std::variant<std::string, std::string> settingsFilePath(const UserFolders& folders) {
  auto folder = settingsFolder(folders);
  if (!folder) return std::variant<std::string, std::string>(std::in_place_index<1>, "unknown path");
  if (auto error = platform::createDirectories(*folder)) {
    return std::variant<std::string, std::string>(std::in_place_index<1>, systemError(error->code));
  }
  return std::variant<std::string, std::string>(std::in_place_index<0>, *folder + "/" + kSettingsFileName);
}

std::optional<std::string> settingsFilePathIfKnown(const UserFolders& folders) {
  auto folder = settingsFolder(folders);
  if (!folder) return std::nullopt;
  return *folder + "/" + kSettingsFileName;
}

std::string settingsFormatError(bool englishUi, const std::string& readerMessage) {
  return std::string(englishUi ? "Invalid glsm_settings.json format" : "glsm_settings.json 형식 오류") + ": " +
         readerMessage;
}

NormalizedSettings normalizeSettingsJson(const std::string& text, bool englishUi) {
  auto parsed = readStrictJson(text);
  if (auto* error = std::get_if<JsonReadError>(&parsed)) return {false, settingsFormatError(englishUi, error->message())};
  return {true, writePrettyJson(std::get<nlohmann::json>(parsed))};
}

// Whatever cannot be read leaves the defaults standing, and no error is reported. The two keys are
// judged separately: with a text under "systemTrayEnabled" the tray stays on, while a valid
// "uiLanguage" beside it is still taken.
StartupPreferences readStartupPreferences(const UserFolders& folders) {
  StartupPreferences out;
  auto path = settingsFilePathIfKnown(folders);
  if (!path) return out;
  auto data = platform::readWholeFile(*path);
  auto* bytes = std::get_if<std::string>(&data);
  if (!bytes || !isValidUtf8(*bytes)) return out;
  // The page reads a settings text that starts with a byte-order mark as the record behind it; so does this.
  std::string_view text = *bytes;
  // The mark is valid UTF-8, so it passes the check above and has to be cut off before the strict
  // parse. A text shorter than three bytes does no harm, as substr clips its length.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  auto parsed = readStrictJson(text);
  auto* value = std::get_if<nlohmann::json>(&parsed);
  if (!value || !value->is_object()) return out;
  auto prefs = value->find("preferences");
  if (prefs == value->end() || !prefs->is_object()) return out;
  // The type test must come before get<bool>, which throws on a value of another type.
  if (auto tray = prefs->find("systemTrayEnabled"); tray != prefs->end() && tray->is_boolean()) {
    out.systemTrayEnabled = tray->get<bool>();
  }
  if (auto lang = prefs->find("uiLanguage"); lang != prefs->end() && lang->is_string()) {
    out.englishUi = isEnglishUiLanguage(lang->get_ref<const std::string&>());
  }
  return out;
}

// Answers the stored bytes without parsing them. As the path comes from settingsFilePath, even a
// first read creates the folder.
CommandResult readSettingsJson(CommandContext& c) {
  auto path = settingsFilePath(c.folders);
  if (path.index() == 1) return CommandResult::failure(std::get<1>(path));
  const std::string& file = std::get<0>(path);
  auto data = platform::readWholeFile(file);
  if (auto* e = std::get_if<platform::IoError>(&data)) {
    // Only a file that is not there reads as the empty record; any other failure is reported.
    if (platform::isNotFoundError(*e)) return CommandResult::text("{}");
    return CommandResult::failure(systemError(e->code));
  }
  const std::string& bytes = std::get<std::string>(data);
  if (!isValidUtf8(bytes)) return CommandResult::failure(kInvalidUtf8);
  return CommandResult::text(bytes);
}

// The order protects the old settings: the new text is parsed first, then the old one is copied if
// needed, and the file is replaced last. A failure at any step returns with the settings file not
// yet replaced.
CommandResult writeSettingsJson(CommandContext& c, const std::string& content) {
  auto path = settingsFilePath(c.folders);
  if (path.index() == 1) return CommandResult::failure(std::get<1>(path));
  const std::string& file = std::get<0>(path);
  auto parsed = readStrictJson(content);
  if (auto* error = std::get_if<JsonReadError>(&parsed)) {
    return CommandResult::failure(settingsFormatError(c.englishUi(), error->message()));
  }
  const nlohmann::json& value = std::get<nlohmann::json>(parsed);

  if (platform::exists(file)) {
    auto old = platform::readWholeFile(file);
    // Without the old bytes needsBackup cannot decide, so a file that exists but cannot be read
    // stops the write.
    if (auto* e = std::get_if<platform::IoError>(&old)) return CommandResult::failure(systemError(e->code));
    const std::string& oldBytes = std::get<std::string>(old);
    if (needsBackup(oldBytes, value)) {
      // Keeps everything up to and including the last slash, so "/a/b/glsm_settings.json" gives
      // "/a/b/glsm_settings.json.bak". There is one backup name, so a later backup replaces an
      // earlier one.
      const std::string backup = file.substr(0, file.rfind('/') + 1) + kSettingsBackupName;
      // Copies the raw bytes, not a re-printed form, because the old text may be neither JSON nor
      // UTF-8.
      if (auto e = platform::replaceFileContents(backup, oldBytes)) return CommandResult::failure(systemError(e->code));
    }
  }
  if (auto e = platform::replaceFileContents(file, writePrettyJson(value))) {
    return CommandResult::failure(systemError(e->code));
  }
  return CommandResult::null();
}

CommandResult exportSettingsJsonDialog(CommandContext& c, const std::string& content,
                                       const std::optional<std::string>& startDir) {
  const bool english = c.englishUi();
  // Checked before the dialog opens, so nobody picks a target for a text that would then be
  // refused.
  const auto normalized = normalizeSettingsJson(content, english);
  if (!normalized.ok) return CommandResult::failure(normalized.text);
  if (!c.dialogs) return CommandResult::failure("file dialogs are not available");
  auto chosen = c.dialogs->show(settingsDialog(DialogKind::SaveFile, english, startDir, c.folders));
  // A cancelled dialog is not an error: the page gets null.
  if (!chosen) return CommandResult::null();
  const std::string target = withDefaultExtension(*chosen, "json");
  if (auto e = platform::replaceFileContents(target, normalized.text)) return CommandResult::failure(systemError(e->code));
  // A file name may hold bytes that are not UTF-8. The write above used the exact name; only the
  // answer is converted, so it can differ from the name on disk.
  return CommandResult::text(utf8Lossy(target));
}

// Only reads: the settings file stays as it is, and the page gets the chosen path with the
// re-printed text. The settings change when that text is sent to writeSettingsJson.
CommandResult importSettingsJsonDialog(CommandContext& c, const std::optional<std::string>& startDir) {
  const bool english = c.englishUi();
  if (!c.dialogs) return CommandResult::failure("file dialogs are not available");
  auto chosen = c.dialogs->show(settingsDialog(DialogKind::OpenFile, english, startDir, c.folders));
  if (!chosen) return CommandResult::null();
  auto data = platform::readWholeFile(*chosen);
  if (auto* e = std::get_if<platform::IoError>(&data)) return CommandResult::failure(systemError(e->code));
  const std::string& bytes = std::get<std::string>(data);
  if (!isValidUtf8(bytes)) return CommandResult::failure(kInvalidUtf8);
  const auto normalized = normalizeSettingsJson(bytes, english);
  if (!normalized.ok) return CommandResult::failure(normalized.text);
  return CommandResult::json(toJson(OpenedFile{utf8Lossy(*chosen), normalized.text}));
}

CommandResult getDefaultSaveDirectory(CommandContext& c) {
  if (auto folder = defaultUserFolder(c.folders)) return CommandResult::text(utf8Lossy(*folder));
  return CommandResult::failure("default directory not found");
}

// Stores nothing; the chosen folder goes back to the page as text.
CommandResult selectDefaultSaveDirectoryDialog(CommandContext& c, const std::optional<std::string>& startDir) {
  if (!c.dialogs) return CommandResult::failure("file dialogs are not available");
  auto chosen = c.dialogs->show(settingsDialog(DialogKind::PickFolder, c.englishUi(), startDir, c.folders));
  if (!chosen) return CommandResult::null();
  return CommandResult::text(utf8Lossy(*chosen));
}

}  // namespace glsm::core
