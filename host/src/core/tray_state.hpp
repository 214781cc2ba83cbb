#pragma once
// The host's tray and language state, shared between the command bodies, the tray handlers and
// their helper threads. Only atomics and one small mutex-guarded record.

#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>

namespace glsm::core {

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct TrayRuntimeState {
  std::atomic<bool> tray_enabled{true};
  std::atomic<bool> hidden_to_tray{false};
  std::atomic<bool> transition_in_progress{false};
  // Native texts (window title, dialog titles, settings error prefix): English when set, else Korean.
  std::atomic<bool> english_ui{false};

  std::mutex geometry_mutex;
  std::optional<WindowGeometry> hide_geometry;  // guarded by geometry_mutex
};

// English exactly for a two-byte text "en" in any letter case; everything else is Korean.
inline bool isEnglishUiLanguage(std::string_view language) {
  return language.size() == 2 && (language[0] == 'e' || language[0] == 'E') &&
         (language[1] == 'n' || language[1] == 'N');
}

}  // namespace glsm::core
