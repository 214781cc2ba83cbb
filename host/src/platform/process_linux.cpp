#include "platform/process.hpp"

#include <unistd.h>

namespace glsm::platform {

bool runningAsRoot() { return geteuid() == 0; }

}  // namespace glsm::platform
