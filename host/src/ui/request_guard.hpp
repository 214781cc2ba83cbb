#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace glsm::ui {

// The pages live entirely in the embedded table: requests to the network or the disk are refused.
class RequestGuard : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace glsm::ui
