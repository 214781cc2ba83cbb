#pragma once
// One top-level window holding one web view with the app's page.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QWebEngineView;
class QWebEnginePage;

namespace glsm::ui {

class HostWindow : public QWidget {
  Q_OBJECT
 public:
  HostWindow(std::string label, QWidget* parent = nullptr);

  const std::string& label() const { return label_; }
  QWebEngineView* view() const { return view_; }
  QWebEnginePage* page() const;

  // Called for every close request (title-bar button, Alt+F4, window manager); the close itself is
  // always prevented: the window goes away only when the application exits.
  void setCloseRequestHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

  // Local paths of files dropped on the window (the web view never sees the drop).
  void setFileDropHandler(std::function<void(const std::vector<std::string>&)> handler) {
    dropHandler_ = std::move(handler);
  }

  void setView(QWebEngineView* view);
  // The widget that fills the window (the web view); it and every child it ever gets are
  // watched for file drops.
  void setContentWidget(QWidget* content);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QObject* object);

  std::string label_;
  QWebEngineView* view_ = nullptr;
  std::function<void()> closeHandler_;
  std::function<void(const std::vector<std::string>&)> dropHandler_;
};

}  // namespace glsm::ui
