#pragma once
// Document files: open, read, write, test and reveal, and the rule that picks the folder in which
// every host file or folder dialog starts.

#include <optional>
#include <string>
#include <variant>

#include "core/command_result.hpp"
#include "core/host_services.hpp"

namespace glsm::core {

// UTF-8 with invalid bytes replaced and one leading byte-order mark dropped; or the system error
// text of the failed read.
std::variant<OpenedFile, std::string> readTextDocument(const std::string& path);

// The path minus its last component ("/a/b/c.txt" -> "/a/b", "/x" -> "/"), or nothing.
std::optional<std::string> parentPath(const std::string& path);
// The last component, or nothing ("/a/b/" has "b").
std::optional<std::string> lastComponent(const std::string& path);

// Start-folder rule: trimmed startDir when it is a folder, else its parent when that is one,
// else the user's default folder; nothing leaves the start to the system.
std::optional<std::string> resolveDialogStartDir(const std::optional<std::string>& startDir);
std::optional<std::string> documentsDirIfExists(const UserFolders& folders);
// The Documents folder when it exists, else the home folder when it exists: never the folder the
// program happened to be started from.
std::optional<std::string> defaultUserFolder(const UserFolders& folders);
std::optional<std::string> dialogStartFolder(const std::optional<std::string>& startDir, const UserFolders& folders);

// Adds ".<extension>" to a chosen save path whose file name has no extension.
std::string withDefaultExtension(const std::string& path, const std::string& extension);

// The system error text for an errno.
std::string systemError(int code);

CommandResult openFileDialog(CommandContext& c, const std::optional<std::string>& startDir);
CommandResult readFileAtPath(const std::string& path);
CommandResult saveFileAtPath(const std::string& path, const std::string& content);
CommandResult fileExists(const std::string& path);
CommandResult saveFileDialog(CommandContext& c, const std::string& content, const std::optional<std::string>& currentPath,
                             const std::optional<std::string>& startDir,
                             const std::optional<std::string>& suggestedName);
CommandResult revealInExplorer(CommandContext& c, const std::string& path);

}  // namespace glsm::core
