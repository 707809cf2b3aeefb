// This file defines the instance groups the renderer keeps for presenters: `InstanceGroup` (a caller-keyed
// list of `RenderInstance`s with a group offset, flags and a bounding box; moving groups also keep the
// previous frame's transforms for motion vectors) and `Groups`, the map of them with its change count, with
// the operations the models' prepare step applies the presenters' edits through (`group_edits.hpp`). Culling
// and batching them each frame is `prepare.hpp`.
//
// The map is ordered by key: the frame's tasks walk it, and their order reaches the uploaded bytes.
#pragma once

#include "ov_render/face/models/group_edits.hpp"
#include "ov_render/face/models/instances.hpp"
#include "ov_render/passes/models/slots.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace ov_render::models {

// One instance's transform in the previous frame (moving groups only).
struct PreviousTransform {
  std::uint32_t known = 0;  // 1 when a previous transform is known
  // x, y, z axis columns, then the translation with the previous group offset already added.
  std::array<Vec4, 4> columns{};
};

// A compact copy of an instance as it was before the latest update of a moving group.
struct LastFrameCopy {
  std::uint32_t model_slot = 0;
  std::uint16_t part = 0;
  std::array<Vec4, 4> transform{};
};

struct InstanceGroup {
  std::uint64_t key = 0;
  std::vector<RenderInstance> instances;
  std::vector<PreviousTransform> previous;  // moving groups only, one per instance
  std::vector<LastFrameCopy> last_frame;    // scratch for matching a moving group's instances
  std::uint8_t bounds_valid = 0;            // 1 when an instance contributed to the box
  Vec3 box_min{};                           // without the offset
  Vec3 box_max{};
  Vec3 offset{};       // added to every translation when drawn and to the box when tested
  std::uint8_t flags = 0;  // `kFarGroup` or 0
  std::uint8_t moving = 0;  // 1 for groups set with `set_moving_group`
};

struct Groups {
  std::map<std::uint64_t, InstanceGroup> map;
  // Raised by every `set_instance_group` and `remove_instance_group`; only rises.
  std::uint64_t changes = 0;
};

// Replaces (or inserts) the group of `key` with these instances, offset and flags: moving cleared, the
// previous and last-frame lists emptied, the box recomputed. Raises the change count.
void set_instance_group(Groups& groups, const ModelTable& table, std::uint64_t key, Vec3 offset,
                        std::span<const ModelInstance> instances, std::uint8_t flags);
// Removes the group of `key` when present; raises the change count either way.
void remove_instance_group(Groups& groups, std::uint64_t key);
// Sets a group whose instances move every frame, keeping each instance's previous transform when it shows the
// same model slot and part at the same index. The change count stays as it was.
void set_moving_group(Groups& groups, const ModelTable& table, std::uint64_t key, Vec3 offset,
                      std::span<const ModelInstance> instances);
// Removes a moving group when present, the change count untouched.
void remove_moving_group(Groups& groups, std::uint64_t key);
// Replaces only the offset of an existing group.
void set_group_offset(Groups& groups, std::uint64_t key, Vec3 offset);
// Recomputes the box of one group (nothing when absent), or of every group.
void update_bounds(Groups& groups, const ModelTable& table, std::uint64_t key);
void update_bounds(Groups& groups, const ModelTable& table);
void update_bounds(InstanceGroup& group, const ModelTable& table);

// Applies the handed edits in their order through the operations above, then empties them.
void apply_group_edits(Groups& groups, const ModelTable& table, GroupEdits& edits);

}  // namespace ov_render::models
