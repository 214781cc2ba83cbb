#include "ui/ui_language_command.hpp"

#include <QString>

#include "core/app_config.hpp"
#include "core/native_language.hpp"
#include "ui/application.hpp"
#include "ui/host_window.hpp"

namespace glsm::ui {

void install_ui_language_command(HostApplication& app, core::TrayIconControl* tray,
                                 core::ShellEntryLabelControl* shellEntry) {
  app.hooks().setUiLanguage = [&app, tray, shellEntry](const std::string& language) {
    core::NativeLanguageTargets targets;
    targets.state = &app.trayState();
    targets.tray = tray;
    targets.shellEntry = shellEntry;
    targets.setMainWindowTitle = [&app](const std::string& title) {
      if (HostWindow* main = app.window(config::kMainWindowLabel)) main->setWindowTitle(QString::fromStdString(title));
    };
    return core::setUiLanguage(targets, language);
  };
}

}  // namespace glsm::ui
