#pragma once
// A page that stays on the app's own documents: navigation elsewhere and new windows are refused.

#include <QWebEnginePage>

namespace glsm::ui {

class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  AppPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace glsm::ui
