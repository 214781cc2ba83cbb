#pragma once
// The host half of the startup splash: its window's styling, progress events, the finish that hands
// over to the main window, and the bodies of the five splash commands.

#include <cstdint>
#include <memory>

#include "core/command_hooks.hpp"
#include "core/splash_state.hpp"

namespace glsm::ui {

class HostApplication;
class HostWindow;

struct SplashRuntime {
  HostApplication* app = nullptr;
  std::shared_ptr<splash::StartupSplashState> state;
  bool closed = false;  // the finish took the splash window away
};

// The splash window while it is on offer (not yet closed by the finish); nullptr otherwise.
HostWindow* liveSplashWindow(SplashRuntime& rt);

// Setup step: resets the state, styles the splash window and reports progress 10.
void beginStartupSplash(SplashRuntime& rt);

// Frameless, above other windows, out of the taskbar, never focused, opaque black; raised again.
void applySplashWindowStyle(SplashRuntime& rt);

// Stores the clamped progress and tells the pages while the splash window exists.
void setSplashProgress(SplashRuntime& rt, unsigned value);

// Fills the hooks of commands 19-23.
void installSplashCommands(const std::shared_ptr<SplashRuntime>& rt, core::CommandHooks& hooks);

// Shows, un-minimises, raises and activates the main window.
void bringMainWindowForward(HostWindow& main);

}  // namespace glsm::ui
