#include "ov_app/screens/sheet/figure.hpp"

#include <algorithm>

namespace ov_app::ui::screens::sheet {

std::uint8_t figure(portrait::LargeSlot& slot, const FigureLook& look, float yaw, float clock) {
  const bool fresh = !slot.present;
  const bool changed = fresh || !(slot.looks == look.looks) || slot.worn != look.worn || slot.held != look.held ||
                       slot.yaw != yaw || clock < slot.time || clock - slot.time >= kFigureStep;
  slot.present = true;
  if (changed) {
    slot.looks = look.looks;
    slot.worn = look.worn;
    slot.held = look.held;
    slot.yaw = yaw;
    slot.time = clock;
    slot.redraw = true;
  }
  if (!slot.ready) return kFigureWaiting;
  return slot.redraw || slot.painting ? kFigureBehind : kFigureShown;
}

std::array<float, 4> figure_uv(float width, float height) {
  const std::array<float, 4> uv = portrait::large_uv(kSheetSlot);
  const float share = height > 0.0f ? std::clamp(width / height, 0.0f, 1.0f) : 1.0f;
  const float middle = (uv[0] + uv[2]) / 2;
  const float half = (uv[2] - uv[0]) * share / 2;
  return {middle - half, uv[1], middle + half, uv[3]};
}

}  // namespace ov_app::ui::screens::sheet
