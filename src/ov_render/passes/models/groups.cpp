/*
 * Carries out the operations on the map of instance groups and keeps each group's bounding box in
 * step with its instances. Queued edits arrive through `apply_group_edits`, which calls one
 * operation per edit. Static groups are replaced whole and raise the change count; moving groups
 * are refilled in place, leave the count alone and remember where their instances were. The boxes
 * depend on the model table too, so they need `update_bounds` when a slot's content changes.
 */
#include "ov_render/passes/models/groups.hpp"

#include "ov_base/fatal.hpp"

#include "ov_base/numeric.hpp"

#include <utility>

namespace ov_render::models {

// Encloses the bounding sphere of each instance whose slot is filled and whose part exists. If
// none counts, the box stays zero with `bounds_valid` 0, so the flag has to be read before the
// box.
void update_bounds(InstanceGroup& group, const ModelTable& table) {
  group.bounds_valid = 0;
  group.box_min = {};
  group.box_max = {};
  for (const RenderInstance& instance : group.instances) {
    const ModelSlot* slot = filled_slot(table, instance.model_slot);
    if (slot == nullptr || instance.part >= slot->parts.size()) continue;
    const PartLevels& levels = slot->parts[instance.part];
    if (levels.meshes.empty()) ov_base::fatal("a model part without meshes");
    // Only the part's first mesh is measured; its further levels do not widen the box.
    const MeshRecord& mesh = slot->meshes.at(levels.meshes.front());
    const auto& m = instance.transform;
    const float radius = mesh.radius * instance.max_scale;
    for (int k = 0; k < 3; ++k) {
      const float centre = mesh.centre[0] * m[0][k] + mesh.centre[1] * m[1][k] + mesh.centre[2] * m[2][k] + m[3][k];
      // The first counted instance sets the box outright, since growing it from zero would pull
      // the origin in: a sphere of radius 0.5 at x 9 must give 8.5 to 9.5, not 0 to 9.5. The flag
      // rises only after all three axes are set.
      if (group.bounds_valid == 0) {
        group.box_min[k] = centre - radius;
        group.box_max[k] = centre + radius;
      } else {
        group.box_min[k] = ov_base::min_num(group.box_min[k], centre - radius);
        group.box_max[k] = ov_base::max_num(group.box_max[k], centre + radius);
      }
    }
    group.bounds_valid = 1;
  }
}

void update_bounds(Groups& groups, const ModelTable& table, std::uint64_t key) {
  if (const auto found = groups.map.find(key); found != groups.map.end()) update_bounds(found->second, table);
}

void update_bounds(Groups& groups, const ModelTable& table) {
  for (auto& [key, group] : groups.map) update_bounds(group, table);
}

void set_instance_group(Groups& groups, const ModelTable& table, std::uint64_t key, Vec3 offset,
                        std::span<const ModelInstance> instances, std::uint8_t flags) {
  ++groups.changes;
  std::vector<RenderInstance> converted;
  to_render_instances(converted, instances);
  // An existing group of this key is reused, perhaps a moving one, hence the reset of every field
  // below.
  InstanceGroup& group = groups.map[key];
  group.key = key;
  group.instances = std::move(converted);
  group.offset = offset;
  group.flags = flags;
  group.moving = 0;
  group.bounds_valid = 0;
  group.previous = {};
  group.last_frame = {};
  update_bounds(group, table);
}

void remove_instance_group(Groups& groups, std::uint64_t key) {
  ++groups.changes;
  groups.map.erase(key);
}

void set_moving_group(Groups& groups, const ModelTable& table, std::uint64_t key, Vec3 offset,
                      std::span<const ModelInstance> instances) {
  const auto found = groups.map.find(key);
  if (found == groups.map.end()) {
    // `set_instance_group` raises the count, so the old value is put back afterwards.
    const std::uint64_t changes = groups.changes;
    set_instance_group(groups, table, key, offset, instances, 0);
    groups.changes = changes;
    groups.map[key].moving = 1;
    return;
  }
  InstanceGroup& group = found->second;
  // The old transforms have to be copied before the instance list is refilled in place, and the
  // old offset read before it is overwritten.
  group.last_frame.clear();
  group.last_frame.reserve(group.instances.size());
  for (const RenderInstance& instance : group.instances) {
    group.last_frame.push_back({instance.model_slot, instance.part, instance.transform});
  }
  group.instances.clear();
  to_render_instances(group.instances, instances);
  const Vec3 old_offset = group.offset;
  group.offset = offset;
  group.flags = 0;
  group.previous.clear();
  group.previous.reserve(group.instances.size());
  for (std::size_t i = 0; i < group.instances.size(); ++i) {
    const RenderInstance& instance = group.instances[i];
    PreviousTransform previous;
    // Instances are matched by index alone. With slots 0, 0 before and 0, 2, 0 now, only the first
    // is known: the second changed its slot and the third has no predecessor.
    if (i < group.last_frame.size() && group.last_frame[i].model_slot == instance.model_slot &&
        group.last_frame[i].part == instance.part) {
      const auto& columns = group.last_frame[i].transform;
      previous.known = 1;
      previous.columns = columns;
      // Uses the offset that was in force with the old transform: x 1 under offset 10 gives 11,
      // whatever the new offset is.
      for (int k = 0; k < 3; ++k) previous.columns[3][k] = columns[3][k] + old_offset[k];
    }
    group.previous.push_back(previous);
  }
  update_bounds(group, table);
  group.moving = 1;
}

void remove_moving_group(Groups& groups, std::uint64_t key) { groups.map.erase(key); }

void set_group_offset(Groups& groups, std::uint64_t key, Vec3 offset) {
  if (const auto found = groups.map.find(key); found != groups.map.end()) found->second.offset = offset;
}

void apply_group_edits(Groups& groups, const ModelTable& table, GroupEdits& edits) {
  for (GroupEdit& edit : edits.edits) {
    switch (edit.kind) {
      case GroupEdit::Kind::Set: set_instance_group(groups, table, edit.key, edit.offset, edit.instances, edit.flags); break;
      case GroupEdit::Kind::Remove: remove_instance_group(groups, edit.key); break;
      case GroupEdit::Kind::Offset: set_group_offset(groups, edit.key, edit.offset); break;
      case GroupEdit::Kind::SetMoving:
        set_moving_group(groups, table, edit.key, edit.offset, edit.instances);
        // The emptied list keeps its storage and goes to `spare`, where `queue_moving` picks it up
        // for a later edit.
        edit.instances.clear();
        edits.spare.push_back(std::move(edit.instances));
        break;
      case GroupEdit::Kind::RemoveMoving: remove_moving_group(groups, edit.key); break;
    }
  }
  edits.edits.clear();
}

}  // namespace ov_render::models
