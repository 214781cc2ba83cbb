/*
 * Decides through flock() which process is the first instance, and carries wake-ups from later
 * launches to it over a Unix stream socket. The first instance takes the lock, then creates the
 * listener and drains it whenever connections wait; a later launch only connects and sends. The
 * lock must come before the listener, because creating the listener removes whatever socket file
 * is at that path.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace glsm::platform {

namespace {

// The path must leave room for a closing zero, which the memset supplies. sun_path has 108 bytes
// on Linux, so 107 bytes fit and 108 are refused instead of cut.
bool fillAddress(const std::filesystem::path& socketPath, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& s = socketPath.native();
  if (s.empty() || s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.data(), s.size());
  return true;
}

}  // namespace

InstanceLock acquireSingleInstanceLock(const std::filesystem::path& dir) {
  InstanceLock lock;
  if (dir.empty()) return lock;
  const auto path = dir / kSingleInstanceLockName;
  // O_CLOEXEC: the web engine's helper processes must not inherit (and so keep) the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return lock;
  // The lock counts only on a regular file owned by the effective user; anything else ends as
  // Plain.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return lock;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    lock.role = InstanceRole::First;
    lock.fd = fd;
    return lock;
  }
  // Saved first, since close() may overwrite errno. EWOULDBLOCK means another holder exists; other
  // errors mean locking itself failed.
  const int err = errno;
  ::close(fd);
  lock.role = err == EWOULDBLOCK ? InstanceRole::Later : InstanceRole::Plain;
  return lock;
}

// Closing the descriptor gives up the lock, and -1 makes a second call harmless. The lock file
// stays on disk.
void releaseSingleInstanceLock(InstanceLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);
  lock.fd = -1;
}

int createRestoreListener(const std::filesystem::path& socketPath) {
  sockaddr_un addr;
  if (!fillAddress(socketPath, addr)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  ::unlink(socketPath.c_str());
  // bind() fails on a path that already exists, which is why the old file is unlinked first.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  ::chmod(socketPath.c_str(), 0600);
  return fd;
}

// Without a listener the path is left alone, as the socket there may be another instance's.
void closeRestoreListener(int fd, const std::filesystem::path& socketPath) {
  if (fd < 0) return;
  ::close(fd);
  ::unlink(socketPath.c_str());
}

int drainRestoreSignals(int listenFd) {
  int count = 0;
  for (;;) {
    // The loop relies on the listener being non-blocking: an empty queue then fails with EAGAIN
    // and ends it.
    int conn = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (conn < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    ucred cred {};
    socklen_t len = sizeof cred;
    // The connection itself is the signal, so the sent byte is not read.
    if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid()) ++count;
    ::close(conn);
  }
  return count;
}

bool signalRestore(const std::filesystem::path& socketPath) {
  sockaddr_un addr;
  if (!fillAddress(socketPath, addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  bool ok = rc == 0;
  if (ok) {
    const char byte = 1;
    // MSG_NOSIGNAL turns a connection already closed by the listener into a false answer instead
    // of a SIGPIPE that would end this process.
    ok = ::send(fd, &byte, 1, MSG_NOSIGNAL) == 1;
  }
  ::close(fd);
  return ok;
}

}  // namespace glsm::platform
