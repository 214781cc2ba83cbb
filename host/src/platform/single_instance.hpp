#pragma once
// One instance per user: a lock the kernel drops with its holder, and a local socket through which a
// later launch wakes the running instance.

#include <filesystem>

namespace glsm::platform {

enum class InstanceRole {
  First,  // holds the lock
  Later,  // another process holds the lock
  Plain,  // no lock could be had at all (no runtime folder, lock file unusable)
};

struct InstanceLock {
  InstanceRole role = InstanceRole::Plain;
  int fd = -1;  // open lock file while role is First
};

inline constexpr const char* kSingleInstanceLockName = "Brenmoor_Quillmark_SingleInstance.lock";
inline constexpr const char* kRestoreSocketName = "Brenmoor_Quillmark_RestoreEvent.sock";

// flock() on the lock file in `dir`; the lock is held until release or process end.
InstanceLock acquireSingleInstanceLock(const std::filesystem::path& dir);
void releaseSingleInstanceLock(InstanceLock& lock);

// Listening socket at `socketPath` (a stale file left by a dead instance is replaced). -1 on failure.
// Only call while holding the single-instance lock.
int createRestoreListener(const std::filesystem::path& socketPath);
void closeRestoreListener(int fd, const std::filesystem::path& socketPath);

// Accepts every connection waiting on the listener without blocking and closes it again. Answers how
// many came from this same user; connections of other users are dropped and not counted.
int drainRestoreSignals(int listenFd);

// A later launch's wake-up: connects to the running instance's socket and sends one byte.
bool signalRestore(const std::filesystem::path& socketPath);

}  // namespace glsm::platform
