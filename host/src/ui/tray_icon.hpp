#pragma once
// The notification-area icon: a QSystemTrayIcon with its two-entry menu, built and taken away as
// the tray lifecycle asks.

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "core/tray_lifecycle.hpp"


namespace glsm::ui {

class QtTrayIcon final : public core::TrayIconPort {
 public:
  QtTrayIcon() = default;
  ~QtTrayIcon() override;
  QtTrayIcon(const QtTrayIcon&) = delete;
  QtTrayIcon& operator=(const QtTrayIcon&) = delete;

  bool iconExists() const override;
  std::optional<std::string> createIcon(const core::TrayTexts& texts, core::TrayIconHandlers handlers) override;
  void removeIcon() override;
  bool systemTrayAvailable() const override;

  // The current icon and its menu (tests look at them); nullptr without an icon.
  QSystemTrayIcon* icon() const { return icon_; }
  QMenu* menu() const { return menu_; }

 private:
  QPointer<QSystemTrayIcon> icon_;
  QPointer<QMenu> menu_;
};

}  // namespace glsm::ui
