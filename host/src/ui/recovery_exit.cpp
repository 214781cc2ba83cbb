#include "ui/recovery_exit.hpp"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/json_writer.hpp"
#include "core/recovery_store.hpp"
#include "ui/application.hpp"

namespace glsm::ui {

std::function<void()> recoveryExitOnSignal(HostApplication& app, core::RecoveryStore* store) {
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

void report_recovery_write_status(HostApplication& app, core::RecoveryStore* store) {
  if (!store) return;
  // called on the store's worker thread; emitToAll hands the event to the main thread
  store->setWriteStatusListener([&app](const std::optional<std::string>& failure) {
    nlohmann::json payload = {{"failing", failure.has_value()},
                              {"message", failure ? nlohmann::json(*failure) : nlohmann::json()}};
    app.emitToAll("glsm-recovery-write-status", core::writeCompactJson(payload));
  });
  // the application ends before the store does: no call may reach it after the event loop
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [store] {
    store->setWriteStatusListener({});
  });
}

}  // namespace glsm::ui
