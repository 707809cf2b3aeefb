// This file defines `ChunkData`, everything the game knows about one 64 m chunk once its file has been read:
// ground heights, water, two ground byte grids, placed models, the cave layer, three triangle meshes, the
// insides, the kit draw list of its settlement and its solids. The chunk file reader (chunk_file.hpp) makes
// it; afterwards it never changes and is shared read-only between threads.
//
// The colliders and props are in chunk_solids.hpp; the water and floor queries on a chunk's content in
// chunk_queries.hpp; the mesh section reader in chunk_mesh.hpp.
#pragma once

#include "ov_buildings/draws.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_solids.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_world::chunk_data {

// Cells of a chunk grid: 65 × 65 values 1 m apart, row-major (row = z, column = x).
inline constexpr std::size_t kGridSide = 65;
inline constexpr std::size_t kGridCells = kGridSide * kGridSide;  // 4225

// One placed model instance.
struct Placement {
  std::array<float, 4> rotation{0, 0, 0, 1};  // unit quaternion x, y, z, w
  std::array<float, 3> position{};            // chunk-local x and z (0 to 64), absolute y, metres
  std::array<float, 3> scale{1, 1, 1};
  std::uint32_t variation = 0;  // a hash presenters use to vary equal instances
  std::array<float, 3> tint{1, 1, 1};
  std::uint16_t model = 0;  // index into `ChunkData::model_names`
  std::uint8_t flags = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// A cave layer on the chunk grid: NaN in every cell outside the layer.
struct CaveLayer {
  std::vector<float> floor;  // 4225 values
  std::vector<float> roof;   // 4225 values
  friend bool operator==(const CaveLayer&, const CaveLayer&) = default;
};

// A triangle list in chunk-local metres, three vertices per triangle.
struct ChunkMesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::uint8_t> triangle_bytes;          // one per triangle; empty when absent
  std::vector<float> vertex_values;                  // one per vertex; empty when absent
  std::vector<std::array<float, 3>> vertex_colours;  // linear light, one per vertex; empty when absent
  friend bool operator==(const ChunkMesh&, const ChunkMesh&) = default;
};

// The shared, read-only building draw list of a settlement or of an inside.
using KitDrawsHandle = std::shared_ptr<const ov_buildings::draws::KitDraws>;

// Placed models gathered at a point of an inside.
struct InsideGroup {
  std::uint32_t key = 0;
  std::array<float, 3> point{};
  float value = 0;
  std::vector<Placement> placements;
  friend bool operator==(const InsideGroup&, const InsideGroup&) = default;
};

// A marked point of an inside with four further values.
struct InsideMark {
  std::array<float, 3> point{};
  std::array<float, 4> values{};
  friend bool operator==(const InsideMark&, const InsideMark&) = default;
};

// A furnished interior of one of the chunk's buildings.
struct Inside {
  std::uint32_t key = 0;
  KitDrawsHandle kit_draws{};  // null when the inside has no draw list
  std::vector<Placement> placements{};
  std::vector<InsideGroup> groups{};
  std::vector<InsideMark> marks{};
  std::optional<std::array<float, 6>> extra{};
  friend bool operator==(const Inside& a, const Inside& b);
};

// The decoded content of one chunk. An empty one (every list empty, every optional part absent, both
// levels 0) stands for a chunk without a file or with an unreadable one.
struct ChunkData {
  ChunkCoord coord;                      // always the coordinate that was asked for
  std::vector<float> heights;            // 4225 ground heights in metres, or empty
  std::vector<float> water;              // 4225 water surface heights, NaN where dry, or empty
  std::vector<std::uint8_t> ground_a;    // 4225 ground bytes, or empty
  std::vector<std::uint8_t> ground_b;    // 4225 ground bytes, or empty
  float base_height = 0;                 // vertical origin of the body's placements
  float second_level = 0;                // carried unchanged for the chunk's readers
  std::vector<std::string> model_names;  // at most 65,536
  std::vector<Placement> placements;     // file order, then pieces added by kit settling
  std::optional<CaveLayer> cave;
  std::optional<ChunkMesh> mesh_a;
  std::optional<ChunkMesh> mesh_b;
  std::optional<ChunkMesh> mesh_c;
  KitDrawsHandle kit_draws;                   // null when absent
  std::shared_ptr<const ChunkSolids> solids;  // null when the chunk has no collider and no prop
  std::vector<Inside> insides;

  // Compares content; shared parts compare by what they hold, not by identity.
  friend bool operator==(const ChunkData& a, const ChunkData& b);
};

// What reading a chunk file gives: the content and, when the file was not read cleanly, the problem text.
// On failure `data` is the empty content of the asked-for coordinate.
struct ChunkRead {
  ChunkData data;
  std::optional<std::string> problem;
};

}  // namespace ov_world::chunk_data
