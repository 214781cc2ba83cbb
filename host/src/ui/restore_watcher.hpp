#pragma once
// Wakes the running instance when a later launch knocks on its restore socket.

#include <functional>

namespace glsm::ui {

// Watches the listening socket on the GUI thread. Knocks that arrive while the loop is busy are
// taken together and give one call of `onWake`. Does nothing for fd < 0.
void spawnRestoreEventWatcher(int listenFd, std::function<void()> onWake);

}  // namespace glsm::ui
