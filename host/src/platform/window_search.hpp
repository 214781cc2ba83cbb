#pragma once
// Top-level windows of the desktop by title, through the window manager where one runs (X11).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace glsm::platform {

struct WindowSystem;

// Nothing when there is no display to talk to.
std::shared_ptr<WindowSystem> connectWindowSystem();

// A managed (or, without a window manager, mapped) top-level window whose title is exactly `title`.
std::optional<std::uint64_t> findWindowByTitle(WindowSystem& ws, const std::string& title);

// Un-minimises the window when it is minimised, raises it and asks for it to become the active window.
void bringWindowForward(WindowSystem& ws, std::uint64_t window);

// The same, for a process that leaves right afterwards: window managers now and then drop the
// first request for a minimised window, so it is checked and asked again (up to 5 times, 50 ms apart).
void bringWindowForwardAndCheck(WindowSystem& ws, std::uint64_t window);

// Asks the window manager to leave the window out of the taskbar and the pager.
void keepOutOfTaskbar(WindowSystem& ws, std::uint64_t window);

// The same for a window that is not mapped yet: the state goes into its property, which the window
// manager reads when it maps the window, so no taskbar entry is ever shown for it.
void keepOutOfTaskbarBeforeMap(WindowSystem& ws, std::uint64_t window);

}  // namespace glsm::platform
