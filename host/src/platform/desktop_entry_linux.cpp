/*
 * Keeps a per-user desktop entry for text files in step with a switch and a label.
 * setShellEntryEnabled works out the places for the fixed identifier, then writes or deletes the
 * entry and its icon; lookUpShellEntryLabel and writeShellEntryLabel find the same entry file to
 * read or change its Name. Building the entry and editing its Name work on strings alone, with the
 * file access kept in the functions around them. Nothing is remembered between calls: each one
 * looks at the disk again.
 */
#include "platform/desktop_entry.hpp"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_io.hpp"
#include "platform/process.hpp"
#include "platform/shell_entry.hpp"
#include "platform/user_dirs.hpp"
#include "platform/system_error.hpp"

namespace glsm::platform {

namespace {

// A newline inside a value would end its line and turn the rest into a line of its own, so callers
// refuse such text. The upper control range is matched in its UTF-8 form, where U+0085 is C2 85.
bool hasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size()) {  // U+0080..U+009F
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// The string-value escape of a key file: a backslash becomes two.
std::string escapeStringValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string parentOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// Nothing as the result means that the file holds the bytes, whether or not a write was needed. A
// failed read counts as a difference, so a missing file is created along with its folder.
std::optional<std::string> writeIfDifferent(const std::string& path, std::string_view bytes) {
  auto current = readWholeFile(path);
  if (auto* text = std::get_if<std::string>(&current); text && *text == bytes) return std::nullopt;
  if (auto e = createDirectories(parentOf(path))) return systemErrorText(e->code);
  if (auto e = replaceFileContents(path, std::string(bytes))) return systemErrorText(e->code);
  return std::nullopt;
}

// Names the entry file, the icon and the icon's folder. With another value, entries already
// written under this one would no longer be found, relabelled or deleted.
constexpr const char* kIdentifier = "com.brenmoor.glossmith";

}  // namespace

std::optional<std::string> desktopEntryFileFor(std::string_view identifier) {
  auto data = dataHome();
  if (!data) return std::nullopt;
  return *data + "/applications/" + std::string(identifier) + ".desktop";
}

std::optional<std::string> desktopEntryIconFileFor(std::string_view identifier) {
  auto data = dataHome();
  if (!data) return std::nullopt;
  const std::string id(identifier);
  return *data + "/" + id + "/" + id + ".png";
}

std::variant<DesktopEntryPlaces, std::string> desktopEntryPlacesFor(std::string_view identifier) {
  auto entry = desktopEntryFileFor(identifier);
  auto icon = desktopEntryIconFileFor(identifier);
  if (!entry || !icon) return std::string("the per-user data folder is not known (HOME is not set)");
  DesktopEntryPlaces places;
  places.entryFile = *entry;
  places.iconFile = *icon;
  auto exe = executablePath();
  if (!exe) return systemErrorText(errno);
  places.executable = *exe;
  return places;
}

// The order matters: quoting for Exec comes first, and the backslashes it adds are then doubled
// with the rest. The path /a$b becomes "/a\$b" and then "/a\\$b".
std::optional<std::string> desktopExecProgram(std::string_view path) {
  if (hasControlCharacter(path)) return std::nullopt;
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return escapeStringValue(quoted);
}

std::optional<std::string> desktopEntryText(const DesktopEntryPlaces& places, std::string_view label) {
  auto program = desktopExecProgram(places.executable);
  if (!program || hasControlCharacter(places.iconFile) || hasControlCharacter(label)) return std::nullopt;
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + std::string(label) + "\n";
  // %F stands outside the quotes because it is a field code, which the launcher replaces with the
  // chosen files as separate arguments.
  text += "Exec=" + *program + " %F\n";
  if (!places.iconFile.empty()) text += "Icon=" + escapeStringValue(places.iconFile) + "\n";
  text += "MimeType=text/plain;\n";
  text += "NoDisplay=true\n";
  text += "Terminal=false\n";
  return text;
}

// A line starting with [ switches the group, so the Name of another group, such as an action, is
// passed over. A translated key such as Name[ko]= does not match either.
std::optional<std::string> desktopEntryName(std::string_view text) {
  bool inEntryGroup = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.front() == '[') inEntryGroup = line == "[Desktop Entry]";
    else if (inEntryGroup && line.substr(0, 5) == "Name=") return std::string(line.substr(5));
    pos = end + 1;
  }
  return std::nullopt;
}

// Lines and their endings are copied as they stand, so a label equal to the present Name gives
// back identical text; relabelDesktopEntry relies on that to skip the write. Text without a
// [Desktop Entry] group comes back unchanged.
std::string withDesktopEntryName(std::string_view text, std::string_view label) {
  std::string out;
  bool inEntryGroup = false;
  bool replaced = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool lastLine = end == std::string_view::npos;
    if (lastLine) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // A header is looked at before it is copied, so that a missing Name lands ahead of the next
    // group and not inside it.
    if (!line.empty() && line.front() == '[') {
      if (inEntryGroup && !replaced) {  // a group without Name gets one at its end
        out += "Name=" + std::string(label) + "\n";
        replaced = true;
      }
      inEntryGroup = line == "[Desktop Entry]";
    }
    if (inEntryGroup && !replaced && line.substr(0, 5) == "Name=") {
      out += "Name=" + std::string(label);
      replaced = true;
    } else {
      out += line;
    }
    if (!lastLine) out += '\n';
    pos = end + 1;
  }
  // The text ended inside the group with no Name found. A last line without a newline is closed
  // first, or the key would run on from it.
  if (inEntryGroup && !replaced) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += "Name=" + std::string(label) + "\n";
  }
  return out;
}

std::variant<bool, std::string> enableDesktopEntry(const DesktopEntryPlaces& places, std::string_view label,
                                                   std::string_view iconBytes) {
  // Worked on as a copy: without icon bytes the path is cleared, and desktopEntryText then leaves
  // out the Icon key.
  DesktopEntryPlaces used = places;
  if (iconBytes.empty()) used.iconFile.clear();
  // Built before anything is written, so a refused path or label leaves the disk as it was.
  auto text = desktopEntryText(used, label);
  if (!text) return std::string("the program's path holds a control character and cannot be written into a desktop entry");
  // The icon goes first: if it cannot be written, no entry naming it is written either.
  if (!iconBytes.empty()) {
    if (auto error = writeIfDifferent(used.iconFile, iconBytes)) return *error;
  }
  if (auto error = writeIfDifferent(used.entryFile, *text)) return *error;
  return true;
}

std::variant<bool, std::string> disableDesktopEntry(const DesktopEntryPlaces& places) {
  if (::unlink(places.entryFile.c_str()) != 0 && errno != ENOENT) return systemErrorText(errno);
  // Reached only when the entry is gone, so a failed deletion above leaves the icon for the entry
  // that still names it. The result here is not looked at.
  if (!places.iconFile.empty()) ::unlink(places.iconFile.c_str());
  return false;
}

std::optional<std::string> relabelDesktopEntry(const std::string& entryFile, std::string_view label) {
  auto current = readWholeFile(entryFile);
  if (auto* e = std::get_if<IoError>(&current)) {
    // ENOTDIR means that a part of the path is not a folder, so no entry can lie there.
    if (e->code == ENOENT || e->code == ENOTDIR) return std::nullopt;
    return systemErrorText(e->code);
  }
  // Checked only once an entry is known to exist; without one, even an unusable label is no error.
  if (hasControlCharacter(label)) return std::string("the label holds a control character");
  const std::string& text = std::get<std::string>(current);
  const std::string relabelled = withDesktopEntryName(text, label);
  if (relabelled == text) return std::nullopt;
  if (auto e = replaceFileContents(entryFile, relabelled)) return systemErrorText(e->code);
  return std::nullopt;
}

// On success the bool equals enabled: true for an entry in place, false for one that is gone.
std::variant<bool, std::string> setShellEntryEnabled(bool enabled, std::string_view label, std::string_view iconPng) {
  auto places = desktopEntryPlacesFor(kIdentifier);
  if (auto* error = std::get_if<std::string>(&places)) return *error;
  const auto& p = std::get<DesktopEntryPlaces>(places);
  return enabled ? enableDesktopEntry(p, label, iconPng) : disableDesktopEntry(p);
}

ShellEntryLabelLook lookUpShellEntryLabel() {
  ShellEntryLabelLook look;
  auto entry = desktopEntryFileFor(kIdentifier);
  if (!entry) return look;  // no entry can exist
  auto current = readWholeFile(*entry);
  if (auto* e = std::get_if<IoError>(&current)) {
    if (e->code != ENOENT && e->code != ENOTDIR) look.error = systemErrorText(e->code);
    return look;
  }
  // Set only after a successful read, so an entry without a Name still counts as existing.
  look.exists = true;
  look.label = desktopEntryName(std::get<std::string>(current));
  return look;
}

std::optional<std::string> writeShellEntryLabel(std::string_view label) {
  auto entry = desktopEntryFileFor(kIdentifier);
  // With no data folder known there is no entry to relabel, which counts as success.
  if (!entry) return std::nullopt;
  return relabelDesktopEntry(*entry, label);
}

}  // namespace glsm::platform
