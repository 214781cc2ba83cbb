/*
 * Calls onWake on the GUI thread when the listening socket becomes readable. Draining empties the
 * socket, which would otherwise keep the notifier firing.
 */
#include "ui/restore_watcher.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/single_instance.hpp"

namespace glsm::ui {

void spawnRestoreEventWatcher(int listenFd, std::function<void()> onWake) {
  if (listenFd < 0) return;
  auto* notifier = new QSocketNotifier(listenFd, QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [listenFd, onWake = std::move(onWake)] {
    if (platform::drainRestoreSignals(listenFd) > 0) onWake();
  });
}

}  // namespace glsm::ui
