/*
 * Prepares command-line paths and web engine flags, polls for a main window through callbacks, and
 * runs a body on a thread with a chosen stack size. The functions share no state;
 * collectCommandLinePaths builds on makeAbsolute, and the others stand alone.
 */
#include "core/startup.hpp"

#include "core/open_queue.hpp"
#include "core/utf8_text.hpp"
#include "platform/large_stack_thread.hpp"

namespace fs = std::filesystem;

namespace glsm::startup {

fs::path makeAbsolute(const fs::path& path, const fs::path& cwd) {
  const fs::path full = path.is_absolute() ? path : cwd / path;
  fs::path out;
  for (const auto& part : full) {
    // A trailing slash shows up as an empty component. "./a.txt" against "/work" becomes
    // "/work/a.txt".
    if (part.empty() || part == ".") continue;
    out /= part;
  }
  // If every component was dropped, as for "." with an empty cwd, the joined path is returned
  // instead of an empty one.
  return out.empty() ? full : out;
}

std::vector<std::string> collectCommandLinePaths(const std::vector<std::string>& args, const fs::path& cwd) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    if (arg.empty()) continue;
    const fs::path absolute = makeAbsolute(fs::path(arg), cwd);
    if (queue::isTxtFileArg(absolute)) out.push_back(core::utf8Path(absolute));
  }
  return out;
}

std::optional<std::uint64_t> searchMainWindow(
    const std::vector<std::string>& titles, const std::function<std::optional<std::uint64_t>(const std::string&)>& find,
    const std::function<void(std::chrono::milliseconds)>& sleep, int attempts, std::chrono::milliseconds interval) {
  for (int i = 0; i < attempts; ++i) {
    for (const auto& title : titles) {
      if (auto found = find(title)) return found;
    }
    // With the default arguments a fruitless search sleeps 20 times 50 ms, about one second in
    // all.
    sleep(interval);
  }
  return std::nullopt;
}

std::string engineFlagsWithMemoryLimits(const std::string& existing) {
  if (existing.find("--js-flags") != std::string::npos) return existing;
  const std::string ours = "--js-flags=--heap-growing-percent=50";
  // Blank flags are replaced rather than extended, so the result has no leading space.
  if (existing.find_first_not_of(" \t") == std::string::npos) return ours;
  return existing + " " + ours;
}

LargeStackResult runOnLargeStack(const std::function<void()>& body, std::size_t stackBytes, const char* name) {
  switch (platform::runOnThreadWithStack(body, stackBytes, name)) {
    case platform::StackThreadResult::Ok: return LargeStackResult::Ok;
    case platform::StackThreadResult::ThreadFailed: return LargeStackResult::ThreadFailed;
    case platform::StackThreadResult::BodyFailed: break;
  }
  return LargeStackResult::BodyFailed;
}

}  // namespace glsm::startup
