#pragma once

#include <optional>
#include <string>

namespace glsm::platform {

// Chromium's sandbox cannot start for root; the web engine must then run without it.
bool runningAsRoot();

// The running program's own file (/proc/self/exe), or nothing when the system cannot tell.
std::optional<std::string> executablePath();

}  // namespace glsm::platform
