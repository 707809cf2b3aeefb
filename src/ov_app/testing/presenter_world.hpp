// This file defines `PresenterWorld`, the chunk layer's headless play world with the terrain presenter and
// its side inputs installed (region map, falls, paving, ground meshes), every job lane it drives running on
// a pool of a chosen size:
//
//   ov_app::testing::PresenterWorld w(dir.path(), {.x = 32, .z = 32}, 8);   // 8 job threads
//   ASSERT_TRUE(w.play.settle());
//   const auto* mesh = w.mesh_at({0, 0});                                   // the chunk's TerrainMesh
#pragma once

#include "ov_app/present/ground/terrain.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/testing/play_world.hpp"

#include <cstdint>
#include <filesystem>

namespace ov_app::testing {

class PresenterWorld {
 public:
  // Streams `rings` rings of chunks of `data` around `at` with `workers` job threads for the chunk decodes
  // and the ground meshes.
  PresenterWorld(const std::filesystem::path& data, ov_world::WorldPos at, unsigned workers, std::uint32_t rings = 8);

  // The mesh of chunk `coord`, or null when it has none (or no entity).
  const terrain::TerrainMesh* mesh_at(ov_world::ChunkCoord coord);
  // Chunk entities carrying a mesh.
  std::size_t mesh_count();

  ov_world::testing::WorkerPool pool;
  ov_world::testing::PlayWorld play;
};

}  // namespace ov_app::testing
