#include "ui/main_window_events.hpp"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include "core/app_config.hpp"
#include "ui/application.hpp"
#include "ui/host_window.hpp"
#include "ui/splash_window.hpp"

namespace glsm::ui {

void attach_main_window_handling(HostApplication& app) {
  HostWindow* main = app.window(config::kMainWindowLabel);
  if (!main) return;
  main->setWindowTitle(QString::fromUtf8(app.trayState().english_ui ? config::kMainTitleEnglish
                                                                     : config::kMainTitleKorean));
  main->setCloseRequestHandler([&app] { app.emitToAll("glsm-window-close-requested", "null"); });
}

core::CommandResult restore_main_window(HostApplication& app, std::optional<std::string> followUpEvent) {
  HostWindow* main = app.window(config::kMainWindowLabel);
  if (!main) return core::CommandResult::failure("main window not found");
  auto& tray = app.trayState();
  if (tray.transition_in_progress) {
    QTimer::singleShot(380, qApp, [&app, followUpEvent] { restore_main_window(app, followUpEvent); });
    return core::CommandResult::null();
  }
  bring_main_window_forward(*main);
  tray.hidden_to_tray = false;
  tray.transition_in_progress = false;
  if (followUpEvent) app.emitToAll(*followUpEvent, "null");
  return core::CommandResult::null();
}

}  // namespace glsm::ui
