#pragma once
// The host's own texts follow one language flag (TrayRuntimeState::english_ui): the main window's
// title, the dialog titles, the tray icon's menu and tooltip, the "Open with" entry's label.
// set_ui_language sets the flag from the page's language and brings the title, the tray icon and the
// entry's label in line. The tray icon and the entry are ports: the tray and shell layer implements
// them (QSystemTrayIcon; a desktop entry here, the registry on Windows), tests use fakes.

#include <functional>
#include <optional>
#include <string>

#include "core/command_result.hpp"
#include "core/tray_state.hpp"

namespace glsm::core {

inline constexpr const char* kShellEntryLabelKorean = "퀼마크로 열기";
inline constexpr const char* kShellEntryLabelEnglish = "Open with Quillmark";

const char* shellEntryLabel(bool english);
const char* mainWindowTitleFor(bool english);

// The tray icon "glossmith-main-tray".
class TrayIconControl {
 public:
  virtual ~TrayIconControl() = default;
  virtual bool iconExists() const = 0;
  virtual void removeIcon() = 0;
  // Creates the icon when it is absent (nothing when it exists), its texts in the language of
  // english_ui at this moment; nothing, or the toolkit's error text.
  virtual std::optional<std::string> ensureIcon() = 0;
};

// What a look at the "Open with" entry found: no entry, an entry with its current label (none when
// the label is missing or not a text), or the error text of a failed look.
struct ShellEntryLookup {
  bool exists = false;
  std::optional<std::string> label;
  std::optional<std::string> error;
};

// The "Open with" entry for .txt files. Creating and removing it belongs to the shell integration;
// the language only relabels an entry that exists.
class ShellEntryLabelControl {
 public:
  virtual ~ShellEntryLabelControl() = default;
  virtual ShellEntryLookup lookUp() = 0;
  // Writes the entry's label; nothing, or the error text.
  virtual std::optional<std::string> writeLabel(const std::string& label) = 0;
};

struct NativeLanguageTargets {
  TrayRuntimeState* state = nullptr;
  TrayIconControl* tray = nullptr;
  // Asks for the main window's title; does nothing when there is no main window (its failure is ignored).
  std::function<void(const std::string& title)> setMainWindowTitle;
  ShellEntryLabelControl* shellEntry = nullptr;
};

// English exactly for "en" in any letter case (isEnglishUiLanguage).
// Sets the flag, retitles the main window, rebuilds an existing tray icon in the new language (or
// creates it when the tray is enabled or the window is hidden in it). Nothing, or the tray's error.
std::optional<std::string> applyNativeUiLanguage(NativeLanguageTargets& targets, const std::string& language);

// The host command: applyNativeUiLanguage, then the entry's label when the entry exists, written only
// when it differs. A failing step answers its text; the steps before it stay done.
CommandResult setUiLanguage(NativeLanguageTargets& targets, const std::string& language);

}  // namespace glsm::core
