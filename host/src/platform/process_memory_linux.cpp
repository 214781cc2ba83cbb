#include "platform/process_memory.hpp"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace glsm::platform {

void returnFreedMemoryPromptly() {
#if defined(__GLIBC__)
  // glibc's defaults, held fixed: left to itself it raises the threshold to the largest block freed,
  // after which blocks of that size stay in the heap for good
  constexpr int kThresholdBytes = 128 * 1024;
  if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) mallopt(M_MMAP_THRESHOLD, kThresholdBytes);
  if (!std::getenv("MALLOC_TRIM_THRESHOLD_")) mallopt(M_TRIM_THRESHOLD, kThresholdBytes);
  ::setenv("MALLOC_MMAP_THRESHOLD_", "131072", 0);
  ::setenv("MALLOC_TRIM_THRESHOLD_", "131072", 0);
#endif
}

}  // namespace glsm::platform
