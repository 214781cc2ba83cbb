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

constexpr Qt::WindowFlags kSplashFlags =
    Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus;

std::filesystem::path executable_dir() {
  const QString dir = QCoreApplication::applicationDirPath();
  return dir.isEmpty() ? std::filesystem::path() : std::filesystem::path(dir.toStdString());
}

void centre_on_screen(QWidget& w) {
  QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  w.move(area.x() + (area.width() - w.width()) / 2, area.y() + (area.height() - w.height()) / 2);
}

// The window manager obeys an activation request from a pager; a plain activateWindow() from an
// application in the background is often turned into an urgency hint instead.
void ask_window_manager_to_activate(QWidget& w) {
  if (auto* ws = desktop_window_system()) platform::bring_window_forward(*ws, static_cast<std::uint64_t>(w.winId()));
}

}  // namespace

HostWindow* live_splash_window(SplashRuntime& rt) {
  if (rt.closed || !rt.app) return nullptr;
  return rt.app->window(config::kSplashWindowLabel);
}

void apply_splash_window_style(SplashRuntime& rt) {
  HostWindow* w = live_splash_window(rt);
  if (!w) return;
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
    if (auto* ws = desktop_window_system()) platform::keep_out_of_taskbar(*ws, static_cast<std::uint64_t>(w->winId()));
  }
}

void set_splash_progress(SplashRuntime& rt, unsigned value) {
  splash::set_splash_progress(*rt.state, value, live_splash_window(rt) != nullptr, [&](std::uint8_t v) {
    if (rt.app) rt.app->emitToAll("glsm-splash-progress", std::to_string(v));
  });
}

void begin_startup_splash(SplashRuntime& rt) {
  splash::reset_for_begin(*rt.state, splash::Clock::now());
  if (HostWindow* w = live_splash_window(rt)) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::black);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
  }
  apply_splash_window_style(rt);
  set_splash_progress(rt, splash::kBeginProgress);
}

void bring_main_window_forward(HostWindow& main) {
  main.setWindowState((main.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  main.show();
  main.raise();
  main.activateWindow();
  ask_window_manager_to_activate(main);
}

void install_splash_commands(const std::shared_ptr<SplashRuntime>& rt, core::CommandHooks& hooks) {
  hooks.setStartupSplashProgress = [rt](std::uint8_t progress) {
    set_splash_progress(*rt, progress);
    apply_splash_window_style(*rt);
    return core::CommandResult::null();
  };

  hooks.getStartupSplashProgress = [rt] { return core::CommandResult::integer(rt->state->progress.load()); };

  hooks.finishStartupSplash = [rt](bool startMaximized) {
    set_splash_progress(*rt, splash::kFinishProgress);
    splash::FinishHooks fh;
    fh.now = [] { return splash::Clock::now(); };
    fh.schedule = [](std::chrono::milliseconds delay, std::function<void()> fn) {
      QTimer::singleShot(delay, qApp, std::move(fn));
    };
    fh.applyStyle = [rt] { apply_splash_window_style(*rt); };
    fh.closeSplash = [rt] {
      if (HostWindow* w = live_splash_window(*rt)) {
        w->hide();
        w->deleteLater();  // its page goes with it
      }
      rt->closed = true;
    };
    fh.showMain = [rt](bool maximized) {
      HostWindow* main = rt->app ? rt->app->window(config::kMainWindowLabel) : nullptr;
      if (!main) return;
      if (maximized) main->setWindowState(main->windowState() | Qt::WindowMaximized);
      bring_main_window_forward(*main);
    };
    splash::request_finish(*rt->state, startMaximized, fh);
    return core::CommandResult::null();
  };

  hooks.resizeStartupSplash = [rt](std::uint32_t width, std::uint32_t height) {
    HostWindow* w = live_splash_window(*rt);
    if (!w) return core::CommandResult::failure("startup splash window not found");
    w->setFixedSize(static_cast<int>(splash::clamp_splash_side(width)),
                    static_cast<int>(splash::clamp_splash_side(height)));
    centre_on_screen(*w);
    apply_splash_window_style(*rt);
    return core::CommandResult::null();
  };

  hooks.readStartupSplashImageDataUrl = [] {
    const auto dir = executable_dir();
    auto result = splash::read_splash_image_data_url(splash::splash_image_candidates(dir, dir));
    if (result.error) return core::CommandResult::failure(*result.error);
    return core::CommandResult::optionalText(result.dataUrl);
  };
}

}  // namespace glsm::ui
