/*
 * Keeps the splash's start time, progress and finish flags, and runs the finish as a chain of
 * scheduled steps. requestFinish lets one call through until resetForBegin clears the flag;
 * runFinishStep then reschedules itself until the minimum time is over.
 */
#include "core/splash_state.hpp"

#include <algorithm>

namespace glsm::splash {

void resetForBegin(StartupSplashState& state, Clock::time_point now) {
  state.setStartedAt(now);
  state.progress.store(0);
  state.finishRequested.store(false);
  state.finished.store(false);
}

std::uint8_t setSplashProgress(StartupSplashState& state, unsigned value, bool splashExists,
                                 const std::function<void(std::uint8_t)>& send) {
  const std::uint8_t stored = clampProgress(value);
  state.progress.store(stored);
  if (splashExists && send) send(stored);
  return stored;
}

std::chrono::milliseconds remainingShowTime(Clock::time_point startedAt, Clock::time_point now) {
  const auto elapsed = now - startedAt;
  if (elapsed >= kMinimumShowTime) return std::chrono::milliseconds{0};
  // Rounding up keeps the wait from ending early: 0.4 ms left gives 1 ms, not 0.
  return std::chrono::ceil<std::chrono::milliseconds>(kMinimumShowTime - elapsed);
}

bool requestFinish(StartupSplashState& state, bool startMaximized, const FinishHooks& hooks) {
  // exchange tests and sets in one step, so two calls at once cannot both start the finish.
  if (state.finishRequested.exchange(true)) return false;
  runFinishStep(state, startMaximized, hooks);
  return true;
}

void runFinishStep(StartupSplashState& state, bool startMaximized, const FinishHooks& hooks) {
  const auto missing = remainingShowTime(state.readStartedAt(), hooks.now());
  if (missing.count() > 0) {
    if (hooks.applyStyle) hooks.applyStyle();
    const auto wait = std::min(missing, std::chrono::duration_cast<std::chrono::milliseconds>(kFinishPollInterval));
    // With 120 ms missing the waits are 50, 50 and about 20 ms. The task copies the hooks but
    // refers to the state, which must outlive it.
    hooks.schedule(wait, [&state, startMaximized, hooks] { runFinishStep(state, startMaximized, hooks); });
    return;
  }
  if (hooks.applyStyle) hooks.applyStyle();
  if (hooks.closeSplash) hooks.closeSplash();
  if (hooks.showMain) hooks.showMain(startMaximized);
  state.finished.store(true);
}

}  // namespace glsm::splash
