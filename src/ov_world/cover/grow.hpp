// This file defines `grow_chunk_cover`, the one entry point of the vegetation: from a chunk's shared data
// and the world's optional region map it computes the ground layers, the calm grid of final plant weights
// every 2 m, grows the 16 tiles (scatter.hpp), removes what stands on blocked cells and paths, fills in the
// wood shade, adds the extra draw items of some kinds and sorts the list by draw kind. It is a pure
// function of its inputs and safe to call from several threads at once.
#pragma once

#include "ov_world/chunk_data.hpp"
#include "ov_world/cover/plant_kinds.hpp"
#include "ov_world/cover/scatter.hpp"
#include "ov_world/regions.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_world::cover {

// The grown, filtered and sorted cover of a chunk; empty when its heights grid is not 65 × 65.
std::vector<CoverPlant> grow_chunk_cover(std::shared_ptr<const chunk_data::ChunkData> chunk,
                                         const regions::RegionMap* regions, bool detail);

// The calm grid of a chunk's ground layers: 1089 entries of the kinds whose final weight exceeds 0.004.
std::vector<std::vector<CalmWeight>> calm_grid(const GroundLayers& layers);

// Kinds that may stand on path ground (`PATH_KINDS`).
const std::array<std::uint8_t, kPlantKindCount>& path_kinds();

// Whether a kind is a mushroom and the draw kind of its close model (`MUSHROOM_DRAWS`).
struct MushroomDraw {
  bool mushroom = false;
  std::uint16_t extra = 0;
};
const std::array<MushroomDraw, kPlantKindCount>& mushroom_draws();

// The kind index of bracken (`BRACKEN_KIND`).
std::uint16_t bracken_kind();

// The number of mushroom kinds; the close models of the honey fungus prop and of bracken follow theirs.
std::uint16_t mushroom_count();

}  // namespace ov_world::cover
