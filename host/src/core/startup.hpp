#pragma once
// Display-free pieces of the host's start-up: the command-line paths, the later launch's search for the
// running main window, and the configuration thread with its large stack.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glsm::startup {

inline constexpr int kWindowSearchAttempts = 20;
inline constexpr std::chrono::milliseconds kWindowSearchInterval{50};

inline constexpr std::size_t kConfigThreadStackBytes = 8u * 1024u * 1024u;

// `path` made absolute against `cwd`, with "." and empty components dropped ("..", links and letter
// case stay as given).
std::filesystem::path makeAbsolute(const std::filesystem::path& path, const std::filesystem::path& cwd);

// The arguments after the program's own path that name txt files, made absolute, in order.
std::vector<std::string> collectCommandLinePaths(const std::vector<std::string>& args,
                                                    const std::filesystem::path& cwd);

// Up to `attempts` rounds; each asks `find` for every title in turn and ends at the first window found,
// else sleeps `interval` (also after the last round).
std::optional<std::uint64_t> searchMainWindow(
    const std::vector<std::string>& titles, const std::function<std::optional<std::uint64_t>(const std::string&)>& find,
    const std::function<void(std::chrono::milliseconds)>& sleep, int attempts = kWindowSearchAttempts,
    std::chrono::milliseconds interval = kWindowSearchInterval);

// The web engine's command-line flags `existing` (QTWEBENGINE_CHROMIUM_FLAGS) with its script heap
// told to grow by half over what it kept at its last full collection, not by up to four times:
// typing in a long document leaves a long text behind on each key, which a heap that grows freely
// holds by the hundred megabytes. Less than half makes those texts bring on a full collection
// every key or two (a tenth: about 8 ms of the page's thread a key at 10 MB). Flags that set the
// script engine's own already are kept as given.
std::string engineFlagsWithMemoryLimits(const std::string& existing);

enum class LargeStackResult { Ok, ThreadFailed, BodyFailed };

// Runs `body` on a named thread with a stack of `stackBytes` and waits for it. BodyFailed when the body
// throws.
LargeStackResult runOnLargeStack(const std::function<void()>& body, std::size_t stackBytes, const char* name);

}  // namespace glsm::startup
