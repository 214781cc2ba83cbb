/*
 * Answers the state questions and carries out the requests of the tray lifecycle on the real
 * window. The window is held through a QPointer, which turns null when the window is destroyed, so
 * each method checks it first: queries then answer nullopt and requests do nothing.
 */
#include "ui/main_window_port.hpp"

#include <QScreen>

#include <algorithm>

// Positions and sizes are Qt's device-independent pixels, the unit of move(); the arithmetic of
// the animation does not depend on the unit.

namespace glsm::ui {

std::optional<bool> HostWindowPort::isVisible() {
  if (!window_) return std::nullopt;
  return window_->isVisible();
}

std::optional<bool> HostWindowPort::isMinimized() {
  if (!window_) return std::nullopt;
  return window_->isMinimized();
}

std::optional<bool> HostWindowPort::isMaximized() {
  if (!window_) return std::nullopt;
  return window_->isMaximized();
}

std::optional<core::ScreenPoint> HostWindowPort::outerPosition() {
  if (!window_) return std::nullopt;
  // The frame's corner, not the content's, because move() also places the frame; a position read
  // here can be handed back to moveTo() without drifting by the title bar's height.
  const QPoint p = window_->frameGeometry().topLeft();
  return core::ScreenPoint{p.x(), p.y()};
}

std::optional<core::ScreenSize> HostWindowPort::outerSize() {
  if (!window_) return std::nullopt;
  const QSize s = window_->frameGeometry().size();
  if (s.isEmpty()) return std::nullopt;
  return core::ScreenSize{s.width(), s.height()};
}

std::optional<core::PlacementArea> HostWindowPort::placementArea() {
  if (!window_) return std::nullopt;
  QScreen* screen = window_->screen();
  if (!screen) return std::nullopt;
  // The available area leaves out space reserved by panels and docks, and its origin need not be
  // 0,0 on a second screen.
  const QRect area = screen->availableGeometry();
  return core::PlacementArea{area.x(), area.y(), area.width(), area.height()};
}

void HostWindowPort::setOpacity(int alpha) {
  if (!window_) return;
  // Maps 0..255 to Qt's 0.0..1.0: 51 gives 0.2, and 300 is clamped to 255 and gives 1.0.
  window_->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

void HostWindowPort::moveTo(core::ScreenPoint p, bool wasMaximized) {
  // A move would take a maximised window out of that state here: it fades in place instead.
  if (!window_ || wasMaximized) return;
  window_->move(p.x, p.y);
}

void HostWindowPort::unminimize() {
  if (!window_ || !window_->isMinimized()) return;
  // Clears only the minimised bit, so a window that was maximised before keeps that state.
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
}

void HostWindowPort::show() {
  if (window_) window_->show();
}

void HostWindowPort::hide() {
  if (window_) window_->hide();
}

void HostWindowPort::maximize() {
  if (window_) window_->showMaximized();
}

void HostWindowPort::focus() {
  if (!window_) return;
  window_->raise();
  window_->activateWindow();
}

void HostWindowPort::setTitle(const std::string& title) {
  if (window_) window_->setWindowTitle(QString::fromStdString(title));
}

}  // namespace glsm::ui
