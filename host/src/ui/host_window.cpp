/*
 * Holds one content widget edge to edge and takes file drops and close requests away from it.
 * Setting the content installs the window as an event filter on that widget and its child widgets,
 * and the filter then adds itself to widgets created later. A drag or drop carrying local files
 * stops here and its paths go to the drop handler, while other events pass on. A close request is
 * refused first and then handed to the close handler.
 */
#include "ui/host_window.hpp"

#include <QChildEvent>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace glsm::ui {

namespace {

// An empty result means "not a file drag": web links are skipped, so a drag carrying only those
// still reaches the web view.
std::vector<std::string> localPaths(const QMimeData* mime) {
  std::vector<std::string> out;
  if (!mime || !mime->hasUrls()) return out;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) out.push_back(url.toLocalFile().toStdString());
  }
  return out;
}

}  // namespace

HostWindow::HostWindow(std::string label, QWidget* parent) : QWidget(parent), label_(std::move(label)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

QWebEnginePage* HostWindow::page() const { return view_ ? view_->page() : nullptr; }

void HostWindow::setView(QWebEngineView* view) {
  view_ = view;
  setContentWidget(view);
}

void HostWindow::setContentWidget(QWidget* content) {
  layout()->addWidget(content);
  watch(content);
}

// The web view creates its render widget lazily; every child it gets is watched for drops.
void HostWindow::watch(QObject* object) {
  // Qt keeps a filter once per object, so watching the same child again does not deliver its
  // events twice.
  object->installEventFilter(this);
  for (QObject* child : object->children()) {
    if (child->isWidgetType()) watch(child);
  }
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded: {
      auto* child = static_cast<QChildEvent*>(event)->child();
      // The child may still be under construction here, so nothing beyond its being a widget is
      // relied on.
      if (child && child->isWidgetType()) watch(child);
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!localPaths(drag->mimeData()).empty()) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;  // the engine never sees a file drag, so it cannot navigate to the file
      }
      break;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      auto paths = localPaths(drop->mimeData());
      if (!paths.empty()) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (dropHandler_) dropHandler_(paths);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void HostWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (closeHandler_) closeHandler_();
}

}  // namespace glsm::ui
