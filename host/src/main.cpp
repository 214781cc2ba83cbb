// Glossmith host: builds the windows and serves the embedded pages.
#include <QApplication>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <cstdlib>

#include "core/app_config.hpp"
#include "platform/process.hpp"
#include "ui/asset_scheme_handler.hpp"
#include "ui/request_guard.hpp"

int main(int argc, char** argv) {
  if (glsm::platform::runningAsRoot()) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  glsm::ui::registerAppScheme();

  QApplication app(argc, argv);
  QApplication::setApplicationName(glsm::config::kProductName);
  QApplication::setApplicationVersion(glsm::config::kVersion);
  QApplication::setOrganizationDomain("brenmoor.com");

  auto* profile = new QWebEngineProfile(QStringLiteral("glossmith"), &app);
  profile->installUrlSchemeHandler(glsm::config::kAppScheme, new glsm::ui::AssetSchemeHandler(profile));
  profile->setUrlRequestInterceptor(new glsm::ui::RequestGuard(profile));

  const auto* record = glsm::config::findWindowRecord("main");
  auto* window = new QWidget;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QString::fromStdString(record->title));
  window->resize(record->size.width, record->size.height);
  if (record->minimumSize) window->setMinimumSize(record->minimumSize->width, record->minimumSize->height);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new QWebEngineView(window);
  view->setPage(new QWebEnginePage(profile, view));
  layout->addWidget(view);
  view->setUrl(QUrl(QString::fromStdString(glsm::config::pageUrl(record->page))));
  window->show();

  return app.exec();
}
