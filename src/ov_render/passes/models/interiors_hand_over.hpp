// This file defines what the interiors presenter is handed of the renderer once the world passes are in:
// the edits of the model groups its door and fitting groups go into (none until the renderer made its model
// record), the slot its light block is handed in (the renderer applies the edits and writes the block to its
// "indoors" buffer in the area's prepare step), the view's rain shelter rows, and the world passes' list of
// shown interiors, which the walls draw their shown parts from. The renderer makes it only while the world passes are ready (`frame/interiors_hand_over.hpp`).
#pragma once

#include "ov_render/core/shader_blocks.hpp"
#include "ov_render/passes/models/group_edits.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render::models {

// By reference for one step.
struct InteriorsHandOver {
  GroupEdits* groups;              // none until the renderer made its model record
  std::uint64_t& model_changes;    // raised for each changed instance group (the casters' generation)
  // The light block to write whole to the "indoors" buffer this frame, set only when it changed; the
  // renderer writes it and empties the slot in its prepare step (`prepare_interiors`), the same frame.
  std::optional<Indoors>& indoors;
  std::array<Vec4, 65>& shelter;   // the view's `shelter_n` row then its 64 shelter rows
  // The shown interiors (ascending ids), replaced only when the set changes, and the count of replacements.
  std::vector<std::uint32_t>& shown;
  std::uint64_t& shown_changes;
};

}  // namespace ov_render::models
