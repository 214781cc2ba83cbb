/*
 * Puts the language switch into the application's hooks: each call gathers the flag, tray, entry
 * and title as targets, lets the core change them, then brings Qt's translations in line.
 */
#include "ui/ui_language_command.hpp"

#include <QString>

#include "core/app_config.hpp"
#include "core/native_language.hpp"
#include "ui/application.hpp"
#include "ui/host_window.hpp"
#include "ui/qt_translations.hpp"

namespace glsm::ui {

void installUiLanguageCommand(HostApplication& app, core::TrayIconControl* tray,
                                 core::ShellEntryLabelControl* shellEntry) {
  app.hooks().setUiLanguage = [&app, tray, shellEntry](const std::string& language) {
    core::NativeLanguageTargets targets;
    targets.state = &app.trayState();
    targets.tray = tray;
    targets.shellEntry = shellEntry;
    targets.setMainWindowTitle = [&app](const std::string& title) {
      // Without a main window the title step does nothing.
      if (HostWindow* main = app.window(config::kMainWindowLabel)) main->setWindowTitle(QString::fromStdString(title));
    };
    auto result = core::setUiLanguage(targets, language);
    // The flag is set even when a later step failed; Qt's dialogs follow it.
    applyQtTranslations(app.trayState().english_ui.load());
    // The answer is the core's own, failure included.
    return result;
  };
}

}  // namespace glsm::ui
