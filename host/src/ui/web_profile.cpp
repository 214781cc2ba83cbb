/*
 * Builds the profile the web pages share: storage paths first, then cookie, cache and page
 * settings, then the app scheme handler, request interceptor and download refusal. The helpers are
 * parented to the profile and the profile to the caller's object, so Qt frees them all in turn.
 */
#include "ui/web_profile.hpp"

#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "core/app_config.hpp"
#include "platform/user_dirs.hpp"
#include "ui/asset_scheme_handler.hpp"
#include "ui/request_guard.hpp"

namespace glsm::ui {

QWebEngineProfile* createWebProfile(QObject* parent) {
  auto* profile = new QWebEngineProfile(QStringLiteral("glossmith"), parent);
  const std::string id = config::kAppIdentifier;
  // Without a data folder the profile keeps Qt's default storage path.
  if (auto data = platform::dataHome()) {
    profile->setPersistentStoragePath(QString::fromStdString(*data + "/" + id + "/webview"));
  }
  if (auto cache = platform::cacheHome()) {
    profile->setCachePath(QString::fromStdString(*cache + "/" + id + "/webview"));
  }
  // Cookies and the HTTP cache stay in memory, while local storage persists on disk.
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);

  auto* settings = profile->settings();
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);

  profile->installUrlSchemeHandler(config::kAppScheme, new AssetSchemeHandler(profile));
  profile->setUrlRequestInterceptor(new RequestGuard(profile));
  // With the profile as context, the connection ends when the profile does.
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  return profile;
}

}  // namespace glsm::ui
