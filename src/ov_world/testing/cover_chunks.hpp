// This file defines three small worlds for the vegetation's tests, fuzz seeds and benchmarks, each a chunk
// made the way the chunk reader would hand it over, with every value from integer formulas (no library
// trigonometry), so their grown cover is the same on every machine:
//
//   std::shared_ptr<const chunk_data::ChunkData> chunk = meadow_chunk();
//   auto plants = cover::grow_chunk_cover(chunk, nullptr, true);
//   CoverWorld farm = farmland_world();  // chunk plus the region map that names "fields"
//   auto crops = cover::grow_chunk_cover(farm.chunk, farm.regions.get(), true);
//
// Traps: the grids are row-major with rows along z (index c + 65 r); ground_a is the ground class and
// ground_b the second class; a collider's centre is in world metres, a placement's position chunk-local.
#pragma once

#include "ov_world/chunk_data.hpp"
#include "ov_world/regions.hpp"

#include <memory>

namespace ov_world::testing {

// A chunk and the region map it grows under (null for none).
struct CoverWorld {
  std::shared_ptr<const chunk_data::ChunkData> chunk;
  std::shared_ptr<const regions::RegionMap> regions;
};

// Chunk (3, -2): rolling grass of class 0 and 1 with a pond, a heath patch of class 5, a few boulders and
// trees, and second-class props. No region map.
std::shared_ptr<const chunk_data::ChunkData> meadow_chunk();

// Chunk (-1, 4): dense broadleaf and conifer wood crossed diagonally by a class-7 path, with class-5 and
// class-6 heath floor, a collider and second-class props. No region map.
std::shared_ptr<const chunk_data::ChunkData> forest_chunk();

// Chunk (0, 0) under a region map whose cells name "meadow" and "fields", with class 13, 14 and 17 crop
// ground, a class-7 track and a class-16 yard.
CoverWorld farmland_world();

}  // namespace ov_world::testing
