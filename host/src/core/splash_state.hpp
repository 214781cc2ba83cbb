#pragma once
// The startup splash's shared state and the rules of its finish: the main window appears no earlier
// than three seconds after the splash began, whenever the page asks to finish.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace glsm::splash {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kMinimumShowTime{3000};
inline constexpr std::chrono::milliseconds kFinishPollInterval{50};
inline constexpr std::uint8_t kBeginProgress = 10;
inline constexpr std::uint8_t kFinishProgress = 100;

struct StartupSplashState {
  mutable std::mutex startedAtMutex;
  Clock::time_point startedAt = Clock::now();
  std::atomic<std::uint8_t> progress{0};
  std::atomic<bool> finishRequested{false};
  std::atomic<bool> finished{false};

  Clock::time_point readStartedAt() const {
    std::lock_guard lock(startedAtMutex);
    return startedAt;
  }
  void setStartedAt(Clock::time_point t) {
    std::lock_guard lock(startedAtMutex);
    startedAt = t;
  }
};

// Progress above 100 counts as 100.
constexpr std::uint8_t clampProgress(unsigned value) { return value > 100 ? 100 : static_cast<std::uint8_t>(value); }

// Each side of the splash window in logical pixels, 64 to 4096.
constexpr std::uint32_t clampSplashSide(std::uint32_t value) {
  return value < 64 ? 64 : (value > 4096 ? 4096 : value);
}

// What the splash's finish needs from its surroundings; `now` and `schedule` stand in for the clock and
// the GUI thread's single-shot timers.
struct FinishHooks {
  std::function<Clock::time_point()> now;
  std::function<void(std::chrono::milliseconds, std::function<void()>)> schedule;
  std::function<void()> applyStyle;
  std::function<void()> closeSplash;
  std::function<void(bool startMaximized)> showMain;
};

// Resets the state for a splash that begins now (progress 0, flags cleared).
void resetForBegin(StartupSplashState& state, Clock::time_point now);

// Stores the clamped progress; calls `send` with it when the splash window still exists.
std::uint8_t setSplashProgress(StartupSplashState& state, unsigned value, bool splashExists,
                                 const std::function<void(std::uint8_t)>& send);

// The first call starts the finish and answers true; later calls change nothing and answer false.
bool requestFinish(StartupSplashState& state, bool startMaximized, const FinishHooks& hooks);

// One pass of the finish: waits in steps of at most 50 ms until three seconds have passed since the
// splash began, re-asserting the splash's styling meanwhile; then closes it and shows the main window.
void runFinishStep(StartupSplashState& state, bool startMaximized, const FinishHooks& hooks);

// Time still missing to the minimum, rounded up to whole milliseconds; zero once it has passed.
std::chrono::milliseconds remainingShowTime(Clock::time_point startedAt, Clock::time_point now);

}  // namespace glsm::splash
