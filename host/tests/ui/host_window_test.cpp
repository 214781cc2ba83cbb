#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include "ui/host_window.hpp"

namespace {

// Stands in for the web view's render widget: it records what reaches it.
class Receiver : public QWidget {
 public:
  using QWidget::QWidget;
  int drops = 0;
  int drags = 0;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    ++drags;
    e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    ++drops;
    e->acceptProposedAction();
  }
};

QMimeData* filesMime(const QStringList& paths) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const auto& p : paths) urls << QUrl::fromLocalFile(p);
  mime->setUrls(urls);
  return mime;
}

}  // namespace

TEST(HostWindow, FileDropsGoToTheHandlerAndNeverReachTheView) {
  glsm::ui::HostWindow window("main");
  auto* container = new QWidget;  // plays the web view
  window.setContentWidget(container);
  // A render widget added later, as the web view does once its page loads.
  auto* render = new Receiver(container);
  render->setAcceptDrops(true);  // as the engine's own widget does
  QCoreApplication::processEvents();

  std::vector<std::string> dropped;
  window.setFileDropHandler([&](const std::vector<std::string>& paths) { dropped = paths; });

  std::unique_ptr<QMimeData> mime(filesMime({"/docs/a b.txt", "/docs/한글.txt"}));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(render, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(render, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(dropped, (std::vector<std::string>{"/docs/a b.txt", "/docs/한글.txt"}));
  EXPECT_EQ(render->drops, 0);
  EXPECT_EQ(render->drags, 0);

  // Anything that is not a file (text dragged inside the page) is left to the view.
  QMimeData text;
  text.setText("moved text");
  QDragEnterEvent textEnter(QPoint(5, 5), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(render, &textEnter);
  QDropEvent textDrop(QPointF(5, 5), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(render, &textDrop);
  EXPECT_EQ(render->drags, 1);
  EXPECT_EQ(render->drops, 1);
  EXPECT_EQ(dropped.size(), 2u);
}

TEST(HostWindow, ACloseRequestIsReportedAndTheWindowStays) {
  glsm::ui::HostWindow window("main");
  int requests = 0;
  window.setCloseRequestHandler([&] { ++requests; });
  window.show();
  EXPECT_FALSE(window.close());
  EXPECT_FALSE(window.close());
  EXPECT_EQ(requests, 2);
  EXPECT_TRUE(window.isVisible());
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Without a session's runtime folder (a root shell, CI) Qt complains on stderr: give it a private one.
  QTemporaryDir runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
