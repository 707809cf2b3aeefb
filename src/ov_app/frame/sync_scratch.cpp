#include "ov_app/frame/sync_scratch.hpp"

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

// The scope open on this thread and its world's focus. Most steps of a frame ask for the focus inside the frame
// sync's scope: answered from here, a question looks no resource up.
struct OpenScope {
  const ov_ecs::World* world = nullptr;
  std::optional<ov_world::WorldPos> pos;
};
thread_local OpenScope open_scope;

}  // namespace

std::optional<ov_world::WorldPos> focus_position(ov_ecs::World& world) {
  if (open_scope.world == &world) return open_scope.pos;
  if (const auto* frame = world.get_resource<FrameFocus>(); frame != nullptr && frame->held) return frame->pos;
  return walked_focus(world);
}

// The scope keeps the resource it opened (a resource stays at its address while the world holds it): the
// frame sync opens one every frame. A scope opened on another world meanwhile answers for its own world until
// it ends, then this one's answers again.
FrameFocusScope::FrameFocusScope(ov_ecs::World& world)
    : frame_(world.init_resource<FrameFocus>()), outer_(open_scope.world) {
  if (frame_.held) ov_base::fatal("frame focus: a scope opened inside another");
  frame_.pos = walked_focus(world);
  frame_.held = true;
  open_scope = {&world, frame_.pos};
}

FrameFocusScope::~FrameFocusScope() {
  frame_.held = false;
  open_scope = {nullptr, std::nullopt};
  if (outer_ == nullptr) return;
  // The scope this one opened inside, on another world: its position is still the one its resource holds.
  const auto* outer = outer_->get_resource<FrameFocus>();
  if (outer != nullptr) open_scope = {outer_, outer->pos};
}

}  // namespace ov_app::sync_scratch
