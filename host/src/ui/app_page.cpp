/*
 * Keeps a web page on the app's own documents by answering the engine's permission, navigation and
 * new-window requests itself.
 */
#include "ui/app_page.hpp"

#include <cstdio>

#include "core/app_config.hpp"

namespace glsm::ui {

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  // Every feature request is denied at once, without asking the user.
  connect(this, &QWebEnginePage::featurePermissionRequested, this,
          [this](const QUrl& origin, QWebEnginePage::Feature feature) {
            setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
          });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
  if (config::isAppUrl(text)) return true;
  // Subframes may also show about:blank and data: documents; the main frame may not.
  if (!isMainFrame && (text == "about:blank" || url.scheme() == QLatin1String("data"))) return true;
  std::fprintf(stderr, "glossmith: refused navigation to %s\n", text.c_str());
  return false;
}

// With no page returned, the engine opens no window.
QWebEnginePage* AppPage::createWindow(WebWindowType) { return nullptr; }

}  // namespace glsm::ui
