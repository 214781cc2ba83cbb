#pragma once
// Bodies of the shell commands: the file manager's "open with" entry, its label after a language
// switch, and the removal of the user's data with the program's exit.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/command_result.hpp"
#include "core/native_language.hpp"

namespace glsm::core {

// true or false as asked, or the error text.
CommandResult setShellContextMenuEnabled(bool enabled, bool english);

// The entry as the language switch (set_ui_language) sees it.
class PlatformShellEntry final : public ShellEntryLabelControl {
 public:
  ShellEntryLookup lookUp() override;
  std::optional<std::string> writeLabel(const std::string& label) override;
};

// What the clean-up removes, checked, sorted and de-duplicated.
std::vector<std::string> userDataCleanupPaths();

// Starts the clean-up and then asks for the exit with code 0; a clean-up that cannot start is
// answered with the system's error text and the program goes on.
CommandResult cleanupUserDataAndExit(const std::function<void(int code)>& exit);

}  // namespace glsm::core
