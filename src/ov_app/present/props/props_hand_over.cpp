/*
 * Turns `PropInstance` records from the play world into renderer instances and queues them as
 * group edits. Groups that move are converted afresh at each call, with the render origin taken
 * off every position. The settled graves are instead stored about their anchor, so that a shifted
 * origin needs only a new group offset and no new instances.
 */
#include "ov_app/present/props/props_hand_over.hpp"

#include "ov_app/present/props/graves.hpp"
#include "ov_world/origin.hpp"

#include <array>
#include <utility>
#include <vector>

namespace ov_app::presenters {

ov_render::models::ModelInstance prop_instance(const PropInstance& prop, const std::array<double, 3>& origin) {
  ov_render::models::ModelInstance m;
  for (std::size_t c = 0; c < 3; ++c) m.transform[c] = {prop.columns[c][0], prop.columns[c][1], prop.columns[c][2], 0.0f};
  // The subtraction is done in double and narrowed afterwards: near 20000 a float steps by about
  // 0.002, so narrowing first would make props jitter. For example 20004.5 less 20000 plus an
  // offset of 0.25 gives 4.75.
  m.transform[3] = {static_cast<float>(prop.pos[0] - origin[0]) + prop.offset[0],
                    static_cast<float>(prop.pos[1] - origin[1]) + prop.offset[1],
                    static_cast<float>(prop.pos[2] - origin[2]) + prop.offset[2], 1.0f};
  m.outdoor_share = prop.one;
  m.model_slot = prop.slot;
  m.seed = prop.id;
  m.tint = {prop.tint[0], prop.tint[1], prop.tint[2]};
  m.part = prop.part;
  m.kit_surface = prop.flags;
  return m;
}

namespace {

// Sets the moving group of `key` from the props, or removes it when there are none.
void hand_moving(ov_render::models::GroupEdits& groups, std::uint64_t key,
                 const std::vector<PropInstance>& props, const std::array<double, 3>& origin,
                 std::vector<ov_render::models::ModelInstance>& scratch) {
  if (props.empty()) {
    ov_render::models::queue_remove_moving(groups, key);
    return;
  }
  // The buffer may arrive filled: `sync_grave_groups` puts the settled graves in it before passing
  // it on for the rising ones.
  scratch.clear();
  for (const PropInstance& p : props) scratch.push_back(prop_instance(p, origin));
  // The group offset stays zero because each instance already has the origin taken off.
  ov_render::models::queue_moving(groups, key, {0.0f, 0.0f, 0.0f}, scratch);
}

}  // namespace

void sync_props(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups) {
  const auto* origin = play_world.get_resource<ov_world::origin::RenderOrigin>();
  auto* props = play_world.get_resource_mut<Presenters>();
  if (groups == nullptr || origin == nullptr || props == nullptr) return;
  std::vector<ov_render::models::ModelInstance> scratch;
  hand_moving(*groups, kPropsGroup, props->props, origin->origin, scratch);
  props->uploaded = props->props.size();
}

void sync_grave_groups(ov_ecs::World& play_world, ov_render::models::GroupEdits* groups) {
  const auto* origin = play_world.get_resource<ov_world::origin::RenderOrigin>();
  auto* graves = play_world.get_resource_mut<graves::GraveViews>();
  if (groups == nullptr || origin == nullptr || graves == nullptr) return;
  ov_render::models::GroupEdits& state = *groups;
  std::vector<ov_render::models::ModelInstance> scratch;
  const ov_render::Vec3 offset{static_cast<float>(graves->anchor[0] - origin->origin[0]),
                               static_cast<float>(graves->anchor[1] - origin->origin[1]),
                               static_cast<float>(graves->anchor[2] - origin->origin[2])};
  // Reading and clearing the flag comes after the null checks, so a call that returns early keeps
  // the change pending for a later one.
  if (std::exchange(graves->settled_changed, false)) {
    if (graves->settled.empty()) {
      ov_render::models::queue_remove(state, kGravesGroup);
    } else {
      // The settled graves lie about the anchor: their own positions are zero.
      for (const PropInstance& p : graves->settled) scratch.push_back(prop_instance(p, {0.0, 0.0, 0.0}));
      ov_render::models::queue_set(state, kGravesGroup, offset, scratch, 0);
    }
  } else if (!graves->settled.empty()) {
    // Only a group that is there takes the offset.
    ov_render::models::queue_offset(state, kGravesGroup, offset);
  }
  hand_moving(state, kRisingGravesGroup, graves->rising, origin->origin, scratch);
}

}  // namespace ov_app::presenters
