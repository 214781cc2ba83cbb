#pragma once
// The main window's title, its close handling, and bringing it back to the screen.

#include <optional>
#include <string>

#include "core/command_result.hpp"

namespace glsm::ui {

class HostApplication;

// Title by the native language; every close request is refused and handed to the page as
// glsm-window-close-requested, except while the page's renderer has ended abnormally: then the host
// says so, reloads the page once the message is acknowledged, and a close request ends the program
// until the page is loaded again. Nothing happens when there is no main window.
void attach_main_window_handling(HostApplication& app);

// Un-minimises, shows and focuses the main window, then sends `followUpEvent` when given.
// While a hide or restore animation runs, it tries again 380 ms later.
core::CommandResult restore_main_window(HostApplication& app, std::optional<std::string> followUpEvent = {});

}  // namespace glsm::ui
