#pragma once
// The object a page reaches over its web channel as "glsmBridge". Calls are handed to the
// application's command queue; answers, host events and drops come back as signals.

#include <QObject>
#include <QString>
#include <functional>

class QWebEnginePage;

namespace glsm::ui {

class HostBridge : public QObject {
  Q_OBJECT
 public:
  using CallSink = std::function<void(HostBridge*, int id, QString command, QString argsJson)>;
  HostBridge(QWebEnginePage* page, CallSink sink, QObject* parent = nullptr);

  // True while the page shows one of the app's own documents.
  bool pageIsApp() const;

 public slots:
  void invoke(int id, const QString& command, const QString& argsJson);

 signals:
  void answered(int id, bool ok, const QString& payload);
  void hostEvent(const QString& name, const QString& payloadJson);
  void fileDropped(const QString& pathsJson);

 private:
  QWebEnginePage* page_;
  CallSink sink_;
};

}  // namespace glsm::ui
