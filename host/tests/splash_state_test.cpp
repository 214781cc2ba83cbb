/*
 * Tests the splash state without a window or real waiting. FakeLoop stands in for the main loop:
 * its hooks hand the finish a clock, a timer queue and log entries for styling, closing and
 * showing. A test begins the state, moves the clock, requests the finish and then runs the queue,
 * after which the log tells what happened at which moment. The progress and size tests at the end
 * need no loop.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/splash_state.hpp"

using namespace glsm::splash;
using namespace std::chrono_literals;

namespace {

// A clock that only moves when a timer fires, and a log of what the finish did at which moment.
struct FakeLoop {
  Clock::time_point now = Clock::time_point{} + 1000s;
  std::deque<std::pair<Clock::time_point, std::function<void()>>> timers;
  std::vector<std::chrono::milliseconds> delays;
  std::vector<std::pair<std::string, Clock::duration>> log;
  // Initialized from now, so it must stay declared after it. Log times count from here, which is
  // also the begin in the tests that read them.
  Clock::time_point origin = now;

  // The hooks capture this, so the loop has to outlive them and stay where it is.
  FinishHooks hooks() {
    FinishHooks h;
    h.now = [this] { return now; };
    h.schedule = [this](std::chrono::milliseconds d, std::function<void()> fn) {
      delays.push_back(d);
      timers.emplace_back(now + d, std::move(fn));
    };
    h.applyStyle = [this] { log.emplace_back("style", now - origin); };
    h.closeSplash = [this] { log.emplace_back("close", now - origin); };
    h.showMain = [this](bool maximized) { log.emplace_back(maximized ? "show-max" : "show", now - origin); };
    return h;
  }
  // Timers fire in the order they were queued, not by due time, which is enough while one step
  // queues the next. The entry is taken off before the call because the callback may add another,
  // and the clock moves first because the callback reads it.
  void run() {
    while (!timers.empty()) {
      auto [at, fn] = std::move(timers.front());
      timers.pop_front();
      now = at;
      fn();
    }
  }
  Clock::duration when(const std::string& what) const {
    for (const auto& [w, t] : log)
      if (w == what) return t;
    // Stands for "did not happen"; no logged time can be this small.
    return Clock::duration::min();
  }
};

}  // namespace

TEST(SplashFinish, FinishAtHalfASecondClosesTheSplashAtThreeSeconds) {
  FakeLoop loop;
  StartupSplashState state;
  resetForBegin(state, loop.now);
  loop.now += 500ms;
  ASSERT_TRUE(requestFinish(state, false, loop.hooks()));
  // Requesting the finish is not finishing: the flag stays false until the splash has had its
  // minimum time.
  EXPECT_FALSE(state.finished);
  loop.run();
  EXPECT_EQ(loop.when("close"), 3000ms);
  EXPECT_EQ(loop.when("show"), 3000ms);
  EXPECT_TRUE(state.finished);
  // Steps of 50 ms at most, restyling on each.
  ASSERT_EQ(loop.delays.size(), 50u);
  for (auto d : loop.delays) EXPECT_EQ(d, 50ms);
  // After 500 ms, 2500 ms are missing, which makes 50 waits. One styling pass before the first
  // wait and one after each gives 51.
  EXPECT_EQ(std::count_if(loop.log.begin(), loop.log.end(), [](auto& e) { return e.first == "style"; }), 51);
}

TEST(SplashFinish, TheLastWaitIsOnlyWhatIsMissingRoundedUp) {
  FakeLoop loop;
  StartupSplashState state;
  resetForBegin(state, loop.now);
  // The splash has been up for 2980.3 ms, so 19.7 ms are missing and the wait is 20 ms. Rounded
  // down to 19 ms, the timer would fire before the three seconds are over.
  loop.now += 2980ms + 300us;
  requestFinish(state, true, loop.hooks());
  loop.run();
  ASSERT_EQ(loop.delays, std::vector<std::chrono::milliseconds>{20ms});
  EXPECT_EQ(loop.when("show-max"), 3000ms + 300us);
  EXPECT_GE(loop.when("close"), 3000ms);
}

TEST(SplashFinish, FinishLongAfterTheBeginClosesAtOnce) {
  FakeLoop loop;
  StartupSplashState state;
  resetForBegin(state, loop.now);
  loop.now += 10s;
  requestFinish(state, false, loop.hooks());
  // Nothing is left to wait for, so the whole finish happens inside the call, without run().
  EXPECT_TRUE(loop.delays.empty());
  EXPECT_TRUE(state.finished);
  EXPECT_EQ(loop.log.size(), 3u);  // one styling pass, close, show
  EXPECT_EQ(loop.log[0].first, "style");
  EXPECT_EQ(loop.when("close"), 10s);
}

TEST(SplashFinish, ASecondFinishStartsNothing) {
  FakeLoop loop;
  StartupSplashState state;
  resetForBegin(state, loop.now);
  loop.now += 1s;
  EXPECT_TRUE(requestFinish(state, false, loop.hooks()));
  const size_t pending = loop.timers.size();
  EXPECT_FALSE(requestFinish(state, true, loop.hooks()));
  EXPECT_EQ(loop.timers.size(), pending);
  loop.run();
  EXPECT_EQ(std::count_if(loop.log.begin(), loop.log.end(), [](auto& e) { return e.first == "close"; }), 1);
  EXPECT_EQ(loop.when("show-max"), Clock::duration::min());  // the second call's flag is ignored
  // A completed finish is refused as well, not just a pending one.
  EXPECT_FALSE(requestFinish(state, false, loop.hooks()));
  EXPECT_TRUE(loop.timers.empty());
}

TEST(SplashFinish, BeginResetsTheStateAndTheMinimumCountsFromIt) {
  FakeLoop loop;
  StartupSplashState state;
  // Values as an earlier run would leave them; the begin has to clear all three.
  state.progress = 55;
  state.finishRequested = true;
  state.finished = true;
  // Moves the clock before the begin, so a minimum counted from any earlier moment would show as
  // less than 3000 ms.
  loop.now += 5s;
  resetForBegin(state, loop.now);
  EXPECT_EQ(state.progress, 0);
  EXPECT_FALSE(state.finishRequested);
  EXPECT_FALSE(state.finished);
  EXPECT_EQ(remainingShowTime(state.readStartedAt(), loop.now), 3000ms);
  // One nanosecond short of a millisecond is missing, and it is rounded up to 1 ms.
  EXPECT_EQ(remainingShowTime(state.readStartedAt(), loop.now + 2999ms + 1ns), 1ms);
  EXPECT_EQ(remainingShowTime(state.readStartedAt(), loop.now + 3s), 0ms);
}

TEST(SplashProgress, ValuesAreClampedToOneHundredAndSentOnlyWhileTheSplashExists) {
  StartupSplashState state;
  std::vector<int> sent;
  auto send = [&](std::uint8_t v) { sent.push_back(v); };
  struct Case {
    unsigned in;
    int stored;
  } cases[] = {{0, 0}, {15, 15}, {96, 96}, {100, 100}, {101, 100}, {150, 100}, {255, 100}, {70, 70}};
  for (const auto& c : cases) {
    // The stored, clamped value is returned and also sent, not the one passed in.
    EXPECT_EQ(setSplashProgress(state, c.in, true, send), c.stored) << c.in;
    EXPECT_EQ(state.progress, c.stored);
  }
  // The value 100 is sent four times in a row, so repeats are not held back.
  EXPECT_EQ(sent, (std::vector<int>{0, 15, 96, 100, 100, 100, 100, 70}));
  // A lower value after a higher one is stored as it comes; without the splash nothing is sent.
  setSplashProgress(state, 20, false, send);
  EXPECT_EQ(state.progress, 20);
  EXPECT_EQ(sent.size(), 8u);
}

TEST(SplashProgress, WindowSidesAreClampedTo64Through4096) {
  EXPECT_EQ(clampSplashSide(0), 64u);
  EXPECT_EQ(clampSplashSide(10), 64u);
  EXPECT_EQ(clampSplashSide(64), 64u);
  EXPECT_EQ(clampSplashSide(800), 800u);
  EXPECT_EQ(clampSplashSide(4096), 4096u);
  EXPECT_EQ(clampSplashSide(9000), 4096u);
  // The largest 32-bit value must not wrap round to a small side.
  EXPECT_EQ(clampSplashSide(4294967295u), 4096u);
}
