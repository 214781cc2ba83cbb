/*
 * Lets a request through only when its URL scheme is the app's own, data or blob, and blocks it
 * otherwise.
 */
#include "ui/request_guard.hpp"

#include "core/app_config.hpp"

namespace glsm::ui {

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QString scheme = info.requestUrl().scheme();
  const bool allowed = scheme == QLatin1String(config::kAppScheme) || scheme == QLatin1String("data") ||
                       scheme == QLatin1String("blob");
  if (!allowed) info.block(true);
}

}  // namespace glsm::ui
