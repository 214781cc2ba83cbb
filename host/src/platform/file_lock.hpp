#pragma once
// An advisory lock on a file that the system lets go when the process ends, however it ends.

#include <string>

namespace glsm::platform {

// Creates the file when missing and locks it for this process alone without waiting; answers the
// descriptor that holds the lock, or -1 when another process holds it or the file cannot be made.
int tryLockFile(const std::string& path);
void unlockFile(int fd);

}  // namespace glsm::platform
