#include "ui/main_window_events.hpp"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <memory>

#include "core/app_config.hpp"
#include "core/renderer_recovery.hpp"
#include "ui/application.hpp"
#include "ui/host_window.hpp"

namespace glsm::ui {

namespace {

core::RendererEnd rendererEnd(QWebEnginePage::RenderProcessTerminationStatus status) {
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
      return core::RendererEnd::Normal;
    case QWebEnginePage::CrashedTerminationStatus:
      return core::RendererEnd::Crashed;
    case QWebEnginePage::KilledTerminationStatus:
      return core::RendererEnd::Killed;
    case QWebEnginePage::AbnormalTerminationStatus:
      break;
  }
  return core::RendererEnd::Abnormal;
}

// A renderer that ends abnormally leaves the window grey and its page deaf: say so, reload the page
// once the message is acknowledged (it reopens the open documents as at a start), and until a page is
// loaded again let the close button close the window, since no page is there to ask.
void recoverFromRendererEnd(HostApplication& app, HostWindow& main) {
  QWebEnginePage* page = main.page();
  if (!page) return;
  auto watch = std::make_shared<core::RendererWatch>();
  auto notice = std::make_shared<QPointer<QMessageBox>>();
  QObject::connect(page, &QWebEnginePage::loadFinished, &main, [watch](bool ok) { watch->loadFinished(ok); });
  QObject::connect(
      page, &QWebEnginePage::renderProcessTerminated, &main,
      [&app, &main, page, watch, notice](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
        const core::RendererEnd end = rendererEnd(status);
        if (!watch->rendererEnded(end) || *notice) return;  // one message at a time; its reload follows
        const bool english = app.trayState().english_ui;
        auto* box = new QMessageBox(QMessageBox::Warning,
                                    QString::fromUtf8(english ? config::kMainTitleEnglish : config::kMainTitleKorean),
                                    QString::fromStdString(core::rendererEndMessage(english, end, exitCode)),
                                    QMessageBox::Ok, &main);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);  // the main window's close button keeps working
        QObject::connect(box, &QMessageBox::finished, page, [page] {
          const config::WindowRecord* record = config::findWindowRecord(config::kMainWindowLabel);
          page->load(QUrl(QString::fromStdString(config::pageUrl(record ? record->page : "index.html"))));
        });
        *notice = box;
        box->show();
      });
  main.setCloseRequestHandler([&app, watch] {
    if (watch->pageCanAnswer()) app.emitToAll("glsm-window-close-requested", "null");
    else app.requestExit(0);
  });
}

}  // namespace

void attachMainWindowHandling(HostApplication& app) {
  HostWindow* main = app.window(config::kMainWindowLabel);
  if (!main) return;
  main->setWindowTitle(QString::fromUtf8(app.trayState().english_ui ? config::kMainTitleEnglish
                                                                     : config::kMainTitleKorean));
  main->setCloseRequestHandler([&app] { app.emitToAll("glsm-window-close-requested", "null"); });
  recoverFromRendererEnd(app, *main);
}

}  // namespace glsm::ui
