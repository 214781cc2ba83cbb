#pragma once
// Starts a program with an argument list (never through a shell) and does not wait for it.

#include <optional>
#include <string>
#include <vector>

namespace glsm::platform {

// `program` is looked up on PATH when it holds no "/". Answers the errno of a failed start
// (program missing, not executable, no processes left), or nothing once the program runs.
// The child runs detached (no zombie is left behind).
std::optional<int> launchDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace glsm::platform
