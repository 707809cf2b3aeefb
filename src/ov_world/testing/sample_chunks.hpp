// This file defines decoded chunk contents for tests, benchmarks and fuzz seeds of the chunk wire forms:
// a content with every part present and every list filled, and a typical chunk of a given size.
#pragma once

#include "ov_world/chunk_data.hpp"

#include <cstddef>

namespace ov_world::testing {

// A small content with every optional part present and every list non-empty: heights, water with dry (NaN)
// cells, both ground grids, model names, placements, a cave layer, three meshes, a draw list, solids with
// colliders (with and without link and edge), the grid and at least one prop of each kind, and insides with
// groups, marks and extra values.
chunk_data::ChunkData full_chunk_data();

// Solids with three colliders, a grid and one prop of each kind (two decks: one of form 3 with treads).
chunk_data::ChunkSolids full_solids();

// A chunk the size of a typical town chunk: 65 × 65 grids, `models` names, `placements` placements,
// `colliders` colliders, two props of each kind and `insides` insides of ten placements each.
chunk_data::ChunkData typical_chunk_data(std::size_t models, std::size_t placements, std::size_t colliders,
                                         std::size_t insides);

}  // namespace ov_world::testing
