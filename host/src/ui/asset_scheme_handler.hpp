#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace glsm::ui {

// Must run before the QApplication exists.
void registerAppScheme();

// Answers glsm://app/<path> from the embedded asset table; anything else is not found.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace glsm::ui
