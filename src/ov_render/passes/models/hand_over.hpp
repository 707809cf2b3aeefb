// This file defines what the models presenters are handed of the renderer's model record: the record, whose
// slots they fill by handing each model over as a plain record to its own upload (`slot_upload.hpp`:
// `SlotRecord`, `write_slot`, which fills the slot before it returns; `release_slot`), the change count the
// casters' generation sums, and the edits of the instance groups (`group_edits.hpp`), which the renderer
// applies after the step (`frame/models_hand_over.hpp`: `prepare_model_groups`). The record is made on the first frame that has a model to upload (the frame sync
// decides), so the hand-over exists only once it is; the renderer makes it (`frame/models_hand_over.hpp`).
// The interiors' share is `interiors_hand_over.hpp`.
#pragma once

#include "ov_render/passes/models/draws.hpp"
#include "ov_render/passes/models/group_edits.hpp"
#include "ov_render/passes/models/slot_upload.hpp"

#include <cstdint>

namespace ov_render::models {

// By reference for one step.
struct HandOver {
  Models& models;
  // Raised for each changed instance group: part of the casters' generation, so the cascades redraw.
  std::uint64_t& instance_changes;
  // The groups' edits of the step: the chunk groups, the menu scene, the presented models.
  GroupEdits& groups;
};

}  // namespace ov_render::models
