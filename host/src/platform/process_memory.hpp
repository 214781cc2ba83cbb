#pragma once
// How the program's processes give memory back to the system.

namespace glsm::platform {

// Large blocks of the C library's heap go back to the system when they are freed, in this process and
// in the web engine's processes started after the call (they take the setting from their environment):
// a long document passes through many such blocks, and a heap that keeps them holds hundreds of
// megabytes it no longer uses. Settings the user made in the environment are left as they are.
void returnFreedMemoryPromptly();

}  // namespace glsm::platform
