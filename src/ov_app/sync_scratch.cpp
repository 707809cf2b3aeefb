#include "ov_app/sync_scratch.hpp"

namespace ov_app::sync_scratch {

KeySet take_alive_keys(ov_ecs::World& world) {
  KeySet keys = std::exchange(world.init_resource<AliveKeys>().keys, KeySet{});
  keys.clear();
  return keys;
}

void put_alive_keys(ov_ecs::World& world, KeySet keys) { world.init_resource<AliveKeys>().keys = std::move(keys); }

std::optional<ov_world::WorldPos> focus_position(ov_ecs::World& world) {
  using Focus = ov_ecs::Query<const ov_world::WorldPos&, ov_ecs::With<ov_world::streaming::StreamFocus>>;
  return with_held<const ov_world::WorldPos&, ov_ecs::With<ov_world::streaming::StreamFocus>>(
      world, [](const Focus& focus, ov_ecs::World&) -> std::optional<ov_world::WorldPos> {
        for (const auto& [pos] : focus) return pos;
        return std::nullopt;
      });
}

}  // namespace ov_app::sync_scratch
