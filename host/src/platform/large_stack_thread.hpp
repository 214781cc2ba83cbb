#pragma once
// A thread of its own with a stack of a given size, for work that recurses deeper than the main
// thread's stack allows.

#include <cstddef>
#include <functional>

namespace glsm::platform {

enum class StackThreadResult { Ok, ThreadFailed, BodyFailed };

// Runs `body` on a thread named `name` (may be null) with a stack of `stackBytes` and waits for it to
// end. BodyFailed when the body throws.
StackThreadResult runOnThreadWithStack(const std::function<void()>& body, std::size_t stackBytes, const char* name);

}  // namespace glsm::platform
