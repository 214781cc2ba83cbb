#include "ui/asset_scheme_handler.hpp"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "assets.hpp"
#include "core/app_config.hpp"

namespace glsm::ui {

void registerAppScheme() {
  QWebEngineUrlScheme scheme(config::kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure and CORS-enabled so module scripts, fonts and local storage behave as on https.
  QWebEngineUrlScheme::Flags flags = QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                                     QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled |
                                     QWebEngineUrlScheme::ContentSecurityPolicyIgnored;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
  // Older engines refuse fetch() here; the injected host interface covers them.
  flags |= QWebEngineUrlScheme::FetchApiAllowed;
#endif
  scheme.setFlags(flags);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QByteArray method = job->requestMethod();
  if (url.host() != QLatin1String(config::kAppHost) || (method != "GET" && method != "HEAD")) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The path is taken exactly as requested (no normalisation), so "/../x" or a different
  // letter case simply is not a key.
  const QByteArray key = url.path(QUrl::FullyDecoded).toUtf8();
  auto data = assets::lookupAsset(std::string_view(key.constData(), static_cast<size_t>(key.size())));
  if (!data) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size()));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(assets::mimeTypeForKey(key.toStdString())), buffer);
}

}  // namespace glsm::ui
