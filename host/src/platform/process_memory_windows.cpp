#include "platform/process_memory.hpp"

namespace glsm::platform {

// The Windows heap returns large freed blocks by itself.
void returnFreedMemoryPromptly() {}

}  // namespace glsm::platform
