/*
 * Checks the real Qt tray icon: the texts, order and ids of its menu entries, the translation of
 * icon clicks into core events, and a rebuild in another language. Menu actions and the activated
 * signal are triggered from code, so no user input is needed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include "ui/tray_icon.hpp"

using namespace glsm;

TEST(TrayIcon, MenuHoldsTheTwoEntriesInOrderAndReportsTheirIds) {
  QPixmap image(16, 16);
  image.fill(Qt::darkCyan);
  QApplication::setWindowIcon(QIcon(image));
  ui::QtTrayIcon tray;
  std::vector<std::string> chosen;
  std::vector<core::TrayIconEvent> events;
  // The first handler receives the ids of menu entries, the second the clicks on the icon itself.
  core::TrayIconHandlers handlers{[&](const std::string& id) { chosen.push_back(id); },
                                  [&](const core::TrayIconEvent& e) { events.push_back(e); }};
  ASSERT_EQ(tray.createIcon(core::trayTexts(false), handlers), std::nullopt);
  ASSERT_TRUE(tray.iconExists());
  EXPECT_EQ(tray.icon()->toolTip().toStdString(), "퀼마크");
  const auto actions = tray.menu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text().toStdString(), "환경설정");
  EXPECT_EQ(actions[0]->objectName().toStdString(), "tray-preferences");
  EXPECT_EQ(actions[1]->text().toStdString(), "종료");
  EXPECT_EQ(actions[1]->objectName().toStdString(), "tray-exit");
  EXPECT_EQ(tray.icon()->contextMenu(), tray.menu());

  actions[1]->trigger();
  emit tray.icon()->activated(QSystemTrayIcon::DoubleClick);
  // Qt's Trigger is a single click and must arrive as Click, a kind of its own, since the
  // lifecycle restores only on a double-click.
  emit tray.icon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(chosen, (std::vector<std::string>{"tray-exit"}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, core::TrayIconEventKind::DoubleClick);
  EXPECT_EQ(events[0].button, core::TrayMouseButton::Left);
  EXPECT_EQ(events[1].kind, core::TrayIconEventKind::Click);

  // Rebuilt in English: the old icon's handlers are gone, a choice runs once.
  QPointer<QMenu> oldMenu = tray.menu();
  tray.removeIcon();
  EXPECT_FALSE(tray.iconExists());
  ASSERT_EQ(tray.createIcon(core::trayTexts(true), handlers), std::nullopt);
  EXPECT_EQ(tray.icon()->toolTip().toStdString(), "Quillmark");
  EXPECT_EQ(tray.menu()->actions()[0]->text().toStdString(), "Preferences");
  EXPECT_EQ(tray.menu()->actions()[1]->text().toStdString(), "Exit");
  // The old menu may outlive removeIcon until its deferred deletion. Triggering it must add
  // nothing, so the list below gains a single entry.
  if (oldMenu) oldMenu->actions()[0]->trigger();
  tray.menu()->actions()[0]->trigger();
  EXPECT_EQ(chosen, (std::vector<std::string>{"tray-exit", "tray-preferences"}));
  // No event loop runs here, so deferred deletions are delivered by hand; the QPointer turns null
  // once the menu is destroyed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(oldMenu.isNull());
}
