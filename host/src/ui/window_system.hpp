#pragma once
// The desktop's window system as the host's windows live in it: a connection of its own to the X
// server the toolkit uses, made once; nothing on other platforms (Wayland, offscreen).

#include "platform/window_search.hpp"

namespace glsm::ui {

platform::WindowSystem* desktopWindowSystem();

}  // namespace glsm::ui
