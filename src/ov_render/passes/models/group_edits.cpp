/*
 * Queues changes to instance groups as a list of edits in call order, without touching the groups;
 * `apply_group_edits` carries them out later and empties the list. Later edits of a key therefore
 * win over earlier ones.
 */
#include "ov_render/face/models/group_edits.hpp"

#include <utility>

namespace ov_render::models {

namespace {

// The returned reference points into the edit vector, so it must be filled in before the next edit
// is queued, which may move the elements.
GroupEdit& add(GroupEdits& edits, GroupEdit::Kind kind, std::uint64_t key, Vec3 offset) {
  GroupEdit& edit = edits.edits.emplace_back();
  edit.kind = kind;
  edit.key = key;
  edit.offset = offset;
  return edit;
}

}  // namespace

void queue_set(GroupEdits& edits, std::uint64_t key, Vec3 offset, std::span<const ModelInstance> instances,
               std::uint8_t flags) {
  GroupEdit& edit = add(edits, GroupEdit::Kind::Set, key, offset);
  edit.instances.assign(instances.begin(), instances.end());
  edit.flags = flags;
}

void queue_set(GroupEdits& edits, std::uint64_t key, Vec3 offset, std::vector<ModelInstance>&& instances,
               std::uint8_t flags) {
  GroupEdit& edit = add(edits, GroupEdit::Kind::Set, key, offset);
  // Takes over the caller's storage instead of copying the elements.
  edit.instances = std::move(instances);
  edit.flags = flags;
}

void queue_remove(GroupEdits& edits, std::uint64_t key) { add(edits, GroupEdit::Kind::Remove, key, {}); }

void queue_offset(GroupEdits& edits, std::uint64_t key, Vec3 offset) {
  add(edits, GroupEdit::Kind::Offset, key, offset);
}

void queue_moving(GroupEdits& edits, std::uint64_t key, Vec3 offset, std::span<const ModelInstance> instances) {
  GroupEdit& edit = add(edits, GroupEdit::Kind::SetMoving, key, offset);
  // Reuses a list that `apply_group_edits` put aside, for its capacity alone: `assign` below
  // replaces the content.
  if (!edits.spare.empty()) {
    edit.instances = std::move(edits.spare.back());
    edits.spare.pop_back();
  }
  edit.instances.assign(instances.begin(), instances.end());
}

void queue_remove_moving(GroupEdits& edits, std::uint64_t key) { add(edits, GroupEdit::Kind::RemoveMoving, key, {}); }

}  // namespace ov_render::models
