/*
 * Wires the tray lifecycle to the real icon, main window, event loop and exit, then hands its
 * actions to the application's hooks. One heap-held TrayShell keeps the parts together: the
 * lifecycle reaches them through raw pointers in its environment, while the hooks own the shell.
 * The returned lifecycle is the same object the hooks act on.
 */
#include "ui/tray_shell.hpp"

#include <QCoreApplication>
#include <QTimer>

#include "core/app_config.hpp"
#include "core/shell_commands.hpp"
#include "ui/application.hpp"
#include "ui/main_window_port.hpp"
#include "ui/tray_icon.hpp"
#include "ui/ui_language_command.hpp"

namespace glsm::ui {

namespace {

struct TrayShell {
  QtTrayIcon icon;
  HostWindowPort window{nullptr};
  core::PlatformShellEntry entry;
  std::shared_ptr<core::TrayLifecycle> lifecycle;
};

}  // namespace

std::shared_ptr<core::TrayLifecycle> installTrayAndShell(HostApplication& app,
                                                            std::shared_ptr<core::TrayRuntimeState> state,
                                                            std::function<bool()> mainWindowReady) {
  auto shell = std::make_shared<TrayShell>();
  // The environment borrows through s, not shell: an owning capture kept by the lifecycle would
  // form a cycle, shell to lifecycle to shell, that never frees.
  TrayShell* s = shell.get();
  core::TrayEnvironment env;
  env.state = state;
  env.icons = &s->icon;
  // The window is looked up at each call, so a main window that does not exist yet, or no longer
  // does, gives nullptr instead of a stale pointer.
  env.mainWindow = [&app, s]() -> core::MainWindowPort* {
    HostWindow* main = app.window(config::kMainWindowLabel);
    if (!main) return nullptr;
    s->window.reset(main);
    return &s->window;
  };
  env.after = [](int delayMs, std::function<void()> task) { QTimer::singleShot(delayMs, qApp, std::move(task)); };
  env.sendEvent = [&app](const std::string& event) { app.emitToAll(event, "null"); };
  env.exit = [&app](int code) { app.requestExit(code); };
  env.mainWindowReady = std::move(mainWindowReady);
  shell->lifecycle = core::TrayLifecycle::create(std::move(env));

  auto& hooks = app.hooks();
  hooks.setSystemTrayEnabled = [shell](bool enabled) { return shell->lifecycle->setSystemTrayEnabled(enabled); };
  hooks.hideMainWindowToTray = [shell] { return shell->lifecycle->startHideToTray(); };
  hooks.restoreMainWindow = [shell] { return shell->lifecycle->restoreMainWindow(std::nullopt); };
  hooks.setShellContextMenuEnabled = [state](bool enabled) {
    return core::setShellContextMenuEnabled(enabled, state->english_ui.load());
  };
  hooks.cleanupUserDataAndExit = [&app] {
    return core::cleanupUserDataAndExit([&app](int code) { app.requestExit(code); });
  };
  // The hooks above keep the shell, and so the icon and the entry, alive for the whole run.
  installUiLanguageCommand(app, shell->lifecycle.get(), &shell->entry);
  return shell->lifecycle;
}

}  // namespace glsm::ui
