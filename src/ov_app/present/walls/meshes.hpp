// This file defines what a chunk's building walls are made of and the job that makes them: `WallMeshes`, the
// vertex lists of one chunk in the renderer's 36-byte wall vertex (`WallVertex`), the per-building light bytes
// (`WallLightBytes`) that tell the renderer when a building's windows glow, and `build_chunk_walls`, the job
// body that lays out and builds the chunk's settlement, its insides' building pieces and its wall mesh.
//
// Names: the chunk's settlement is its `ChunkData::kit_draws` (laid out by `plan_settling`, built by
// `build_meshes`; a vertex's `frame` is its building, `level` its glow, a building's x and z its frame's
// translation); the props carrying a building draw are the insides with a `kit_draws` list, their part id the
// inside's `key`; the wall mesh is `mesh_c`. The light set's building schedules (`ov_app::lights::BuildingLight`)
// hold the 3-byte record's sources; the record itself is `WallLightBytes`.
#pragma once

#include "ov_app/present/lights/light_set.hpp"
#include "ov_buildings/build.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_coord.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ov_app::walls {

using WallVertex = ov_render::walls::WallsVertex;

// One building's light bytes, as the renderer reads them beside each of its vertices.
struct WallLightBytes {
  std::uint8_t wake = 255;   // tenths of an hour after 04:00, 0..240; 255: a building without hours
  std::uint8_t bed = 255;    // the same coding
  std::uint8_t gloom = 255;  // 250 × the gloom level lighting its lamps, 0..250; 255: no lamps
  friend bool operator==(const WallLightBytes&, const WallLightBytes&) = default;
};

// Every building's bytes when the light set holds no schedule at all: up at 06:00, to bed at 22:30, lamps
// at gloom 0.5.
inline constexpr WallLightBytes kDefaultLight{20, 185, 125};

// The bytes of one schedule.
WallLightBytes light_bytes(const lights::BuildingLight& schedule);

// One walls job's result.
struct WallMeshes {
  std::vector<WallVertex> walls;            // the settlement but surface 21, with the inner faces
  std::vector<WallVertex> chunk_walls;      // the chunk's own wall mesh, flat-shaded
  std::vector<WallVertex> surface21_walls;  // the settlement's triangles of kit surface 21
  std::vector<WallVertex> parts;            // the building parts, one after another
  std::vector<std::array<std::uint32_t, 3>> part_ranges;  // part id, first vertex, one past the last
  std::uint8_t flag = 0;                                  // 0 from the walls job, 1 from the far buildings
};

// A walls job: one light entry per building of the settlement, and the chunk's content.
struct WallsJob {
  std::vector<WallLightBytes> lights;
  std::shared_ptr<const ov_platform::LaneAttachment> content;
};

// The surface a triangle's inner face takes, for the surfaces that get one (4, 5, 16, 17, 18).
std::optional<std::uint8_t> inner_surface(std::uint8_t surface);

// A built vertex as the walls' packer takes it: its level in the colour's fourth place, its frame the building.
ov_render::walls::SourceVertex source_of(const ov_buildings::build::BuildingVertex& v);

// The lights as the packer takes them: wake, bed, gloom of each building in turn.
std::vector<std::uint8_t> light_byte_list(std::span<const WallLightBytes> lights);

// Packs the complete triangles of a built settlement (a trailing one or two vertices are left out) with
// their buildings' light bytes: onto `surface21_walls` for surface 21, else onto `walls`, followed there by
// an inner face for the surfaces that get one (reversed, 0.05 m behind, the inner surface's colour, no glow).
void pack_settlement(std::span<const ov_buildings::build::BuildingVertex> built, std::span<const std::uint8_t> hours,
                     WallMeshes& out);

// Builds the chunk's walls. Any thread.
WallMeshes build_chunk_walls(const WallsJob& job);

// The walls job's byte form: the content's u32 id, the number of lights (u64), three bytes a light; the
// content travels as the message's attachment.
ov_platform::LaneMessage encode_walls_job(const WallsJob& job);

// Whether a chunk's content holds buildings: a settlement, an inside, or a wall mesh with a vertex.
bool has_buildings(const ov_world::chunk_data::ChunkData& data);

// The building lights of a chunk at `coord` from the light set: each building's schedule at its world
// position, `kDefaultLight` for all when the set holds no schedule, 255s for a building without one.
std::vector<WallLightBytes> building_lights(const ov_world::chunk_data::ChunkData& data, ov_world::ChunkCoord coord,
                                            const lights::LightSet& set);

}  // namespace ov_app::walls
