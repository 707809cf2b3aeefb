/*
 * Keeps the render origin near the single stream focus, moving it in whole-chunk jumps.
 */
#include "ov_world/origin.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/log.hpp"

#include <cmath>

namespace ov_world::origin {

void move_origin(ov_ecs::ResMut<RenderOrigin> origin,
                 ov_ecs::Query<const WorldPos&, ov_ecs::With<streaming::StreamFocus>> focus) {
  const auto one = focus.single();
  // With no focus, or more than one, the origin stays where it is.
  if (!one) return;
  const WorldPos& pos = std::get<0>(*one);
  const std::array<double, 3>& at = origin.read().origin;
  // hypot: a focus far out must not overflow the squares; height plays no part.
  if (std::hypot(pos.x - at[0], pos.z - at[2]) <= kMoveDistance) return;
  // The jump goes to the chunk's corner, not to the focus, so a focus at x = 800 gives 768.
  const ChunkCoord corner = ChunkCoord::containing(pos.x, pos.z);
  origin->origin = {corner.origin_x(), 0.0, corner.origin_z()};
  origin->moves += 1;
  const auto& moved = origin.read().origin;
  ov_base::log(ov_base::LogLevel::Info, "ov_world::origin", "render origin moved to ({}, {}, {})",
               ov_base::debug_f64(moved[0]), ov_base::debug_f64(moved[1]), ov_base::debug_f64(moved[2]));
}

}  // namespace ov_world::origin
