/*
 * Words the notice for a renderer's end in the interface language and keeps one flag, set by an
 * abnormal end and cleared by a successful load, that tells whether the page can be asked.
 */
#include "core/renderer_recovery.hpp"

namespace glsm::core {

namespace {

const char* endName(bool english, RendererEnd end) {
  switch (end) {
    case RendererEnd::Normal:
      return english ? "normal" : "정상 종료";
    case RendererEnd::Abnormal:
      return english ? "abnormal" : "비정상 종료";
    case RendererEnd::Crashed:
      return english ? "crashed" : "충돌";
    case RendererEnd::Killed:
      return english ? "killed" : "강제 종료";
  }
  return "";
}

}  // namespace

std::string rendererEndMessage(bool englishUi, RendererEnd end, int exitCode) {
  const std::string status = endName(englishUi, end);
  const std::string code = std::to_string(exitCode);
  if (englishUi) {
    return "The editor view ended abnormally and is being reloaded (status: " + status + ", exit code " + code + ")";
  }
  return "편집기 화면이 비정상 종료되어 다시 불러옵니다 (상태: " + status + ", 종료 코드 " + code + ")";
}

bool RendererWatch::rendererEnded(RendererEnd end) {
  // Leaves before the flag is touched, so a normal end does not clear what an earlier crash set.
  if (end == RendererEnd::Normal) return false;
  ended_ = true;
  return true;
}

void RendererWatch::loadFinished(bool ok) {
  if (ok) ended_ = false;
}

}  // namespace glsm::core
