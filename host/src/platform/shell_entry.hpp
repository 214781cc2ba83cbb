#pragma once
// The file manager's "open with" entry for text files, in the platform's own form: a desktop entry
// on Linux, a shell verb under the current user's registry on Windows.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace glsm::platform {

// Adds or brings up to date (enabled) or removes the entry. The answer is `enabled` or the error
// text. iconPng: the image the entry shows where the platform needs a file for it.
std::variant<bool, std::string> setShellEntryEnabled(bool enabled, std::string_view label, std::string_view iconPng);

// What a look at the entry found: whether it exists, its label (none when missing or not a text),
// or the error text of a failed look.
struct ShellEntryLabelLook {
  bool exists = false;
  std::optional<std::string> label;
  std::optional<std::string> error;
};
ShellEntryLabelLook lookUpShellEntryLabel();

// Gives an existing entry this label (after a language switch); nothing, or the error text.
std::optional<std::string> writeShellEntryLabel(std::string_view label);

}  // namespace glsm::platform
