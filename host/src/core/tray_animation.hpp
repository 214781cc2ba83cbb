#pragma once
// Arithmetic of the hide and restore animations: frame easing, interpolated points, opacity and
// the point toward the tray at which a hide's slide ends. No windows here.

#include <cstdint>
#include <optional>

namespace glsm::core {

inline constexpr int kTrayAnimationFrames = 19;  // frames 0..18
inline constexpr int kTrayFramePauseMs = 16;     // after every frame, the last one too
inline constexpr int kTrayRestoreRetryMs = 380;  // a restore that meets a running transition
inline constexpr std::int32_t kFallbackOuterWidth = 800;
inline constexpr std::int32_t kFallbackOuterHeight = 600;

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct ScreenSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The area a window may be placed in (a monitor's work area), physical pixels.
struct PlacementArea {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Nearest integer, halves away from zero, clamped to the signed 32-bit range.
std::int32_t roundToInt32(double value);

// e = t*t*(3-2t) with t = frame/18.
double easedProgress(int frame);

// from + e*(to-from), rounded.
std::int32_t frameCoordinate(std::int32_t from, std::int32_t to, int frame);
ScreenPoint framePoint(ScreenPoint from, ScreenPoint to, int frame);

// Opacity 0..255 of a frame: the hide fades out, the restore fades in.
int hideFrameAlpha(int frame);
int restoreFrameAlpha(int frame);

// Where a hide's slide ends: toward the lower right of the area, at least a little way from the
// start, never too near the area's right and bottom edges. Without an area: start + (260, 180).
ScreenPoint hideTargetPoint(const std::optional<PlacementArea>& area, ScreenSize outer, ScreenPoint start);

}  // namespace glsm::core
