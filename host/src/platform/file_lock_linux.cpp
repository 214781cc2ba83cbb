/*
 * Takes an exclusive flock without waiting; the lock belongs to the open descriptor, which the
 * caller must keep until unlockFile closes it.
 */
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace glsm::platform {

int tryLockFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void unlockFile(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace glsm::platform
