// This file defines what the interiors presenter hands the renderer once the world passes are in, as a record
// of its own (`InteriorsHandOver`): the edits of its door and fitting groups with the count of their changes,
// the light block for the "indoors" buffer when it changed, the view's rain shelter rows, and the interiors it
// shows, which the walls draw their shown parts from. The renderer makes the record only while the world
// passes are ready, saying whether its model record is made (`face/models/interiors_makers.hpp`); its prepare
// step (`prepare_interiors`), right after the presenter, applies the edits, adds the changes, writes the block,
// takes the shelter rows into the view and replaces its shown list when the set differs.
#pragma once

#include "ov_render/face/models/group_edits.hpp"
#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ov_render::models {

// One step's record, the presenter's from the hand-over to the prepare step.
struct InteriorsHandOver {
  // Whether the renderer's model record is made: the door and fitting groups are edited only once it is.
  bool models_made = false;
  GroupEdits groups{};             // the door and fitting groups' edits, in the order made
  std::uint64_t model_changes = 0;  // one for each group set or removed (part of the casters' generation)
  // The light block to write whole to the "indoors" buffer, set only when it changed.
  std::optional<Indoors> indoors{};
  // The view's `shelter_n` row then its 64 shelter rows; none: the view keeps the rows it has.
  std::optional<std::array<Vec4, 65>> shelter{};
  // The shown interiors, ascending ids, the presenter's own list borrowed until the prepare step; the renderer
  // replaces its list (and counts a replacement) only when they differ. None: not handed this step.
  std::optional<std::span<const std::uint32_t>> shown{};
};

}  // namespace ov_render::models
