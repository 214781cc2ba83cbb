/*
 * Opens, saves, tests and reveals text documents, turning what happens into a CommandResult: data
 * on success, null for a cancelled dialog, or a failure with its text. Paths are taken apart as
 * plain strings, and the pieces are tested on disk only afterwards, by isFolder. Both dialog
 * commands fill in a DialogRequest, show it through c.dialogs, and only then read or write the
 * chosen path. The folder they start in comes from a chain that tries the caller's folder, that
 * folder's parent, the documents folder and the home folder.
 */
#include "core/document_commands.hpp"

#include <QFileInfo>
#include <QUrl>
#include <cerrno>

#include "core/utf8_text.hpp"
#include "platform/file_io.hpp"
#include "platform/system_error.hpp"

namespace glsm::core {

namespace {

bool isFolder(const std::string& path) { return platform::pathKind(path) == platform::PathKind::Directory; }

// The extension as the part after the last "." of the file name, when that "." is not its first byte.
bool hasExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  // A dot at the very end leaves no text behind it, so "notes." counts as having no extension.
  return dot != std::string::npos && dot != 0 && dot + 1 < name.size();
}

}  // namespace

std::string systemError(int code) { return platform::systemErrorText(code); }

std::variant<OpenedFile, std::string> readTextDocument(const std::string& path) {
  auto data = platform::readWholeFile(path);
  if (auto* e = std::get_if<platform::IoError>(&data)) return systemError(e->code);
  std::size_t replaced = 0;
  std::string text = utf8Lossy(std::get<std::string>(data), &replaced);
  // Only one leading mark is dropped; a second one stays as part of the text. The replacement
  // count is taken before this, so the mark does not affect it.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // The path is cleaned like the text, so for a name with invalid bytes the returned path differs
  // from the one on disk.
  return OpenedFile{utf8Lossy(path), std::move(text), replaced};
}

// Works on the string alone and never looks at the disk. Repeated slashes collapse at the cut:
// "/a//b/" loses its end slash, is cut to "/a/", and ends as "/a". A bare "notes.txt" has no slash
// and gives nothing, not ".".
std::optional<std::string> parentPath(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty() || p == "/") return std::nullopt;
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  if (slash == 0) return std::string("/");
  std::string parent = p.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  return parent;
}

std::optional<std::string> lastComponent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty() || p == "/") return std::nullopt;
  const auto slash = p.rfind('/');
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  // "." and ".." point at folders without naming them, so they cannot serve as a file name.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

std::optional<std::string> resolveDialogStartDir(const std::optional<std::string>& startDir) {
  if (!startDir) return std::nullopt;
  const std::string trimmed = trimUnicodeWhitespace(*startDir);
  if (trimmed.empty()) return std::nullopt;
  if (isFolder(trimmed)) return trimmed;
  // This lets a file's path, even of a file that is gone, start the dialog in its folder. Only one
  // level is climbed: with "/a" present but "/a/b" missing, "/a/b/c.txt" gives nothing.
  if (auto parent = parentPath(trimmed); parent && isFolder(*parent)) return parent;
  return std::nullopt;
}

std::optional<std::string> documentsDirIfExists(const UserFolders& folders) {
  // The folder callbacks are optional, so each is tested before it is called; its answer then
  // counts only when that folder exists.
  if (!folders.documentsDir) return std::nullopt;
  auto docs = folders.documentsDir();
  if (docs && isFolder(*docs)) return docs;
  return std::nullopt;
}

std::optional<std::string> defaultUserFolder(const UserFolders& folders) {
  if (auto docs = documentsDirIfExists(folders)) return docs;
  if (!folders.homeDir) return std::nullopt;
  auto home = folders.homeDir();
  if (home && isFolder(*home)) return home;
  return std::nullopt;
}

std::optional<std::string> dialogStartFolder(const std::optional<std::string>& startDir, const UserFolders& folders) {
  auto candidate = resolveDialogStartDir(startDir);
  if (!candidate) candidate = defaultUserFolder(folders);
  if (candidate && isFolder(*candidate)) return candidate;
  return std::nullopt;
}

// The name is judged, not the whole path: "/a.b/report" becomes "/a.b/report.txt" although its
// folder has a dot. A leading dot is no extension, so ".notes" becomes ".notes.txt", while
// "log.md" is kept.
std::string withDefaultExtension(const std::string& path, const std::string& extension) {
  const auto name = lastComponent(path);
  if (!name || hasExtension(*name)) return path;
  return path + "." + extension;
}

CommandResult openFileDialog(CommandContext& c, const std::optional<std::string>& startDir) {
  DialogRequest request;
  request.kind = DialogKind::OpenFile;
  request.title = c.englishUi() ? "Open" : "열기";
  request.filterName = "Text";
  request.extensions = {"txt"};
  request.startFolder = dialogStartFolder(startDir, c.folders);
  if (!c.dialogs) return CommandResult::failure("file dialogs are not available");
  auto chosen = c.dialogs->show(request);
  // Cancelling is a normal outcome, so it answers null and not a failure.
  if (!chosen) return CommandResult::null();
  auto read = readTextDocument(*chosen);
  if (auto* error = std::get_if<std::string>(&read)) return CommandResult::failure(*error);
  return CommandResult::json(toJson(std::get<OpenedFile>(read)));
}

CommandResult readFileAtPath(const std::string& path) {
  auto read = readTextDocument(path);
  if (auto* error = std::get_if<std::string>(&read)) return CommandResult::failure(*error);
  return CommandResult::json(toJson(std::get<OpenedFile>(read)));
}

CommandResult saveFileAtPath(const std::string& path, const std::string& content) {
  if (auto error = platform::replaceFileContents(path, content)) return CommandResult::failure(systemError(error->code));
  return CommandResult::text(path);
}

CommandResult fileExists(const std::string& path) {
  // A folder at this path answers false, since only PathKind::File counts.
  return CommandResult::boolean(platform::pathKind(path) == platform::PathKind::File);
}

CommandResult saveFileDialog(CommandContext& c, const std::string& content, const std::optional<std::string>& currentPath,
                             const std::optional<std::string>& startDir,
                             const std::optional<std::string>& suggestedName) {
  DialogRequest request;
  request.kind = DialogKind::SaveFile;
  request.title = c.englishUi() ? "Save As" : "다른이름으로 저장";
  request.filterName = "Text";
  request.extensions = {"txt"};
  request.proposedName = suggestedName ? *suggestedName : std::string("new_tooltip.txt");
  request.startFolder = dialogStartFolder(startDir, c.folders);
  // A current document overrides both defaults set above, each on its own: its folder only while
  // that still exists, its name only when it is valid UTF-8.
  if (currentPath) {
    if (auto parent = parentPath(*currentPath); parent && isFolder(*parent)) request.startFolder = parent;
    if (auto name = lastComponent(*currentPath); name && isValidUtf8(*name)) request.proposedName = name;
  }
  if (!c.dialogs) return CommandResult::failure("file dialogs are not available");
  auto chosen = c.dialogs->show(request);
  if (!chosen) return CommandResult::null();
  const std::string target = withDefaultExtension(*chosen, "txt");
  // The write uses the raw bytes of the target; only the path in the answer is cleaned.
  if (auto error = platform::replaceFileContents(target, content)) return CommandResult::failure(systemError(error->code));
  return CommandResult::text(utf8Lossy(target));
}

CommandResult revealInExplorer(CommandContext& c, const std::string& path) {
  // Only folders go to the launcher: a file handed to it would be opened (or run), not shown.
  std::optional<std::string> folder;
  if (isFolder(path)) {
    folder = path;
  } else if (auto parent = parentPath(path); parent && isFolder(*parent)) {
    folder = parent;
  }
  if (!folder) return CommandResult::failure(systemError(ENOENT));
  const QString absolute = QString::fromUtf8(folder->data(), static_cast<qsizetype>(folder->size()));
  const std::string url = QUrl::fromLocalFile(QFileInfo(absolute).absoluteFilePath()).toString(QUrl::FullyEncoded).toStdString();
  if (!c.launch) return CommandResult::failure("no launcher");
  // A value from the launcher is an error code; no value means it started.
  if (auto code = c.launch("xdg-open", {url})) return CommandResult::failure(systemError(*code));
  return CommandResult::null();
}

}  // namespace glsm::core
