#include "platform/system_error.hpp"

#include <cstring>

namespace glsm::platform {

std::string systemErrorText(int code) {
  if (auto own = ownErrorText(code)) return *own;
  char buf[256];
  // GNU strerror_r: answers a pointer that may or may not be buf.
  const char* message = strerror_r(code, buf, sizeof buf);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace glsm::platform
