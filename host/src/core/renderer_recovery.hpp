#pragma once
// The main page's renderer process ending abnormally (out of memory, a crash): the message the host
// shows, and who answers the window's close button until a reloaded page is up again.

#include <string>

namespace glsm::core {

enum class RendererEnd { Normal, Abnormal, Crashed, Killed };

// "편집기 화면이 비정상 종료되어 다시 불러옵니다 (…)" or its English form, with the status and exit code.
std::string rendererEndMessage(bool englishUi, RendererEnd end, int exitCode);

// Page state as far as the close button is concerned. A live page, however busy, is asked; from an
// abnormal end until a reload has finished there is no page to ask, so the window closes itself.
class RendererWatch {
 public:
  // Answers true when the host is to tell the user and reload (any end but a normal one).
  bool rendererEnded(RendererEnd end);
  // A load of the page finished; only a successful one brings the page back.
  void loadFinished(bool ok);
  bool pageCanAnswer() const { return !ended_; }

 private:
  bool ended_ = false;
};

}  // namespace glsm::core
