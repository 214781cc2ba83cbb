#include "platform/process_memory.hpp"

namespace glsm::platform {

// The Windows heap returns large freed blocks by itself.
void return_freed_memory_promptly() {}

}  // namespace glsm::platform
