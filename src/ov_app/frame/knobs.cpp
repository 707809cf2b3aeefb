/*
 * Gives the quality knobs their start in the play world and spreads a new set to the systems that
 * use them. `apply_quality` stores the knobs before it calls `set_view_rings`, which reads the
 * ring count back from that resource; the other way round, the rings would lag one change behind.
 */
#include "ov_app/frame/knobs.hpp"

#include "ov_base/numeric.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <cstdint>

namespace ov_app::game {

void init_frame_and_quality(ov_ecs::World& play_world) {
  play_world.init_resource<FrameTime>();
  play_world.init_resource<quality::QualityKnobs>(quality::kHighKnobs);
  play_world.init_resource<Clock>();
}

void apply_quality(ov_ecs::World& play_world, const quality::QualityKnobs& knobs) {
  play_world.resource_mut<quality::QualityKnobs>() = knobs;
  ov_world::far::FarConfig& far = play_world.resource_mut<ov_world::far::FarConfig>();
  far.fine_load_distance = static_cast<double>(knobs.far_reach) * kFarLoadMetresPerReach;
  // High's reach of 1.75 loads to 3150 metres and drops at 3950.
  far.fine_drop_distance = far.fine_load_distance + kFarDropMargin;
  set_view_rings(play_world);
}

quality::QualityKnobs quality_knobs(const ov_ecs::World& play_world) {
  return play_world.resource<quality::QualityKnobs>();
}

void set_view_rings(ov_ecs::World& play_world) {
  // A negative count (never after the clamp) streams nothing rather than wrapping to billions of rings.
  const std::uint32_t rings = ov_base::try_narrow<std::uint32_t>(quality_knobs(play_world).view_rings).value_or(0);
  // Compared through read access first, as `resource_mut` would mark the settings changed even for
  // an equal count.
  if (play_world.resource<ov_world::streaming::StreamConfig>().rings == rings) return;
  play_world.resource_mut<ov_world::streaming::StreamConfig>().rings = rings;
}

}  // namespace ov_app::game
