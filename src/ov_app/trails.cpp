#include "ov_app/trails.hpp"

namespace ov_app::trails {

Trails::Trails() {
  // 1024 buckets filled to seven eighths: the room for the first trails of a game, allocated once here.
  walkers.max_load_factor(0.875f);
  walkers.rehash(1024);
}

void init_trails(ov_ecs::World& play_world) { play_world.init_resource<Trails>(); }

}  // namespace ov_app::trails
