/*
 * Shares one X connection between callers, opened at the first call that finds Qt on xcb.
 */
#include "ui/window_system.hpp"

#include <QGuiApplication>
#include <memory>

namespace glsm::ui {

platform::WindowSystem* desktopWindowSystem() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  static std::shared_ptr<platform::WindowSystem> ws = platform::connectWindowSystem();
  return ws.get();
}

}  // namespace glsm::ui
