#pragma once
// Puts the tray and the shell commands into the running application: the tray lifecycle over the
// real tray icon, main window and event loop, and the bodies of set_system_tray_enabled,
// set_shell_context_menu_enabled, hide_main_window_to_tray, restore_main_window,
// cleanup_user_data_and_exit, and set_ui_language with the real icon and entry.

#include <functional>
#include <memory>

#include "core/tray_lifecycle.hpp"

namespace glsm::ui {

class HostApplication;

// Fills the hooks; the lifecycle answers for the tray from then on (its setup step,
// initFromSettings, is the caller's).
// mainWindowReady says whether the main window has been shown yet (not while the splash stands).
std::shared_ptr<core::TrayLifecycle> installTrayAndShell(HostApplication& app,
                                                            std::shared_ptr<core::TrayRuntimeState> state,
                                                            std::function<bool()> mainWindowReady = {});

}  // namespace glsm::ui
