/*
 * Passes the knight's look on to the live portrait slot and works out which strip of that slot a
 * picture shows.
 */
#include "ov_app/screens/sheet/figure.hpp"

#include <algorithm>

namespace ov_app::ui::screens::sheet {

std::uint8_t figure(portrait::LargeSlot& slot, const FigureLook& look, float yaw, float clock) {
  return portrait::show_live(slot, look.looks, look.worn, look.held, yaw, clock);
}

std::array<float, 4> figure_uv(float width, float height) {
  const std::array<float, 4> uv = portrait::large_uv(kSheetSlot);
  // For 180 × 252 the share is 0.714, so a slot 0.5 wide gives a strip of 0.357; a picture wider
  // than high gets the whole slot.
  const float share = height > 0.0f ? std::clamp(width / height, 0.0f, 1.0f) : 1.0f;
  const float middle = (uv[0] + uv[2]) / 2;
  const float half = (uv[2] - uv[0]) * share / 2;
  return {middle - half, uv[1], middle + half, uv[3]};
}

}  // namespace ov_app::ui::screens::sheet
