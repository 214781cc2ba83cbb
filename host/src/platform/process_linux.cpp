/*
 * Reports whether the process runs with root's effective user id, and the path of its executable
 * file.
 */
#include "platform/process.hpp"

#include <unistd.h>

#include <vector>

namespace glsm::platform {

bool runningAsRoot() { return geteuid() == 0; }

std::optional<std::string> executablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    // readlink cuts silently, so a full buffer may hold a truncated path and is doubled, up to 1
    // MiB.
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    if (buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace glsm::platform
