#pragma once
// Exit, developer tools, web links and the clipboard.

#include <optional>
#include <string>

#include "core/command_result.hpp"
#include "core/host_services.hpp"

namespace glsm::core {

// The trimmed address when it may be opened: http:// or https:// (exact letter case), a valid
// URL with a host, and no control characters. Nothing otherwise.
std::optional<std::string> acceptableExternalUrl(const std::string& url);

CommandResult exitApp(CommandContext& c);
CommandResult openMainDevtools(CommandContext& c);
CommandResult openExternalUrl(CommandContext& c, const std::string& url);
CommandResult readClipboardText(CommandContext& c);
CommandResult writeClipboardText(CommandContext& c, const std::string& text);

}  // namespace glsm::core
