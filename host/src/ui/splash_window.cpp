/*
 * Drives the startup splash from its first styling to the moment the main window takes over. The
 * splash commands and the setup step share one SplashRuntime, whose progress state lives in the
 * core splash code, while this side supplies the window, timer and event work as callbacks.
 * Functions that touch the splash window fetch it through liveSplashWindow() each time, so they do
 * nothing to it once the finish has closed it. The command hooks hold the runtime by shared
 * pointer and so keep it alive.
 */
#include "ui/splash_window.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>

#include "core/app_config.hpp"
#include "core/splash_image.hpp"
#include "platform/window_search.hpp"
#include "ui/application.hpp"
#include "ui/host_window.hpp"
#include "ui/window_system.hpp"

namespace glsm::ui {

namespace {

// Tool keeps the window from being treated as a normal application window, and the last flag stops
// it from taking keyboard focus.
constexpr Qt::WindowFlags kSplashFlags =
    Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus;

std::filesystem::path executableDir() {
  const QString dir = QCoreApplication::applicationDirPath();
  return dir.isEmpty() ? std::filesystem::path() : std::filesystem::path(dir.toStdString());
}

// Centres within the area free of panels: a 400x300 window in a 1920x1040 area at 0,0 goes to
// 760,370. The area's origin is added so that it also works on a screen that does not start at
// 0,0.
void centreOnScreen(QWidget& w) {
  QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  w.move(area.x() + (area.width() - w.width()) / 2, area.y() + (area.height() - w.height()) / 2);
}

// The window manager obeys an activation request from a pager; a plain activateWindow() from an
// application in the background is often turned into an urgency hint instead.
void askWindowManagerToActivate(QWidget& w) {
  if (auto* ws = desktopWindowSystem()) platform::bringWindowForward(*ws, static_cast<std::uint64_t>(w.winId()));
}

}  // namespace

// The closed flag is checked before the lookup because deleteLater() leaves the window object in
// existence until the event loop runs again.
HostWindow* liveSplashWindow(SplashRuntime& rt) {
  if (rt.closed || !rt.app) return nullptr;
  return rt.app->window(config::kSplashWindowLabel);
}

void applySplashWindowStyle(SplashRuntime& rt) {
  HostWindow* w = liveSplashWindow(rt);
  if (!w) return;
  // Changing window flags hides the window and may recreate its native one, so this happens only
  // when a flag is missing, and a visible window is shown again afterwards. The attribute is set
  // first so that this show does not activate it.
  if ((w->windowFlags() & kSplashFlags) != kSplashFlags) {
    const bool visible = w->isVisible();
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->setWindowFlags(w->windowFlags() | kSplashFlags);
    if (visible) w->show();
  }
  if (!w->testAttribute(Qt::WA_ShowWithoutActivating)) w->setAttribute(Qt::WA_ShowWithoutActivating, true);
  if (w->page() && w->page()->backgroundColor() != Qt::black) w->page()->setBackgroundColor(Qt::black);
  if (w->isVisible()) {
    w->raise();
    // Qt has no flag for it; the window manager keeps the state once it has the window.
    if (auto* ws = desktopWindowSystem()) platform::keepOutOfTaskbar(*ws, static_cast<std::uint64_t>(w->winId()));
  }
}

void setSplashProgress(SplashRuntime& rt, unsigned value) {
  // The core function gets the raw value and whether a splash window exists; the callback receives
  // the value to send and passes it to the pages as text.
  splash::setSplashProgress(*rt.state, value, liveSplashWindow(rt) != nullptr, [&](std::uint8_t v) {
    if (rt.app) rt.app->emitToAll("glsm-splash-progress", std::to_string(v));
  });
}

void beginStartupSplash(SplashRuntime& rt) {
  // The reset comes before the first progress report, so that the report counts for this run and
  // not against an earlier one.
  splash::resetForBegin(*rt.state, splash::Clock::now());
  if (HostWindow* w = liveSplashWindow(rt)) {
    // Paints the widget itself black as well, so that no light background shows before the page
    // has drawn.
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::black);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
  }
  applySplashWindowStyle(rt);
  setSplashProgress(rt, splash::kBeginProgress);
}

void bringMainWindowForward(HostWindow& main) {
  // Only the minimised bit is cleared, so a maximised window comes back maximised.
  main.setWindowState((main.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  main.show();
  main.raise();
  main.activateWindow();
  askWindowManagerToActivate(main);
}

void installSplashCommands(const std::shared_ptr<SplashRuntime>& rt, core::CommandHooks& hooks) {
  hooks.setStartupSplashProgress = [rt](std::uint8_t progress) {
    setSplashProgress(*rt, progress);
    // Styling again with each progress report also raises the splash again, in case another window
    // has come above it.
    applySplashWindowStyle(*rt);
    return core::CommandResult::null();
  };

  hooks.getStartupSplashProgress = [rt] { return core::CommandResult::integer(rt->state->progress.load()); };

  // Reports the final progress and leaves the timing to requestFinish(), which gets the clock, a
  // Qt timer and the window actions as hooks. The hooks capture the runtime by shared pointer, so
  // a delayed step still finds it alive.
  hooks.finishStartupSplash = [rt](bool startMaximized) {
    setSplashProgress(*rt, splash::kFinishProgress);
    splash::FinishHooks fh;
    fh.now = [] { return splash::Clock::now(); };
    fh.schedule = [](std::chrono::milliseconds delay, std::function<void()> fn) {
      QTimer::singleShot(delay, qApp, std::move(fn));
    };
    fh.applyStyle = [rt] { applySplashWindowStyle(*rt); };
    fh.closeSplash = [rt] {
      if (HostWindow* w = liveSplashWindow(*rt)) {
        // Hiding takes effect now, while the deletion waits for the event loop, so code still
        // running on the window or its page is not cut off.
        w->hide();
        w->deleteLater();  // its page goes with it
      }
      // Set even when no window was found; from here on liveSplashWindow() answers nullptr.
      rt->closed = true;
    };
    fh.showMain = [rt](bool maximized) {
      HostWindow* main = rt->app ? rt->app->window(config::kMainWindowLabel) : nullptr;
      if (!main) return;
      // The maximised state is set before the window is shown, so that it need not appear at
      // normal size first.
      if (maximized) main->setWindowState(main->windowState() | Qt::WindowMaximized);
      bringMainWindowForward(*main);
    };
    splash::requestFinish(*rt->state, startMaximized, fh);
    return core::CommandResult::null();
  };

  hooks.resizeStartupSplash = [rt](std::uint32_t width, std::uint32_t height) {
    HostWindow* w = liveSplashWindow(*rt);
    if (!w) return core::CommandResult::failure("startup splash window not found");
    // The requested sides are clamped before the cast to int, and the new size must be in place
    // before centring, which reads it.
    w->setFixedSize(static_cast<int>(splash::clampSplashSide(width)),
                    static_cast<int>(splash::clampSplashSide(height)));
    centreOnScreen(*w);
    applySplashWindowStyle(*rt);
    return core::CommandResult::null();
  };

  hooks.readStartupSplashImageDataUrl = [] {
    const auto dir = executableDir();
    // The executable's folder serves as both search locations. A read error fails the command,
    // whereas a result without an error is passed on as optional text.
    auto result = splash::readSplashImageDataUrl(splash::splashImageCandidates(dir, dir));
    if (result.error) return core::CommandResult::failure(*result.error);
    return core::CommandResult::optionalText(result.dataUrl);
  };
}

}  // namespace glsm::ui
