/*
 * Carries out small commands by calling the services in CommandContext and folding each outcome
 * into a CommandResult. A missing service gives a failure result, except on exit, where nothing is
 * requested and the result is still null. Web addresses take a longer path: acceptableExternalUrl
 * filters them, and only the trimmed string it returns reaches the launcher.
 */
#include "core/small_commands.hpp"

#include <QUrl>

#include "core/utf8_text.hpp"

namespace glsm::core {

namespace {

bool hasControlCharacter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative, and the test
    // below 0x20 would reject every non-ASCII address.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // C1 controls U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> acceptableExternalUrl(const std::string& url) {
  const std::string trimmed = trimUnicodeWhitespace(url);
  // rfind from position 0 can match only at index 0, so this is a prefix test that does not scan
  // the rest.
  if (trimmed.rfind("https://", 0) != 0 && trimmed.rfind("http://", 0) != 0) return std::nullopt;
  // Runs after trimming, so a tab inside the address is refused (0x09 is below 0x20).
  if (hasControlCharacter(trimmed)) return std::nullopt;
  const QUrl parsed(QString::fromStdString(trimmed), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
  return trimmed;
}

CommandResult exitApp(CommandContext& c) {
  if (c.windows) c.windows->requestExit(0);
  return CommandResult::null();
}

CommandResult openMainDevtools(CommandContext& c) {
  if (!c.windows || !c.windows->openMainDevtools()) return CommandResult::failure("main window not found");
  return CommandResult::null();
}

CommandResult openExternalUrl(CommandContext& c, const std::string& url) {
  const auto accepted = acceptableExternalUrl(url);
  if (!accepted) return CommandResult::failure("unsupported external url");
  if (!c.launch) return CommandResult::failure("failed to open external url: 0");
  // A result that holds a value is a failure code, whatever its number; an empty one means the
  // launch went through.
  if (auto code = c.launch("xdg-open", {*accepted})) {
    return CommandResult::failure("failed to open external url: " + std::to_string(*code));
  }
  return CommandResult::null();
}

CommandResult readClipboardText(CommandContext& c) {
  if (!c.clipboard) return CommandResult::failure("The clipboard is not available.");
  auto read = c.clipboard->readText();
  if (read.error) return CommandResult::failure(*read.error);
  return CommandResult::optionalText(read.text);
}

CommandResult writeClipboardText(CommandContext& c, const std::string& text) {
  if (!c.clipboard) return CommandResult::failure("The clipboard is not available.");
  if (auto error = c.clipboard->writeText(text)) return CommandResult::failure(*error);
  return CommandResult::null();
}

}  // namespace glsm::core
