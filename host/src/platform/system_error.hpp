#pragma once
// The operating system's message for an error code, as "<message> (os error <code>)".

#include <string>

namespace glsm::platform {

std::string systemErrorText(int code);

}  // namespace glsm::platform
