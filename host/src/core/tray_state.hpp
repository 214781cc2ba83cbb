#pragma once
// The host's tray and language state, shared between the command bodies, the tray handlers and
// the animation timers. Only atomics and one small mutex-guarded record.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace glsm::core {

// Where the main window stood when the last hide began and where its slide ended (outer
// positions, physical pixels).
struct HideGeometry {
  std::int32_t start_x = 0;
  std::int32_t start_y = 0;
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  bool was_maximized = false;
};

struct TrayRuntimeState {
  std::atomic<bool> tray_enabled{true};
  std::atomic<bool> hidden_to_tray{false};
  // Claimed by exchange(true): whoever gets false back owns the main window until it clears the
  // flag, after storing the new hidden_to_tray.
  std::atomic<bool> transition_in_progress{false};
  // Native texts (window title, tray, dialog titles, settings error prefix): English when set.
  std::atomic<bool> english_ui{false};

  // The mutex guards hide_geometry alone and is held only while the record is copied.
  void storeHideGeometry(const HideGeometry& g) {
    std::lock_guard lock(geometry_mutex);
    hide_geometry = g;
  }
  std::optional<HideGeometry> loadHideGeometry() {
    std::lock_guard lock(geometry_mutex);
    return hide_geometry;
  }

 private:
  std::mutex geometry_mutex;
  std::optional<HideGeometry> hide_geometry;
};

// English exactly for a two-byte text "en" in any letter case; everything else is Korean.
inline bool isEnglishUiLanguage(std::string_view language) {
  return language.size() == 2 && (language[0] == 'e' || language[0] == 'E') &&
         (language[1] == 'n' || language[1] == 'N');
}

}  // namespace glsm::core
