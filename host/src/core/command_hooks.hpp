#pragma once
// Bodies of host commands that live outside the dispatch module (hand-over queue, tray and shell,
// interface language, splash). The dispatch table decodes their arguments and calls the
// slot; a slot left empty answers "command `<name>` is not available in this build".
//
// Slots run on the main thread, one command at a time, like every other command body.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/command_result.hpp"

namespace glsm::core {

struct CommandHooks {
  // 3
  std::function<CommandResult()> takePendingOpenFilePaths;
  // 13-17
  std::function<CommandResult(bool enabled)> setSystemTrayEnabled;
  std::function<CommandResult(bool enabled)> setShellContextMenuEnabled;
  std::function<CommandResult()> hideMainWindowToTray;
  std::function<CommandResult()> restoreMainWindow;
  std::function<CommandResult()> cleanupUserDataAndExit;
  // 18
  std::function<CommandResult(const std::string& language)> setUiLanguage;
  // 19-23
  std::function<CommandResult(std::uint8_t progress)> setStartupSplashProgress;
  std::function<CommandResult(bool startMaximized)> finishStartupSplash;
  std::function<CommandResult()> getStartupSplashProgress;
  std::function<CommandResult(std::uint32_t width, std::uint32_t height)> resizeStartupSplash;
  std::function<CommandResult()> readStartupSplashImageDataUrl;
  // Told after each flush_recovery_store (the page has sent what it had).
  std::function<void()> recoveryFlushed;
};

// The answer of a slot that nobody filled.
CommandResult unavailableCommand(const std::string& command);

}  // namespace glsm::core
