// This file defines what presenters hand over of the renderer's instance groups: `GroupEdits`, the edits they
// make (a group set or replaced, removed, moved to a new offset, or set and removed as a moving group), kept
// in the order made with the instances copied in. The models' prepare step applies them to the groups
// (`groups.hpp`: `apply_group_edits`) right after the step that made them, in the same frame and order as the
// presenters call these, so the groups and their change count come out as if the presenters had written them.
//
// A set or a removal raises the groups' change count by one when applied, an offset or a moving group leaves it:
// a presenter that counts its changes into the casters' generation counts one for each of its sets and removals.
#pragma once

#include "ov_render/face/models/instances.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace ov_render::models {

// Group flags.
inline constexpr std::uint8_t kFarGroup = 1;  // always the coarsest mesh; the impostor alone where one exists

// One edit of a group.
struct GroupEdit {
  enum class Kind : std::uint8_t {
    Set,           // replaces or inserts the group with `instances`, `offset` and `flags`
    Remove,        // removes the group when present
    Offset,        // replaces only the offset of an existing group
    SetMoving,     // sets the group as a moving group (keeping each matching instance's previous transform)
    RemoveMoving,  // removes a moving group when present
  };
  Kind kind = Kind::Set;
  std::uint64_t key = 0;
  Vec3 offset{};
  std::vector<ModelInstance> instances;  // `Set` and `SetMoving`
  std::uint8_t flags = 0;                // `Set`: `kFarGroup` or 0
};

// The edits handed this frame, applied and emptied by the prepare step.
struct GroupEdits {
  std::vector<GroupEdit> edits;
  // The instance lists of applied moving-group edits, emptied and kept for their storage: the moving groups
  // are handed every frame, and a steady frame's copies of them allocate nothing.
  std::vector<std::vector<ModelInstance>> spare;
};

void queue_set(GroupEdits& edits, std::uint64_t key, Vec3 offset, std::span<const ModelInstance> instances,
               std::uint8_t flags);
// The same with the instances moved in.
void queue_set(GroupEdits& edits, std::uint64_t key, Vec3 offset, std::vector<ModelInstance>&& instances,
               std::uint8_t flags);
void queue_remove(GroupEdits& edits, std::uint64_t key);
void queue_offset(GroupEdits& edits, std::uint64_t key, Vec3 offset);
void queue_moving(GroupEdits& edits, std::uint64_t key, Vec3 offset, std::span<const ModelInstance> instances);
void queue_remove_moving(GroupEdits& edits, std::uint64_t key);

}  // namespace ov_render::models
