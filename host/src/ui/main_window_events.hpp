#pragma once
// The main window's title and its close handling.

namespace glsm::ui {

class HostApplication;

// Title by the native language; every close request is refused and handed to the page as
// glsm-window-close-requested, except while the page's renderer has ended abnormally: then the host
// says so, reloads the page once the message is acknowledged, and a close request ends the program
// until the page is loaded again. Nothing happens when there is no main window.
void attachMainWindowHandling(HostApplication& app);

}  // namespace glsm::ui
