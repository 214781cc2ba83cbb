/*
 * Passes each call from a page, with the bridge itself as the return address, to the sink, and
 * tells whether the page currently shows an app URL.
 */
#include "ui/host_bridge.hpp"

#include <QWebEnginePage>

#include "core/app_config.hpp"

namespace glsm::ui {

HostBridge::HostBridge(QWebEnginePage* page, CallSink sink, QObject* parent)
    : QObject(parent), page_(page), sink_(std::move(sink)) {}

bool HostBridge::pageIsApp() const {
  return page_ && config::isAppUrl(page_->url().toString(QUrl::FullyEncoded).toStdString());
}

void HostBridge::invoke(int id, const QString& command, const QString& argsJson) {
  if (sink_) sink_(this, id, command, argsJson);
}

}  // namespace glsm::ui
