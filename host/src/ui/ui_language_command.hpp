#pragma once
// Registers set_ui_language: the language flag, the main window's title, the tray icon and the
// "Open with" entry's label. The tray and the entry are passed in by whoever owns them; without
// one (nullptr) the command finds no icon or no entry.

namespace glsm::core {
class TrayIconControl;
class ShellEntryLabelControl;
}  // namespace glsm::core

namespace glsm::ui {

class HostApplication;

// The pointers must outlive the application's run.
void installUiLanguageCommand(HostApplication& app, core::TrayIconControl* tray,
                                 core::ShellEntryLabelControl* shellEntry);

}  // namespace glsm::ui
