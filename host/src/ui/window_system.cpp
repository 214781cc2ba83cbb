#include "ui/window_system.hpp"

#include <QGuiApplication>
#include <memory>

namespace glsm::ui {

platform::WindowSystem* desktop_window_system() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  static std::shared_ptr<platform::WindowSystem> ws = platform::connect_window_system();
  return ws.get();
}

}  // namespace glsm::ui
