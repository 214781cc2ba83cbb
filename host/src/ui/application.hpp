#pragma once
// Builds the running application: the web profile, both windows with their web views and host
// interface, the command dispatch, and the one-time setup hook.
//
// Order: registerAppScheme() (before QApplication), QApplication, generatedContext() (any thread),
// runApplication(). runApplication creates the windows in the order of the window records, runs
// the setup hook once after both exist, and only then starts answering page commands (calls that
// arrive earlier wait in their page's queue).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/app_config.hpp"
#include "core/command_hooks.hpp"
#include "core/tray_state.hpp"

namespace glsm::core {
class RecoveryStore;
}

class QApplication;

namespace glsm::ui {

class HostWindow;

class HostApplication {
 public:
  virtual ~HostApplication() = default;

  // Windows by label ("main", "startup-splash"); nullptr when there is none.
  virtual HostWindow* window(const std::string& label) const = 0;

  // Sends a host event to every page; payloadJson is JSON text ("null", "42").
  // Safe to call from any thread (delivered on the main thread).
  virtual void emitToAll(const std::string& event, const std::string& payloadJson) = 0;

  // Slots for commands whose bodies live elsewhere; may be filled by the setup hook.
  virtual core::CommandHooks& hooks() = 0;
  virtual core::TrayRuntimeState& trayState() = 0;

  // Ends the event loop with this exit code. Safe to call from any thread.
  virtual void requestExit(int code) = 0;
};

// Returns an error text to abandon start-up, or nothing.
using SetupHook = std::function<std::optional<std::string>(HostApplication&)>;

struct ApplicationOptions {
  std::shared_ptr<core::TrayRuntimeState> trayState;  // a fresh one when null
  core::CommandHooks hooks;
  SetupHook setup;
  core::RecoveryStore* recovery = nullptr;  // the recovery commands' store; none: not available
  std::string recoveryKeptElsewhere;        // no store: another running instance keeps this folder
  // false: the main window is shown at start and the splash window stays hidden (no splash logic).
  // true: visibility follows the window records (main hidden, splash shown); the splash's finish
  // must then show the main window.
  bool visibilityFromWindowRecords = false;
};

// Runs the event loop; answers its exit code, or 101 after printing the setup error to stderr.
int runApplication(QApplication& qapp, const config::GeneratedContext& context, ApplicationOptions options);

}  // namespace glsm::ui
