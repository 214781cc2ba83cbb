#pragma once
// A termination signal with a recovery store: the page is asked to send what it has not sent yet,
// the store is written out, and only then the orderly exit runs.

#include <functional>

namespace glsm::core {
class RecoveryStore;
}

namespace glsm::ui {

class HostApplication;

// How long the page has to send its last changes; a second signal does not wait for it.
inline constexpr int kPageFlushLimitMs = 1500;

// Answers the handler for a termination signal and hooks the page's answer (flush_recovery_store).
// Without a store the handler exits at once.
std::function<void()> recoveryExitOnSignal(HostApplication& app, core::RecoveryStore* store);

// Tells the pages when the store's files start to fail to be written and when they are written
// again: the event glsm-recovery-write-status with {"failing": bool, "message": text or null}.
void report_recovery_write_status(HostApplication& app, core::RecoveryStore* store);

}  // namespace glsm::ui
