#pragma once
// The "open with" entry of the Linux desktop: a desktop entry file for text files, hidden from
// the application menus, that file managers offer for .txt files.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace glsm::platform {

struct DesktopEntryPlaces {
  std::string entryFile;   // $XDG_DATA_HOME/applications/<id>.desktop
  std::string iconFile;    // the icon inside the program's data folder
  std::string executable;  // the running program
};

// The places for the program `identifier`: the entry in $XDG_DATA_HOME/applications, the icon in
// the program's data folder, the running executable. Or the error text.
std::variant<DesktopEntryPlaces, std::string> desktopEntryPlacesFor(std::string_view identifier);
std::optional<std::string> desktopEntryFileFor(std::string_view identifier);
std::optional<std::string> desktopEntryIconFileFor(std::string_view identifier);

// The program path as one argument of an Exec key, inside double quotes with `"`, `` ` ``, `$`
// and `\` escaped and `%` doubled, then escaped once more as a string value (so one backslash of
// the path is four in the file). Nothing when the path holds a control character.
std::optional<std::string> desktopExecProgram(std::string_view path);

// The whole file, or nothing when a path cannot be written into it (a control character).
std::optional<std::string> desktopEntryText(const DesktopEntryPlaces& places, std::string_view label);

// The Name key of the [Desktop Entry] group, when it has one.
std::optional<std::string> desktopEntryName(std::string_view text);

// The text with the Name key of its [Desktop Entry] group set to label; every other line kept.
std::string withDesktopEntryName(std::string_view text, std::string_view label);

// Writes the icon (when its bytes differ) and the entry (when its text differs) through atomic
// replaces: true, or the error text. iconBytes empty: no icon.
std::variant<bool, std::string> enableDesktopEntry(const DesktopEntryPlaces& places, std::string_view label,
                                                   std::string_view iconBytes);
// Deletes the entry and its icon: false (also when there was none), or the error text of the entry.
std::variant<bool, std::string> disableDesktopEntry(const DesktopEntryPlaces& places);
// Relabels an existing entry, writing only when the Name changes; nothing for an absent entry.
std::optional<std::string> relabelDesktopEntry(const std::string& entryFile, std::string_view label);

}  // namespace glsm::platform
