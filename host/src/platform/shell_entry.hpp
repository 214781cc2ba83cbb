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

// After a language switch: gives an existing entry the new label; creates nothing.
std::optional<std::string> refreshShellEntryLabel(std::string_view label);

}  // namespace glsm::platform
