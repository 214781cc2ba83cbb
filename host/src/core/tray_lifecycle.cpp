/*
 * Manages the tray icon, its menu and the animated moves of the main window into and out of the
 * tray. Menu and icon events lead to restoreMainWindow or to an exit decision, while hides enter
 * through startHideToTray. Either animation first claims transition_in_progress, then runs
 * animationFrame as a chain of timers ending in endHide or endRestore. Both ends settle
 * hidden_to_tray before they release the claim. The window is fetched again for each frame, so if
 * it has gone the flags still settle.
 */
#include "core/tray_lifecycle.hpp"

#include "core/app_config.hpp"

namespace glsm::core {

// Data of one animation, shared by its timer tasks, so it lives until the last one is done.
// `hiding` picks the opacity curve and the ending; followUpEvent is filled only for a restore.
struct TrayLifecycle::Run {
  ScreenPoint from;
  ScreenPoint to;
  bool wasMaximized = false;
  bool hiding = false;
  std::optional<std::string> followUpEvent;
};

TrayTexts trayTexts(bool english) {
  if (english) return {"Preferences", "Exit", config::kMainTitleEnglish};
  return {"환경설정", "종료", config::kMainTitleKorean};
}

TrayExitAction decideTrayExit(bool hiddenToTray, bool transitionInProgress, bool windowFound,
                              std::optional<bool> minimized, std::optional<bool> visible) {
  if (!windowFound) return TrayExitAction::ExitNow;
  // Unknown answers lean toward restoring: an unknown visibility counts as not visible, though an
  // unknown minimised state counts as not minimised.
  const bool onScreen = !hiddenToTray && !transitionInProgress && !minimized.value_or(false) && visible.value_or(false);
  return onScreen ? TrayExitAction::AskPage : TrayExitAction::RestoreThenAskPage;
}

std::shared_ptr<TrayLifecycle> TrayLifecycle::create(TrayEnvironment env) {
  // The constructor is private, so std::make_shared cannot reach it. Shared ownership is required
  // because the handlers and timers use weak_from_this and shared_from_this.
  return std::shared_ptr<TrayLifecycle>(new TrayLifecycle(std::move(env)));
}

void TrayLifecycle::emitEvent(const std::string& event) {
  if (env_.sendEvent) env_.sendEvent(event);
}

std::optional<std::string> TrayLifecycle::initFromSettings(const TrayStartupSettings& settings) {
  auto& s = state();
  // The flags are stored before the icon is made, because ensureTrayIcon reads english_ui to
  // choose the texts.
  s.tray_enabled.exchange(settings.trayWanted);
  s.english_ui.exchange(settings.english);
  s.hidden_to_tray.exchange(false);
  if (settings.trayWanted) return ensureTrayIcon();
  env_.icons->removeIcon();
  return std::nullopt;
}

std::optional<std::string> TrayLifecycle::ensureTrayIcon() {
  // An existing icon is left as it is, texts included. To show another language it must be removed
  // first.
  if (env_.icons->iconExists()) return std::nullopt;
  const bool english = state().english_ui.load();
  // The handlers hold only a weak reference, so a stored icon does not keep this object alive, and
  // an event arriving after its end does nothing.
  std::weak_ptr<TrayLifecycle> weak = weak_from_this();
  TrayIconHandlers handlers{
      [weak](const std::string& id) {
        if (auto self = weak.lock()) self->handleMenuEvent(id);
      },
      [weak](const TrayIconEvent& event) {
        if (auto self = weak.lock()) self->handleIconEvent(event);
      },
  };
  return env_.icons->createIcon(trayTexts(english), std::move(handlers));
}

void TrayLifecycle::handleMenuEvent(const std::string& entryId) {
  if (entryId == kTrayExitEntry) {
    requestExitFromTray();
  } else if (entryId == kTrayPreferencesEntry) {
    restoreMainWindow(std::string(kTrayOpenPreferencesEvent));
  }
}

void TrayLifecycle::handleIconEvent(const TrayIconEvent& event) {
  if (event.kind == TrayIconEventKind::DoubleClick && event.button == TrayMouseButton::Left) {
    restoreMainWindow(std::nullopt);
  }
}

void TrayLifecycle::requestExitFromTray() {
  const bool hidden = state().hidden_to_tray.load();
  const bool transition = state().transition_in_progress.load();
  MainWindowPort* window = env_.mainWindow ? env_.mainWindow() : nullptr;
  // A window that is not ready counts as missing, so the decision becomes ExitNow.
  if (window && env_.mainWindowReady && !env_.mainWindowReady()) window = nullptr;
  std::optional<bool> minimized;
  std::optional<bool> visible;
  if (window) {
    minimized = window->isMinimized();
    visible = window->isVisible();
  }
  switch (decideTrayExit(hidden, transition, window != nullptr, minimized, visible)) {
    case TrayExitAction::AskPage:
      emitEvent(kTrayExitRequestedEvent);
      return;
    case TrayExitAction::RestoreThenAskPage:
      restoreMainWindow(std::string(kTrayExitRequestedEvent));
      return;
    case TrayExitAction::ExitNow:
      if (env_.exit) env_.exit(0);
      return;
  }
}

CommandResult TrayLifecycle::setSystemTrayEnabled(bool enabled) {
  auto& s = state();
  // Stored before anything else, since finishTrayRestore reads it later to decide whether the icon
  // goes.
  s.tray_enabled.exchange(enabled);
  if (enabled) {
    if (auto error = ensureTrayIcon()) return CommandResult::failure(*error);
    return CommandResult::null();
  }
  // While the window is hidden, or on its way there, the icon is its only way back: it stays, and
  // the end of the next restore takes it away.
  if (s.hidden_to_tray.load() || s.transition_in_progress.load()) return CommandResult::null();
  env_.icons->removeIcon();
  return CommandResult::null();
}

CommandResult TrayLifecycle::startHideToTray() {
  // Without a notification area nothing could bring the window back: it stays on screen.
  if (!env_.icons->systemTrayAvailable()) return CommandResult::failure(kSystemTrayNotAvailable);
  if (auto error = ensureTrayIcon()) return CommandResult::failure(*error);
  if (!env_.mainWindow || !env_.mainWindow()) return CommandResult::failure(kMainWindowNotFound);
  auto& s = state();
  if (s.hidden_to_tray.load()) return CommandResult::null();
  // Claims the transition in one step. If it was already taken, this hide is dropped without a
  // retry, unlike a restore.
  if (s.transition_in_progress.exchange(true)) return CommandResult::null();
  // A hide that finished between the read above and the claim has left the window hidden.
  if (s.hidden_to_tray.load()) {
    s.transition_in_progress.exchange(false);
    return CommandResult::null();
  }
  runHideAnimation();
  return CommandResult::null();
}

void TrayLifecycle::runHideAnimation() {
  auto run = std::make_shared<Run>();
  run->hiding = true;
  MainWindowPort* window = env_.mainWindow();
  ScreenPoint start;
  ScreenSize size{kFallbackOuterWidth, kFallbackOuterHeight};
  std::optional<PlacementArea> area;
  if (window) {
    // The maximised state is read before unminimize, the position and size after it, when the
    // window is no longer asked to be minimised.
    run->wasMaximized = window->isMaximized().value_or(false);
    window->unminimize();
    start = window->outerPosition().value_or(ScreenPoint{});
    size = window->outerSize().value_or(size);
    area = window->placementArea();
  }
  run->from = start;
  run->to = hideTargetPoint(area, size, start);
  // Kept for runRestoreAnimation, which plays the same path backwards and returns the window to
  // its start.
  state().storeHideGeometry({run->from.x, run->from.y, run->to.x, run->to.y, run->wasMaximized});
  animationFrame(std::move(run), 0);
}

void TrayLifecycle::animationFrame(std::shared_ptr<Run> run, int frame) {
  if (MainWindowPort* window = env_.mainWindow()) {
    window->moveTo(framePoint(run->from, run->to, frame), run->wasMaximized);
    window->setOpacity(run->hiding ? hideFrameAlpha(frame) : restoreFrameAlpha(frame));
  }
  auto self = shared_from_this();
  // The task holds a strong reference, so the object outlives the chain. The 19 frames, 0 to 18,
  // each pause 16 ms, about 304 ms in all; after frame 18 the ending runs.
  env_.after(kTrayFramePauseMs, [self, run, frame] {
    if (frame + 1 < kTrayAnimationFrames) self->animationFrame(run, frame + 1);
    else if (run->hiding) self->endHide();
    else self->endRestore(run);
  });
}

void TrayLifecycle::endHide() {
  if (MainWindowPort* window = env_.mainWindow()) {
    window->hide();
    window->setOpacity(255);  // opaque the next time it is shown
  }
  // Hidden is set before the claim is released. In the other order, a command could find the
  // transition free and the window still marked as shown, and start a second hide. The event goes
  // out last, once both flags are settled.
  state().hidden_to_tray.exchange(true);
  state().transition_in_progress.exchange(false);
  emitEvent(kHiddenToTrayEvent);
}

CommandResult TrayLifecycle::restoreMainWindow(std::optional<std::string> followUpEvent) {
  MainWindowPort* window = env_.mainWindow ? env_.mainWindow() : nullptr;
  if (!window) return CommandResult::failure(kMainWindowNotFound);
  auto& s = state();
  // A restore that meets a running transition tries again from the top after 380 ms, longer than
  // the 304 ms of one animation's pauses. The caller gets null at once, and the result of the
  // later attempt is dropped.
  if (s.transition_in_progress.exchange(true)) {
    auto self = shared_from_this();
    env_.after(kTrayRestoreRetryMs, [self, followUpEvent] { self->restoreMainWindow(followUpEvent); });
    return CommandResult::null();
  }
  if (s.hidden_to_tray.load()) {
    // The claim taken above stays held through the whole animation; finishTrayRestore releases it.
    runRestoreAnimation(std::move(followUpEvent));
    return CommandResult::null();
  }
  window->unminimize();
  window->show();
  window->focus();
  // Needed even without an animation, because it releases the claim and sends the follow-up event.
  finishTrayRestore(followUpEvent);
  return CommandResult::null();
}

void TrayLifecycle::runRestoreAnimation(std::optional<std::string> followUpEvent) {
  auto run = std::make_shared<Run>();
  run->followUpEvent = std::move(followUpEvent);
  const auto geometry = state().loadHideGeometry();
  MainWindowPort* window = env_.mainWindow();
  const ScreenPoint current = window ? window->outerPosition().value_or(ScreenPoint{}) : ScreenPoint{};
  if (geometry) {
    // The ends are swapped: the restore starts at the hide's target and finishes at the hide's
    // start.
    run->from = {geometry->target_x, geometry->target_y};
    run->to = {geometry->start_x, geometry->start_y};
    run->wasMaximized = geometry->was_maximized;
  } else {
    run->from = run->to = current;  // fades in where it stands
  }
  if (window) {
    // Made transparent before it is shown, so that the window does not flash at full opacity ahead
    // of the fade.
    window->setOpacity(0);
    window->show();
    window->unminimize();
    // Comparing with an optional true means an unknown state also leads to maximize.
    if (run->wasMaximized && window->isMaximized() != std::optional<bool>(true)) window->maximize();
    window->moveTo(run->from, run->wasMaximized);
  }
  animationFrame(std::move(run), 0);
}

void TrayLifecycle::endRestore(std::shared_ptr<Run> run) {
  if (MainWindowPort* window = env_.mainWindow()) {
    window->setOpacity(255);
    window->moveTo(run->to, run->wasMaximized);
    window->focus();
  }
  finishTrayRestore(run->followUpEvent);
}

void TrayLifecycle::finishTrayRestore(const std::optional<std::string>& followUpEvent) {
  auto& s = state();
  s.hidden_to_tray.exchange(false);
  s.transition_in_progress.exchange(false);
  // Carries out the removal that setSystemTrayEnabled(false) put off while the window was hidden
  // or moving.
  if (!s.tray_enabled.load()) env_.icons->removeIcon();
  // Sent last, when the window has been brought back and the flags already say so.
  if (followUpEvent) emitEvent(*followUpEvent);
}

}  // namespace glsm::core
