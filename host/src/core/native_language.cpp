/*
 * Applies a language choice to the window title, the tray icon and the label of the shell entry.
 * setUiLanguage first runs applyNativeUiLanguage, which stores the choice in the shared tray
 * state, then picks the entry's label from that state. The first error ends the sequence, and
 * steps already done stay done.
 */
#include "core/native_language.hpp"

#include "core/app_config.hpp"

namespace glsm::core {

const char* shellEntryLabel(bool english) { return english ? kShellEntryLabelEnglish : kShellEntryLabelKorean; }

const char* mainWindowTitleFor(bool english) { return english ? config::kMainTitleEnglish : config::kMainTitleKorean; }

std::optional<std::string> applyNativeUiLanguage(NativeLanguageTargets& targets, const std::string& language) {
  const bool english = isEnglishUiLanguage(language);
  TrayRuntimeState& state = *targets.state;
  state.english_ui = english;
  if (targets.setMainWindowTitle) targets.setMainWindowTitle(mainWindowTitleFor(english));
  if (!targets.tray) return std::nullopt;
  if (targets.tray->iconExists()) {
    // The menu and the tooltip take their language when the icon is built.
    targets.tray->removeIcon();
    return targets.tray->ensureIcon();
  }
  // With no icon present, one is built only when the state calls for it.
  if (state.tray_enabled || state.hidden_to_tray) return targets.tray->ensureIcon();
  return std::nullopt;
}

CommandResult setUiLanguage(NativeLanguageTargets& targets, const std::string& language) {
  if (auto error = applyNativeUiLanguage(targets, language)) return CommandResult::failure(*error);
  if (!targets.shellEntry) return CommandResult::null();
  const ShellEntryLookup found = targets.shellEntry->lookUp();
  if (found.error) return CommandResult::failure(*found.error);
  // A language change does not create an entry, and a label that already matches is not written
  // again.
  if (!found.exists) return CommandResult::null();
  const std::string wanted = shellEntryLabel(targets.state->english_ui);
  if (found.label && *found.label == wanted) return CommandResult::null();
  if (auto error = targets.shellEntry->writeLabel(wanted)) return CommandResult::failure(*error);
  return CommandResult::null();
}

}  // namespace glsm::core
