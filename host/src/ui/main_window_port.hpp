#pragma once
// The main window as the tray lifecycle drives it: queries and requests on the HostWindow, which
// lives on the GUI thread like the lifecycle itself.

#include <QPointer>

#include "core/tray_lifecycle.hpp"
#include "ui/host_window.hpp"

namespace glsm::ui {

class HostWindowPort final : public core::MainWindowPort {
 public:
  explicit HostWindowPort(HostWindow* window) : window_(window) {}
  void reset(HostWindow* window) { window_ = window; }

  std::optional<bool> isVisible() override;
  std::optional<bool> isMinimized() override;
  std::optional<bool> isMaximized() override;
  std::optional<core::ScreenPoint> outerPosition() override;
  std::optional<core::ScreenSize> outerSize() override;
  std::optional<core::PlacementArea> placementArea() override;
  void setOpacity(int alpha) override;
  void moveTo(core::ScreenPoint p, bool wasMaximized) override;
  void unminimize() override;
  void show() override;
  void hide() override;
  void maximize() override;
  void focus() override;
  void setTitle(const std::string& title) override;

 private:
  QPointer<HostWindow> window_;
};

}  // namespace glsm::ui
