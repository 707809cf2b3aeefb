// This file defines what the models presenters hand the renderer's model record each step, as a record of
// their own: the slots they change (each model packed as a plain record, `slot_records.hpp`, or a slot emptied),
// the count of changes that the casters' generation sums, and the edits of the instance groups
// (`group_edits.hpp`). The area's prepare step (`face/models.hpp`: `prepare_models`) writes the slots
// in their order, baking the impostors when asked, adds the changes and applies the edits, then empties the
// record, right after the presenter and before the next step reads the model table. The interiors' share is
// `interiors.hpp`.
#pragma once

#include "ov_render/face/models/group_edits.hpp"
#include "ov_render/face/models/slot_records.hpp"

#include <cstdint>
#include <vector>

namespace ov_render::models {

struct HandOver {
  std::vector<SlotChange> slots{};  // in the order the presenter made them
  // Raised for each changed slot and instance group: part of the casters' generation, so the cascades redraw.
  std::uint64_t instance_changes = 0;
  // The groups' edits of the step: the chunk groups, the menu scene, the presented models.
  GroupEdits groups{};
  // Whether the parts whose first mesh sways (a tree's crown) get impostor cards as their slots are written.
  bool bake_impostors = false;
};

}  // namespace ov_render::models
