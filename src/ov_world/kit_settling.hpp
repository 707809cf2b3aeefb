// This file defines the kit settling pass of the chunk reader: after a chunk with a kit draw list has been
// read, the placed kit pieces and the insides' models are moved with the buildings that settling bends, and a
// long kit piece over uneven settled ground is cut into up to 12 shorter pieces that each follow it.
//
// The buildings library names the settling steps its own way: the settlement is its `SettleSet`
// (`plan_settling`; a building "in state 2", which takes no part, is a frame without a record), the building
// at a point is `find_settle`, a settled point `warp_point`, and a settled piece `warp_instance`, whose
// `WarpMode` numbers are the kit families below.
#pragma once

#include "ov_world/chunk_data.hpp"

#include <cstdint>
#include <string_view>

namespace ov_world::kit_settling {

// The kit family of a model name: 1 for "town/kit#v0" and "town/kit#v1", 0 for "town/kit#v4", "town/kit#v9"
// and "town/kit#v10", 2 (not a kit piece) for every other name. It is also the warp mode of the piece.
std::uint8_t kit_family(std::string_view model_name);

// Runs the pass over the content being built; does nothing without a kit draw list or when no building
// settles.
void settle_kit_pieces(chunk_data::ChunkData& data);

}  // namespace ov_world::kit_settling
