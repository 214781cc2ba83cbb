/*
 * Connects the shell commands to the platform layer, supplying the label, icon and names it needs
 * and turning its error texts into command failures. No state is held here between calls.
 */
#include "core/shell_commands.hpp"

#include "core/app_config.hpp"
#include "core/icon.hpp"
#include "core/open_queue.hpp"
#include "platform/shell_entry.hpp"
#include "platform/user_data_cleanup.hpp"

namespace glsm::core {

namespace {

// The view copies nothing, so it is good only while the image bytes behind it live.
std::string_view entryIconPng() {
  const auto png = icon::pngFromIco(icon::applicationIconFile());
  return {reinterpret_cast<const char*>(png.data()), png.size()};
}

}  // namespace

CommandResult setShellContextMenuEnabled(bool enabled, bool english) {
  auto result = platform::setShellEntryEnabled(enabled, shellEntryLabel(english), entryIconPng());
  // A string in the result is the error, a bool the state; std::get<bool> below would throw if
  // this case did not return first.
  if (auto* error = std::get_if<std::string>(&result)) return CommandResult::failure(*error);
  return CommandResult::boolean(std::get<bool>(result));
}

ShellEntryLookup PlatformShellEntry::lookUp() {
  const auto look = platform::lookUpShellEntryLabel();
  return {look.exists, look.label, look.error};
}

std::optional<std::string> PlatformShellEntry::writeLabel(const std::string& label) {
  return platform::writeShellEntryLabel(label);
}

std::vector<std::string> userDataCleanupPaths() {
  const std::string id = config::kAppIdentifier;
  // The rule and the candidates are built from the same identifier and queue folder name, so a
  // change to one must be made in both.
  const platform::CleanupRule rule{id, {id, queue::kQueueFolderName, id + ".desktop", id + ".png"}};
  return platform::cleanupPathList(platform::userDataCleanupCandidates(id, queue::kQueueFolderName), rule);
}

CommandResult cleanupUserDataAndExit(const std::function<void(int code)>& exit) {
  if (auto error = platform::startUserDataCleanup(userDataCleanupPaths())) return CommandResult::failure(*error);
  // An empty callback is allowed: the clean-up has started, and the answer is null without an exit
  // being asked for.
  if (exit) exit(0);
  return CommandResult::null();
}

}  // namespace glsm::core
