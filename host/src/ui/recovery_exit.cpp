#include "ui/recovery_exit.hpp"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <memory>

#include "core/recovery_store.hpp"
#include "ui/application.hpp"

namespace glsm::ui {

std::function<void()> recovery_exit_on_signal(HostApplication& app, core::RecoveryStore* store) {
  if (!store) return [&app] { app.requestExit(0); };
  struct Exit {
    bool asked = false;
    bool done = false;
  };
  auto state = std::make_shared<Exit>();
  auto finish = [&app, store, state] {
    if (state->done) return;
    state->done = true;
    store->flush(std::chrono::seconds(3));
    app.requestExit(0);
  };
  app.hooks().recoveryFlushed = [state, finish] {
    if (state->asked) finish();
  };
  return [&app, state, finish] {
    if (state->asked) {
      finish();
      return;
    }
    state->asked = true;
    app.emitToAll("glsm-recovery-flush-requested", "null");
    QTimer::singleShot(kPageFlushLimitMs, qApp, finish);
  };
}

}  // namespace glsm::ui
