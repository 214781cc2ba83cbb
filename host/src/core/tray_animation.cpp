/*
 * Computes the position and opacity of each animation frame and the point where a hide ends.
 * easedProgress turns a frame number into a fraction, which frameCoordinate and the two alpha
 * functions scale to their own ranges. The functions keep no state, so frames can be computed in
 * any order.
 */
#include "core/tray_animation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace glsm::core {

namespace {

constexpr double kMin = std::numeric_limits<std::int32_t>::min();
constexpr double kMax = std::numeric_limits<std::int32_t>::max();

std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t roundToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);  // halves away from zero
  // The limits are tested before the cast because converting an out-of-range double to an integer
  // is undefined. Infinities end here too.
  if (r <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (r >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

double easedProgress(int frame) {
  // Dividing by the last frame's number makes the ends exact: frame 0 gives 0, frame 9 gives 0.5
  // and frame 18 gives 1.
  const double t = static_cast<double>(frame) / static_cast<double>(kTrayAnimationFrames - 1);
  return t * t * (3.0 - 2.0 * t);
}

std::int32_t frameCoordinate(std::int32_t from, std::int32_t to, int frame) {
  // Subtracts in 64 bits, since the distance between two 32-bit coordinates can exceed 32 bits.
  const double delta = static_cast<double>(static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from));
  return roundToInt32(static_cast<double>(from) + easedProgress(frame) * delta);
}

ScreenPoint framePoint(ScreenPoint from, ScreenPoint to, int frame) {
  return {frameCoordinate(from.x, to.x, frame), frameCoordinate(from.y, to.y, frame)};
}

int hideFrameAlpha(int frame) { return std::clamp(roundToInt32((1.0 - easedProgress(frame)) * 255.0), 0, 255); }

int restoreFrameAlpha(int frame) { return std::clamp(roundToInt32(easedProgress(frame) * 255.0), 0, 255); }

// Example: area 1920 x 1080 at (0, 0), window 800 x 600 at (100, 100). The anchor is (1152, 842),
// beyond the minimum shift to (300, 220) and inside the limits (1760, 980), so the slide ends at
// (1152, 842). From x = 1700 the shift asks for 1900 and the limit cuts it to 1760.
ScreenPoint hideTargetPoint(const std::optional<PlacementArea>& area, ScreenSize outer, ScreenPoint start) {
  const std::int64_t x0 = start.x;
  const std::int64_t y0 = start.y;
  if (!area) return {clamp32(x0 + 260), clamp32(y0 + 180)};
  const std::int64_t w = outer.width;
  const std::int64_t h = outer.height;
  const std::int64_t L = area->left, T = area->top, W = area->width, H = area->height;
  const std::int64_t anchorX = L + roundToInt32(0.6 * static_cast<double>(W));
  const std::int64_t anchorY = T + roundToInt32(0.78 * static_cast<double>(H));
  // The edge limit wins, even where it moves the window left or up.
  const std::int64_t x = std::min(L + W - std::max<std::int64_t>(w / 5, 80),
                                  std::max(x0 + std::max<std::int64_t>(w / 4, 120), anchorX));
  const std::int64_t y = std::min(T + H - std::max<std::int64_t>(h / 6, 60),
                                  std::max(y0 + std::max<std::int64_t>(h / 5, 90), anchorY));
  return {clamp32(x), clamp32(y)};
}

}  // namespace glsm::core
