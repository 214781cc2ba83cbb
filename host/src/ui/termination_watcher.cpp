/*
 * Calls onSignal from the GUI thread's event loop once the signal pipe is readable. The pipe is
 * drained first, so several waiting signals give one call.
 */
#include "ui/termination_watcher.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/termination_signals.hpp"

namespace glsm::ui {

void watchTerminationSignals(int readFd, std::function<void()> onSignal) {
  if (readFd < 0) return;
  auto* notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [readFd, onSignal = std::move(onSignal)] {
    if (platform::drainTerminationSignals(readFd) > 0) onSignal();
  });
}

}  // namespace glsm::ui
