#pragma once
// The tray's behaviour: the icon as the preference and the language want it, the menu and icon
// handlers, the tray's Exit, and the animated hide to and restore from the tray. Everything runs
// on the GUI thread; the animations and the restore retries are chains of timers, so the only
// concurrency is between a command and the timers it started, which the flags of
// TrayRuntimeState order.
//
// The icon, the main window and the timers are ports: the Qt shell fills them with the real
// tray icon, window and event loop, tests with recordings and a virtual clock.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/command_result.hpp"
#include "core/native_language.hpp"
#include "core/tray_animation.hpp"
#include "core/tray_state.hpp"

namespace glsm::core {

inline constexpr const char* kTrayIconId = "glossmith-main-tray";
inline constexpr const char* kTrayPreferencesEntry = "tray-preferences";
inline constexpr const char* kTrayExitEntry = "tray-exit";
inline constexpr const char* kTrayOpenPreferencesEvent = "glsm-tray-open-preferences";
inline constexpr const char* kTrayExitRequestedEvent = "glsm-tray-exit-requested";
inline constexpr const char* kHiddenToTrayEvent = "glsm-window-hidden-to-tray";
inline constexpr const char* kMainWindowNotFound = "main window not found";
inline constexpr const char* kSystemTrayNotAvailable = "system tray not available";

struct TrayTexts {
  std::string preferences;
  std::string exit;
  std::string tooltip;
};
TrayTexts trayTexts(bool english);

enum class TrayMouseButton { Left, Right, Middle };
enum class TrayIconEventKind { Click, DoubleClick, Enter, Move, Leave };
struct TrayIconEvent {
  TrayIconEventKind kind = TrayIconEventKind::Click;
  TrayMouseButton button = TrayMouseButton::Left;
};

// What the icon hands back to whoever built it.
struct TrayIconHandlers {
  std::function<void(const std::string& entryId)> menu;
  std::function<void(const TrayIconEvent& event)> icon;
};

class TrayIconPort {
 public:
  virtual ~TrayIconPort() = default;
  virtual bool iconExists() const = 0;
  // Builds and shows the one icon with its two-entry menu; nothing, or the toolkit's error text
  // (then no icon is left behind). The handlers belong to this icon alone.
  virtual std::optional<std::string> createIcon(const TrayTexts& texts, TrayIconHandlers handlers) = 0;
  // Takes the icon out of the notification area; nothing happens without one.
  virtual void removeIcon() = 0;
  // Whether the desktop has a notification area at all.
  virtual bool systemTrayAvailable() const = 0;
};

// The main window as the tray sees it. Queries answer nothing when they fail; requests that fail
// are dropped.
class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;
  virtual std::optional<bool> isVisible() = 0;
  virtual std::optional<bool> isMinimized() = 0;
  virtual std::optional<bool> isMaximized() = 0;
  virtual std::optional<ScreenPoint> outerPosition() = 0;
  virtual std::optional<ScreenSize> outerSize() = 0;
  // The work area of the window's screen.
  virtual std::optional<PlacementArea> placementArea() = 0;
  virtual void setOpacity(int alpha) = 0;  // 0..255
  // Puts the outer top-left corner at p; a window that was maximised keeps that state.
  virtual void moveTo(ScreenPoint p, bool wasMaximized) = 0;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void maximize() = 0;
  virtual void focus() = 0;
  virtual void setTitle(const std::string& title) = 0;
};

struct TrayEnvironment {
  std::shared_ptr<TrayRuntimeState> state;
  TrayIconPort* icons = nullptr;
  std::function<MainWindowPort*()> mainWindow;                     // nullptr: no main window
  std::function<void(int delayMs, std::function<void()> task)> after;  // a GUI-thread timer
  std::function<void(const std::string& event)> sendEvent;            // host event with a null payload
  std::function<void(int code)> exit;                              // the orderly exit (exit_app's)
  // False while the start-up splash still stands in for the main window: nothing can be unsaved
  // then, and no page listens yet. Unset counts as ready.
  std::function<bool()> mainWindowReady;
};

// The two settings the host reads itself at start.
struct TrayStartupSettings {
  bool trayWanted = true;
  bool english = false;
};

enum class TrayExitAction { ExitNow, AskPage, RestoreThenAskPage };
// The tray's Exit: with the main window plainly on screen the page is asked at once; a window that
// is hidden, minimised or on its way is brought back first, so that the question about unsaved
// documents is seen. Only without a main window is there nothing to ask.
TrayExitAction decideTrayExit(bool hiddenToTray, bool transitionInProgress, bool windowFound,
                              std::optional<bool> minimized, std::optional<bool> visible);

// Also the tray icon as the language switch (set_ui_language) sees it.
class TrayLifecycle : public TrayIconControl, public std::enable_shared_from_this<TrayLifecycle> {
 public:
  static std::shared_ptr<TrayLifecycle> create(TrayEnvironment env);

  TrayRuntimeState& state() { return *env_.state; }

  // Setup: stores the flags, then makes the icon as wanted. The error is the icon's.
  std::optional<std::string> initFromSettings(const TrayStartupSettings& settings);
  std::optional<std::string> ensureTrayIcon();

  void handleMenuEvent(const std::string& entryId);
  void handleIconEvent(const TrayIconEvent& event);
  void requestExitFromTray();

  CommandResult setSystemTrayEnabled(bool enabled);

  bool iconExists() const override { return env_.icons->iconExists(); }
  void removeIcon() override { env_.icons->removeIcon(); }
  std::optional<std::string> ensureIcon() override { return ensureTrayIcon(); }

  CommandResult startHideToTray();
  CommandResult restoreMainWindow(std::optional<std::string> followUpEvent);

 private:
  explicit TrayLifecycle(TrayEnvironment env) : env_(std::move(env)) {}

  struct Run;  // one animation in progress
  void runHideAnimation();
  void runRestoreAnimation(std::optional<std::string> followUpEvent);
  // One frame: the move and the opacity, then the pause before the next frame or the end.
  void animationFrame(std::shared_ptr<Run> run, int frame);
  void endHide();
  void endRestore(std::shared_ptr<Run> run);
  void finishTrayRestore(const std::optional<std::string>& followUpEvent);
  void emitEvent(const std::string& event);

  TrayEnvironment env_;
};

}  // namespace glsm::core
