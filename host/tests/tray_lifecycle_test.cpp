/*
 * Checks hiding to the tray, restoring, exiting, the tray preference and the language switch
 * without a desktop or real timers. Each Rig wires a TrayLifecycle to a recording window, a
 * recording icon host and a virtual clock; window, icon and events write to one Log stamped with
 * virtual time. A test starts an action directly or through the handlers the icon received, moves
 * the clock forward, then reads the state flags and the order of the log lines. The slide, fade
 * and exit rules are also checked as plain functions, without a Rig.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/tray_lifecycle.hpp"

using namespace glsm::core;

namespace {

// Timers in virtual time: tasks run in the order of their due time, then of their scheduling.
class VirtualClock {
 public:
  long now = 0;
  // The key pairs the due time with a running number, so tasks due at the same moment keep their
  // order and neither is lost from the map.
  void after(int ms, std::function<void()> task) { tasks_.emplace(std::make_pair(now + ms, seq_++), std::move(task)); }
  // Runs what is due up to and including t. Each task sees now at its own due time, so a frame
  // that schedules the next one gets exact times, and a whole chain of frames can run in a single
  // call.
  void advanceTo(long t) {
    while (!tasks_.empty() && tasks_.begin()->first.first <= t) {
      auto it = tasks_.begin();
      now = it->first.first;
      // Moved out and erased before it runs, since a task may add entries to the map itself.
      auto task = std::move(it->second);
      tasks_.erase(it);
      task();
    }
    now = t;
  }
  void advance(long ms) { advanceTo(now + ms); }
  std::size_t pending() const { return tasks_.size(); }

 private:
  std::map<std::pair<long, long>, std::function<void()>> tasks_;
  long seq_ = 0;
};

// One log shared by the window, the icon and the events, so orders across them can be checked.
struct Log {
  VirtualClock* clock = nullptr;
  std::vector<std::string> lines;
  std::vector<long> times;
  void add(std::string line) {
    lines.push_back(std::move(line));
    times.push_back(clock ? clock->now : 0);
  }
  // Counts lines that begin with the prefix: "move " matches frames at whatever point, and "move
  // 30,40" would also match that line with " max" behind it.
  long count(const std::string& prefix) const {
    long n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  long timeOf(const std::string& line) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return times[i];
    return -1;
  }
  // Compares whole lines. With from, lines of an earlier phase are skipped, but the result still
  // counts from the start of the log; -1 means not found.
  long indexOf(const std::string& line, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<long>(i);
    return -1;
  }
};

// Answers queries from fields a test sets by hand. Commands that change the window change these
// fields too, so the lifecycle reads back its own effects. An empty optional plays a failed query.
class RecordingWindow : public MainWindowPort {
 public:
  explicit RecordingWindow(Log& log) : log_(log) {}
  ScreenPoint pos{100, 100};
  std::optional<ScreenSize> size = ScreenSize{1200, 760};
  std::optional<PlacementArea> area = PlacementArea{0, 0, 1920, 1040};
  bool visible = true;
  std::optional<bool> minimized = false;
  bool maximized = false;
  bool positionFails = false;
  bool visibilityFails = false;
  int opacity = 255;
  std::string title;

  std::optional<bool> isVisible() override {
    if (visibilityFails) return std::nullopt;
    return visible;
  }
  std::optional<bool> isMinimized() override { return minimized; }
  std::optional<bool> isMaximized() override { return maximized; }
  std::optional<ScreenPoint> outerPosition() override {
    if (positionFails) return std::nullopt;
    return pos;
  }
  std::optional<ScreenSize> outerSize() override { return size; }
  std::optional<PlacementArea> placementArea() override { return area; }
  void setOpacity(int alpha) override {
    opacity = alpha;
    log_.add("opacity " + std::to_string(alpha));
  }
  void moveTo(ScreenPoint p, bool wasMaximized) override {
    if (!wasMaximized) pos = p;
    log_.add("move " + std::to_string(p.x) + "," + std::to_string(p.y) + (wasMaximized ? " max" : ""));
  }
  void unminimize() override {
    // Asks whether the optional holds a value, not whether it is true, so a failed query stays
    // failed.
    if (minimized) minimized = false;
    log_.add("unminimize");
  }
  void show() override {
    visible = true;
    log_.add("show");
  }
  void hide() override {
    visible = false;
    log_.add("hide");
  }
  void maximize() override {
    maximized = true;
    log_.add("maximize");
  }
  void focus() override { log_.add("focus"); }
  void setTitle(const std::string& t) override {
    title = t;
    log_.add("title " + t);
  }

 private:
  Log& log_;
};

// Keeps the handlers of the latest icon, so a test clicks or chooses an entry by calling them.
// While failure is set, createIcon returns it and changes nothing, not even the log.
class RecordingIcons : public TrayIconPort {
 public:
  explicit RecordingIcons(Log& log) : log_(log) {}
  bool present = false;
  bool available = true;
  std::optional<std::string> failure;
  TrayTexts texts;
  TrayIconHandlers handlers;
  int built = 0;

  bool iconExists() const override { return present; }
  std::optional<std::string> createIcon(const TrayTexts& t, TrayIconHandlers h) override {
    if (failure) return failure;
    present = true;
    texts = t;
    handlers = std::move(h);
    ++built;
    log_.add("icon built");
    return std::nullopt;
  }
  void removeIcon() override {
    if (present) log_.add("icon removed");
    present = false;
    handlers = {};
  }
  bool systemTrayAvailable() const override { return available; }

 private:
  Log& log_;
};

// Member order matters: window and icons hold a reference to log, and tray, declared last, is
// released first, while what its callbacks use still exists. The callbacks capture this, so a Rig
// must stay where it was built.
struct Rig {
  VirtualClock clock;
  Log log;
  RecordingWindow window{log};
  RecordingIcons icons{log};
  bool hasWindow = true;
  bool windowReady = true;  // false: the splash still stands in for the main window
  std::vector<int> exits;
  std::shared_ptr<TrayLifecycle> tray;

  Rig() {
    log.clock = &clock;
    TrayEnvironment env;
    env.state = std::make_shared<TrayRuntimeState>();
    env.icons = &icons;
    env.mainWindow = [this]() -> MainWindowPort* { return hasWindow ? &window : nullptr; };
    env.after = [this](int ms, std::function<void()> task) { clock.after(ms, std::move(task)); };
    env.sendEvent = [this](const std::string& e) { log.add("event " + e); };
    env.exit = [this](int code) { exits.push_back(code); };
    env.mainWindowReady = [this] { return windowReady; };
    tray = TrayLifecycle::create(std::move(env));
  }
  TrayRuntimeState& state() { return tray->state(); }
};

// Frames 0 to 18 are 16 ms apart: the last one comes at 288 ms and the transition ends one pause
// later, at 304.
constexpr long kAnimationMs = kTrayAnimationFrames * kTrayFramePauseMs;  // 304

}  // namespace

TEST(TrayAnimation, TargetPointsOfTheSlide) {
  struct Case {
    std::optional<PlacementArea> area;
    ScreenSize size;
    ScreenPoint start;
    ScreenPoint target;
  };
  const PlacementArea work{0, 0, 1920, 1040};
  // In the first case 1152 is 60% of the width 1920 and 811 is 78% of the height 1040, rounded.
  // The second starts to the right of 1152 and goes 120 further, to 1620. The third would reach
  // 2020 that way and stops at 1840, 80 short of the edge. Without an area the target is the start
  // plus 260 and 180.
  const std::vector<Case> cases = {
      {work, {1200, 760}, {100, 100}, {1152, 811}},
      {work, {400, 300}, {1500, 100}, {1620, 811}},    // the least slide
      {work, {400, 300}, {1900, 100}, {1840, 811}},    // the right-edge limit moves it left
      {PlacementArea{-1920, 0, 1920, 1040}, {1200, 760}, {-1800, 100}, {-768, 811}},
      {PlacementArea{0, 0, 1920, 1080}, {1200, 760}, {100, 100}, {1152, 842}},  // a whole monitor
      {std::nullopt, {1200, 760}, {300, 200}, {560, 380}},
      {PlacementArea{0, 0, 1366, 728}, {kFallbackOuterWidth, kFallbackOuterHeight}, {600, 300}, {820, 568}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hideTargetPoint(c.area, c.size, c.start), c.target) << c.start.x << "," << c.start.y;
  }
}

TEST(TrayAnimation, EasingOpacityAndRounding) {
  // Frame 9 is the exact middle of 0 to 18, so it gives half of 255, and for the point below (100
  // + 1152) / 2 = 626 and (100 + 811) / 2 = 455.5.
  EXPECT_EQ(hideFrameAlpha(0), 255);
  EXPECT_EQ(hideFrameAlpha(9), 128);  // 127.5 rounds away from zero
  EXPECT_EQ(hideFrameAlpha(18), 0);
  EXPECT_EQ(restoreFrameAlpha(0), 0);
  EXPECT_EQ(restoreFrameAlpha(9), 128);
  EXPECT_EQ(restoreFrameAlpha(18), 255);
  EXPECT_EQ(framePoint({100, 100}, {1152, 811}, 0), (ScreenPoint{100, 100}));
  EXPECT_EQ(framePoint({100, 100}, {1152, 811}, 9), (ScreenPoint{626, 456}));  // 455.5 rounds up
  EXPECT_EQ(framePoint({100, 100}, {1152, 811}, 18), (ScreenPoint{1152, 811}));
  EXPECT_EQ(roundToInt32(-2.5), -3);
  EXPECT_EQ(roundToInt32(1e12), 2147483647);
  // The distance between these ends is 4294967295, more than an int holds, so the interpolation
  // must not subtract them as ints.
  EXPECT_EQ(frameCoordinate(-2147483647 - 1, 2147483647, 18), 2147483647);
}

TEST(TrayExit, DecisionByFlagsAndWindowQueries) {
  struct Case {
    bool hidden, transition, found;
    std::optional<bool> minimized, visible;
    TrayExitAction action;
  };
  const auto Exit = TrayExitAction::ExitNow;
  const auto Ask = TrayExitAction::AskPage;
  const auto Restore = TrayExitAction::RestoreThenAskPage;
  // A missing window means exit; with a window, either flag alone forces the restore even if the
  // window says it is visible. Without flags the page is asked directly only when the window is
  // known to be visible and not known to be minimised.
  const std::vector<Case> cases = {
      {false, false, true, false, true, Ask},
      {false, false, true, std::nullopt, true, Ask},  // a failed minimised query counts as no
      {true, false, true, false, true, Restore},
      {true, false, true, false, false, Restore},
      {false, true, true, false, true, Restore},
      {false, false, true, true, true, Restore},
      {false, false, true, false, false, Restore},
      {false, false, true, false, std::nullopt, Restore},  // a failed visibility query
      {false, false, false, std::nullopt, std::nullopt, Exit},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(decideTrayExit(c.hidden, c.transition, c.found, c.minimized, c.visible), c.action) << "case " << i;
  }
}

// Unsaved documents must never go without the page's question: a window out of sight comes back
// first and the page is asked once it is on screen.
TEST(TrayExit, OnScreenAsksThePageHiddenOrMinimisedComesBackFirst) {
  Rig r;
  ASSERT_FALSE(r.tray->initFromSettings({true, false}));
  r.icons.handlers.menu("tray-exit");
  EXPECT_TRUE(r.exits.empty());
  EXPECT_EQ(r.log.count("event glsm-tray-exit-requested"), 1);

  ASSERT_TRUE(r.tray->startHideToTray().ok);
  r.clock.advance(kAnimationMs);
  ASSERT_TRUE(r.state().hidden_to_tray);
  ASSERT_FALSE(r.window.visible);
  const std::size_t before = r.log.lines.size();
  r.icons.handlers.menu("tray-exit");
  EXPECT_EQ(r.log.count("event glsm-tray-exit-requested"), 1) << "not before the window is back";
  r.clock.advance(kAnimationMs);
  EXPECT_TRUE(r.exits.empty());
  EXPECT_TRUE(r.window.visible);
  EXPECT_FALSE(r.state().hidden_to_tray);
  EXPECT_EQ(r.log.count("event glsm-tray-exit-requested"), 2);
  EXPECT_EQ(r.log.lines.back(), "event glsm-tray-exit-requested");
  EXPECT_GT(r.log.indexOf("show", before), 0);

  // In the middle of a hide: the restore waits for the hide, then the page is asked.
  ASSERT_TRUE(r.tray->startHideToTray().ok);
  r.icons.handlers.menu("tray-exit");
  // The hide ends after 304 ms, the retry comes at 380 and its animation takes another 304, so 684
  // ms in all.
  r.clock.advance(kTrayRestoreRetryMs + kAnimationMs);
  EXPECT_TRUE(r.window.visible);
  EXPECT_EQ(r.log.count("event glsm-tray-exit-requested"), 3);

  r.window.minimized = true;
  // A minimised window that was not hidden to the tray comes back without animation, so the page
  // is asked within this call and the clock need not move.
  r.icons.handlers.menu("tray-exit");
  EXPECT_EQ(r.log.lines.back(), "event glsm-tray-exit-requested");
  EXPECT_GT(r.log.indexOf("unminimize", r.log.lines.size() - 5), 0);
  EXPECT_EQ(r.log.count("event glsm-tray-exit-requested"), 4);
  EXPECT_TRUE(r.exits.empty());
}

TEST(TrayExit, WithoutAShownMainWindowItEndsAtOnce) {
  Rig r;
  ASSERT_FALSE(r.tray->initFromSettings({true, false}));
  // The window object exists but is not ready. Judged by its visibility alone it would be restored
  // and the page asked.
  r.windowReady = false;  // during the splash
  r.window.visible = false;
  r.icons.handlers.menu("tray-exit");
  r.windowReady = true;
  r.hasWindow = false;
  r.icons.handlers.menu("tray-exit");
  EXPECT_EQ(r.exits, (std::vector<int>{0, 0}));
  EXPECT_EQ(r.log.count("event glsm-tray-exit-requested"), 0);
  EXPECT_EQ(r.log.count("show"), 0);
}

TEST(TrayHide, SlidesAndFadesThenHidesAndTellsThePages) {
  Rig r;
  r.tray->initFromSettings({true, false});
  auto answer = r.tray->startHideToTray();
  ASSERT_TRUE(answer.ok);
  EXPECT_TRUE(r.window.visible);  // the answer comes before the window goes
  EXPECT_TRUE(r.state().transition_in_progress);
  EXPECT_FALSE(r.state().hidden_to_tray);

  r.clock.advance(kAnimationMs - 1);
  EXPECT_TRUE(r.window.visible);
  r.clock.advance(1);
  EXPECT_FALSE(r.window.visible);
  EXPECT_TRUE(r.state().hidden_to_tray);
  EXPECT_FALSE(r.state().transition_in_progress);
  // The last frame left the opacity at 0. The reset comes after the hide, as the tail below shows,
  // so the window does not flash up opaque at the end of its slide.
  EXPECT_EQ(r.window.opacity, 255);

  EXPECT_EQ(r.log.count("move "), 19);
  const long first = r.log.indexOf("move 100,100");
  ASSERT_GE(first, 0);
  EXPECT_EQ(r.log.lines[first + 1], "opacity 255");
  const long last = r.log.indexOf("move 1152,811");
  ASSERT_GT(last, first);
  EXPECT_EQ(r.log.lines[last + 1], "opacity 0");
  EXPECT_EQ(r.log.timeOf("move 1152,811"), 18 * kTrayFramePauseMs);
  const std::vector<std::string> tail(r.log.lines.end() - 3, r.log.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"hide", "opacity 255", "event glsm-window-hidden-to-tray"}));
}

TEST(TrayHide, DuringAHideOrWhileHiddenStartsNothing) {
  Rig r;
  r.tray->initFromSettings({true, false});
  ASSERT_TRUE(r.tray->startHideToTray().ok);
  r.clock.advance(50);
  r.window.pos = {400, 400};  // a second hide would start from here
  ASSERT_TRUE(r.tray->startHideToTray().ok);
  r.clock.advance(1000);
  EXPECT_EQ(r.log.count("move "), 19);
  EXPECT_EQ(r.log.count("event glsm-window-hidden-to-tray"), 1);
  ASSERT_TRUE(r.tray->startHideToTray().ok);
  r.clock.advance(1000);
  EXPECT_EQ(r.log.count("move "), 19);
  // The record keeps the start of the first hide, 100 and not 400, so a restore still leads back
  // to the original place.
  EXPECT_EQ(r.state().loadHideGeometry()->start_x, 100);
  EXPECT_EQ(r.clock.pending(), 0u);
}

TEST(TrayHide, RefusalsLeaveTheWindowAlone) {
  {
    Rig r;  // no notification area: the window must stay reachable
    r.icons.available = false;
    auto answer = r.tray->startHideToTray();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, "system tray not available");
    EXPECT_FALSE(r.state().transition_in_progress);
  }
  {
    Rig r;
    r.icons.failure = "tray icon failed";
    auto answer = r.tray->startHideToTray();
    EXPECT_EQ(answer.payload, "tray icon failed");
    EXPECT_FALSE(r.state().transition_in_progress);
  }
  {
    Rig r;  // the tray preference off: the hide makes its own icon
    r.tray->initFromSettings({false, false});
    // The icon is made before the window is looked up, so it remains after this refusal. The
    // transition flag must be clear, or later hides would be taken for repeats and start nothing.
    r.hasWindow = false;
    auto answer = r.tray->startHideToTray();
    EXPECT_EQ(answer.payload, "main window not found");
    EXPECT_TRUE(r.icons.present);
    EXPECT_FALSE(r.state().transition_in_progress);
  }
  Rig r;
  r.icons.available = false;
  r.clock.advance(1000);
  EXPECT_TRUE(r.log.lines.empty());
}

TEST(TrayRestore, ARestoreDuringAHideRetriesAndItsEventComesOnceAfterTheLastFrameAndFocus) {
  Rig r;
  r.tray->initFromSettings({true, false});
  r.tray->startHideToTray();
  r.clock.advance(100);
  r.icons.handlers.menu("tray-preferences");  // meets the running hide
  // The choice at 100 ms is tried again 380 ms later, at 480. The hide ends at 304, so in between
  // the window is simply hidden.
  r.clock.advance(379);                        // t = 479
  EXPECT_FALSE(r.window.visible);
  EXPECT_EQ(r.log.count("show"), 0);
  r.clock.advanceTo(480);  // the retry animates the window back
  EXPECT_EQ(r.log.timeOf("show"), 480);
  EXPECT_TRUE(r.state().transition_in_progress);
  EXPECT_EQ(r.log.count("event glsm-tray-open-preferences"), 0);
  r.clock.advance(2000);
  EXPECT_EQ(r.log.count("event glsm-tray-open-preferences"), 1);
  const long focus = r.log.indexOf("focus");
  const long event = r.log.indexOf("event glsm-tray-open-preferences");
  EXPECT_EQ(event, focus + 1);
  // After the last frame comes one closing move to the recorded start, then the focus, then the
  // event.
  EXPECT_EQ(r.log.lines[focus - 1], "move 100,100");
  EXPECT_EQ(r.log.timeOf("event glsm-tray-open-preferences"), 480 + kAnimationMs);
  EXPECT_EQ(r.window.pos, (ScreenPoint{100, 100}));
  EXPECT_EQ(r.window.opacity, 255);
  EXPECT_TRUE(r.window.visible);
  EXPECT_FALSE(r.state().hidden_to_tray);
  EXPECT_FALSE(r.state().transition_in_progress);
}

TEST(TrayRestore, AnimatedPathRunsTheHideBackwards) {
  Rig r;
  r.tray->initFromSettings({true, false});
  r.tray->startHideToTray();
  r.clock.advance(1000);
  const std::size_t mark = r.log.lines.size();
  r.icons.handlers.icon({TrayIconEventKind::DoubleClick, TrayMouseButton::Left});
  // These steps happen at once, before the clock moves. The window is made transparent before it
  // is shown, so it does not appear opaque for a moment, and it is placed at the hide's target
  // before frame 0 moves it there again.
  const std::vector<std::string> head(r.log.lines.begin() + mark, r.log.lines.begin() + mark + 6);
  EXPECT_EQ(head, (std::vector<std::string>{"opacity 0", "show", "unminimize", "move 1152,811", "move 1152,811",
                                            "opacity 0"}));
  // A double-click while the restore runs waits; once it is over it takes the direct path.
  r.clock.advance(100);
  // The restore runs from 1000 to 1304 ms. This choice at 1100 is put off to 1480, so at 1404
  // there is no event yet.
  r.icons.handlers.menu("tray-preferences");
  r.clock.advance(kAnimationMs);  // t = restore end, the retry still waits
  EXPECT_EQ(r.log.count("event glsm-tray-open-preferences"), 0);
  r.clock.advance(380);
  EXPECT_EQ(r.log.count("event glsm-tray-open-preferences"), 1);
  EXPECT_EQ(r.log.count("show"), 2);  // one from the animation, one from the direct path
}

TEST(TrayRestore, DirectPathAndIgnoredIconEvents) {
  Rig r;
  r.tray->initFromSettings({true, false});
  // Only a left double-click restores, and entry ids must match exactly, case included; the log
  // therefore holds nothing but the icon's creation.
  for (auto button : {TrayMouseButton::Right, TrayMouseButton::Middle})
    r.icons.handlers.icon({TrayIconEventKind::DoubleClick, button});
  r.icons.handlers.icon({TrayIconEventKind::Click, TrayMouseButton::Left});
  r.icons.handlers.menu("Tray-Preferences");
  r.icons.handlers.menu("tray-other");
  EXPECT_EQ(r.log.lines, (std::vector<std::string>{"icon built"}));

  r.window.minimized = true;
  ASSERT_TRUE(r.tray->restoreMainWindow(std::string("glsm-tray-open-preferences")).ok);
  const std::vector<std::string> tail(r.log.lines.begin() + 1, r.log.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"unminimize", "show", "focus", "event glsm-tray-open-preferences"}));
  EXPECT_FALSE(r.state().transition_in_progress);

  r.hasWindow = false;
  EXPECT_EQ(r.tray->restoreMainWindow(std::nullopt).payload, "main window not found");
}

TEST(TrayRestore, WithoutARecordFadesInWhereTheWindowStands) {
  Rig r;
  r.tray->initFromSettings({true, false});
  // Set by hand, without a hide, so no geometry is recorded and the slide starts and ends at the
  // present position.
  r.state().hidden_to_tray = true;
  r.window.visible = false;
  r.window.pos = {30, 40};
  r.tray->restoreMainWindow(std::nullopt);
  r.clock.advance(1000);
  // One move before the frames, 19 frames and one closing move, all to the same point.
  EXPECT_EQ(r.log.count("move 30,40"), 21);
  r.window.positionFails = true;
  r.state().hidden_to_tray = true;
  r.tray->restoreMainWindow(std::nullopt);
  r.clock.advance(1000);
  EXPECT_EQ(r.log.count("move 0,0"), 21);
}

TEST(TrayRestore, AMaximisedWindowKeepsItsStateBothWays) {
  Rig r;
  r.tray->initFromSettings({true, false});
  r.window.maximized = true;
  r.tray->startHideToTray();
  r.clock.advance(1000);
  for (const auto& line : r.log.lines)
    if (line.rfind("move ", 0) == 0) EXPECT_NE(line.find(" max"), std::string::npos) << line;
  r.window.maximized = false;  // taken out of the maximised state while hidden
  // The maximised state comes from the hide's record, not from the window's present answer, and is
  // set before the first move.
  r.tray->restoreMainWindow(std::nullopt);
  const long maximize = r.log.indexOf("maximize");
  ASSERT_GE(maximize, 0);
  EXPECT_EQ(r.log.lines[maximize + 1], "move 1152,811 max");
}

TEST(TrayPreference, OffWhileHiddenOrHidingKeepsTheIconUntilTheRestoreEnds) {
  Rig r;
  r.tray->initFromSettings({true, false});
  r.tray->startHideToTray();
  r.clock.advance(100);
  // The call succeeds, but the icon is the user's way back to the hidden window, so its removal
  // waits for the restore.
  ASSERT_TRUE(r.tray->setSystemTrayEnabled(false).ok);  // during the hide
  EXPECT_TRUE(r.icons.present);
  r.clock.advance(1000);
  ASSERT_TRUE(r.tray->setSystemTrayEnabled(false).ok);  // hidden
  EXPECT_TRUE(r.icons.present);
  r.icons.handlers.icon({TrayIconEventKind::DoubleClick, TrayMouseButton::Left});
  r.clock.advance(kAnimationMs - 1);
  EXPECT_TRUE(r.icons.present);
  r.clock.advance(1);
  EXPECT_FALSE(r.icons.present);
  EXPECT_EQ(r.log.indexOf("icon removed"), r.log.indexOf("focus") + 1);
  // Later restores with the preference off change nothing in the tray.
  r.tray->restoreMainWindow(std::nullopt);
  EXPECT_EQ(r.icons.built, 1);
}

TEST(TrayPreference, OnAndOffOnScreen) {
  Rig r;
  r.tray->initFromSettings({false, false});
  EXPECT_FALSE(r.icons.present);
  EXPECT_FALSE(r.state().tray_enabled);
  ASSERT_TRUE(r.tray->setSystemTrayEnabled(true).ok);
  ASSERT_TRUE(r.tray->setSystemTrayEnabled(true).ok);
  EXPECT_EQ(r.icons.built, 1);  // an existing icon is not rebuilt
  ASSERT_TRUE(r.tray->setSystemTrayEnabled(false).ok);
  EXPECT_FALSE(r.icons.present);
  // The choice is stored even when the icon cannot be built: the answer carries the error and the
  // flag stays true.
  r.icons.failure = "no icon";
  auto failed = r.tray->setSystemTrayEnabled(true);
  EXPECT_EQ(failed.payload, "no icon");
  EXPECT_TRUE(r.state().tray_enabled);
}

TEST(TrayLanguage, TheLanguageSwitchRebuildsTheRealIcon) {
  Rig r;
  NativeLanguageTargets targets;
  targets.state = &r.state();
  targets.tray = r.tray.get();
  targets.setMainWindowTitle = [&](const std::string& title) { r.window.setTitle(title); };
  r.tray->initFromSettings({true, false});
  EXPECT_EQ(r.icons.texts.tooltip, "퀼마크");
  EXPECT_EQ(r.icons.texts.preferences, "환경설정");
  EXPECT_EQ(r.icons.texts.exit, "종료");
  // Case does not matter here, but the loop below shows that spaces are not trimmed and a region
  // suffix is not cut off: those codes give Korean.
  ASSERT_FALSE(applyNativeUiLanguage(targets, "EN"));
  EXPECT_EQ(r.window.title, "Quillmark");
  EXPECT_EQ(r.icons.texts.tooltip, "Quillmark");
  EXPECT_EQ(r.icons.texts.preferences, "Preferences");
  EXPECT_EQ(r.icons.texts.exit, "Exit");
  EXPECT_EQ(r.icons.built, 2);
  for (const char* korean : {"en-US", " en", ""}) {
    ASSERT_FALSE(applyNativeUiLanguage(targets, korean));
    EXPECT_EQ(r.window.title, "퀼마크") << korean;
    EXPECT_FALSE(r.state().english_ui);
  }
  // One choice of an entry still runs once after the rebuilds.
  r.icons.handlers.menu("tray-exit");
  EXPECT_EQ(r.log.count("event glsm-tray-exit-requested"), 1);

  r.tray->setSystemTrayEnabled(false);
  ASSERT_FALSE(applyNativeUiLanguage(targets, "en"));
  EXPECT_FALSE(r.icons.present);
  r.state().hidden_to_tray = true;  // the preference off while hidden: the kept icon follows
  ASSERT_FALSE(applyNativeUiLanguage(targets, "ko"));
  EXPECT_TRUE(r.icons.present);
  EXPECT_EQ(r.icons.texts.tooltip, "퀼마크");

  r.icons.failure = "rebuild failed";
  // The old icon is gone and the new one failed, so none remains, yet the new language stays
  // stored.
  EXPECT_EQ(applyNativeUiLanguage(targets, "en"), std::optional<std::string>("rebuild failed"));
  EXPECT_TRUE(r.state().english_ui);
  EXPECT_FALSE(r.icons.present);
}

TEST(TraySetup, FlagsAreStoredBeforeTheIconAndItsErrorIsSetup) {
  Rig r;
  // A stale hidden flag meets a failing icon: the flag must be cleared and the language stored
  // before the build, or the early error would skip both.
  r.state().hidden_to_tray = true;
  r.icons.failure = "cannot build";
  EXPECT_EQ(r.tray->initFromSettings({true, true}), std::optional<std::string>("cannot build"));
  EXPECT_TRUE(r.state().english_ui);
  EXPECT_FALSE(r.state().hidden_to_tray);
}
