#include "ov_app/sync_scratch.hpp"

namespace ov_app::sync_scratch {

KeySet take_alive_keys(ov_ecs::World& world) {
  KeySet keys = std::exchange(world.init_resource<AliveKeys>().keys, KeySet{});
  keys.clear();
  return keys;
}

void put_alive_keys(ov_ecs::World& world, KeySet keys) { world.init_resource<AliveKeys>().keys = std::move(keys); }

namespace {

// The focus position by a walk of the held query.
std::optional<ov_world::WorldPos> walked_focus(ov_ecs::World& world) {
  // Asked by most steps of every frame, so the held state is used where it lies rather than moved out and
  // back as `with_held` does: nothing here reaches the world's resources while the query runs.
  using Focus = ov_ecs::With<ov_world::streaming::StreamFocus>;
  for (const auto& [pos] : held_state<const ov_world::WorldPos&, Focus>(world).query(world)) return pos;
  return std::nullopt;
}

}  // namespace

std::optional<ov_world::WorldPos> focus_position(ov_ecs::World& world) {
  if (const auto* frame = world.get_resource<FrameFocus>(); frame != nullptr && frame->held) return frame->pos;
  return walked_focus(world);
}

// The scope keeps the resource it opened (a resource stays at its address while the world holds it): the
// frame sync opens one every frame.
FrameFocusScope::FrameFocusScope(ov_ecs::World& world) : frame_(world.init_resource<FrameFocus>()) {
  if (frame_.held) ov_base::fatal("frame focus: a scope opened inside another");
  frame_.pos = walked_focus(world);
  frame_.held = true;
}

FrameFocusScope::~FrameFocusScope() { frame_.held = false; }

}  // namespace ov_app::sync_scratch
