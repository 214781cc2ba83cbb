#pragma once

namespace glsm::platform {

// Chromium's sandbox cannot start for root; the web engine must then run without it.
bool runningAsRoot();

}  // namespace glsm::platform
