#pragma once
// Runs the orderly exit when a termination signal arrives (see platform/termination_signals).

#include <functional>

namespace glsm::ui {

// Watches the signal pipe on the GUI thread; onSignal runs there. Does nothing for fd < 0.
void watchTerminationSignals(int readFd, std::function<void()> onSignal);

}  // namespace glsm::ui
