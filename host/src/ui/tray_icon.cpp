#include "ui/tray_icon.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace glsm::ui {

namespace {

void addEntry(QMenu& menu, const char* id, const std::string& text) {
  QAction* action = menu.addAction(QString::fromStdString(text));
  action->setObjectName(QString::fromLatin1(id));
}

// Qt reports a left click as Trigger, a left double-click as DoubleClick, a right click as
// Context and a middle click as MiddleClick.
core::TrayIconEvent eventFor(QSystemTrayIcon::ActivationReason reason) {
  using K = core::TrayIconEventKind;
  using B = core::TrayMouseButton;
  switch (reason) {
    case QSystemTrayIcon::DoubleClick: return {K::DoubleClick, B::Left};
    case QSystemTrayIcon::Context: return {K::Click, B::Right};
    case QSystemTrayIcon::MiddleClick: return {K::Click, B::Middle};
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::Unknown:
    default: return {K::Click, B::Left};
  }
}

}  // namespace

QtTrayIcon::~QtTrayIcon() {
  delete icon_.data();
  delete menu_.data();
}

bool QtTrayIcon::iconExists() const { return !icon_.isNull(); }

std::optional<std::string> QtTrayIcon::createIcon(const core::TrayTexts& texts, core::TrayIconHandlers handlers) {
  if (icon_) return std::nullopt;
  auto* menu = new QMenu;
  addEntry(*menu, core::kTrayPreferencesEntry, texts.preferences);
  addEntry(*menu, core::kTrayExitEntry, texts.exit);
  auto* icon = new QSystemTrayIcon;
  // Without an application icon the tray icon goes without an image; menu and tooltip still work.
  const QIcon image = QApplication::windowIcon();
  if (!image.isNull()) icon->setIcon(image);
  icon->setToolTip(QString::fromStdString(texts.tooltip));
  // The right button opens the menu; a left click does not.
  icon->setContextMenu(menu);
  QObject::connect(menu, &QMenu::triggered, icon, [onMenu = handlers.menu](QAction* action) {
    if (onMenu) onMenu(action->objectName().toStdString());
  });
  QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                   [onIcon = handlers.icon](QSystemTrayIcon::ActivationReason reason) {
                     if (onIcon) onIcon(eventFor(reason));
                   });
  icon->show();
  icon_ = icon;
  menu_ = menu;
  return std::nullopt;
}

void QtTrayIcon::removeIcon() {
  if (!icon_) return;
  // The removal may come from inside one of the icon's own signals (a menu choice that ends a
  // restore): the objects go once that signal has returned.
  icon_->hide();
  QObject::disconnect(icon_, nullptr, nullptr, nullptr);
  if (menu_) QObject::disconnect(menu_, &QMenu::triggered, nullptr, nullptr);
  icon_->deleteLater();
  if (menu_) menu_->deleteLater();
  icon_ = nullptr;
  menu_ = nullptr;
}

bool QtTrayIcon::systemTrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace glsm::ui
