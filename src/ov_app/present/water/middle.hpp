// This file defines the middle-distance water: one surface mesh per loaded fine far tile, built from the
// tile's heights where its water byte has bit 7 set (the water 5 cm above the stored height and 4 m deep),
// on the "middle-water" lane. The frame sync hands each mesh to the renderer as a 1024 m square marked as
// middle water, which the water pass leaves out wherever a near chunk is drawn.
//
//   middle_water_mesh(tile)   the mesh of one tile, or none (no water, or a grid the builder refuses)
//   update_middle_water       prunes tiles no longer loaded, takes finished jobs back, starts a job for
//                             every loaded tile not yet built (in tile order)
//
// The system's state lives in `WaterJobs` (chunks.hpp); the lane's byte forms are here.
#pragma once

#include "ov_platform/job_lane.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/face/water.hpp"
#include "ov_world/far.hpp"
#include "ov_world/world_setup.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace ov_app::water {

inline constexpr std::string_view kMiddleLane = "middle-water";

// The far byte's bit that marks a point as water.
inline constexpr std::uint8_t kFarWaterBit = 0x80;

// One middle-distance water job: the fine tile, shared read-only.
struct MiddleWaterJob {
  std::shared_ptr<const ov_world::far::FarTerrain> tile;
};

using MiddleLane = ov_platform::JobLane<MiddleWaterJob, std::optional<ov_render::water::WaterMesh>>;

// A built tile: its mesh (none when it has no water), the version it was given and its world corner.
struct MiddleBuilt {
  std::shared_ptr<const ov_render::water::WaterMesh> mesh;
  std::uint32_t version = 0;
  std::int32_t origin_x = 0;
  std::int32_t origin_z = 0;
};

// A tile whose job is in flight.
struct MiddlePending {
  std::uint64_t ticket = 0;
  std::int32_t origin_x = 0;
  std::int32_t origin_z = 0;
};

using MiddleBuiltMap = std::map<ov_world::far::FineCoord, MiddleBuilt>;
using MiddlePendingMap = std::map<ov_world::far::FineCoord, MiddlePending>;

// The mesh of one tile: none unless the grid is square with more than one point a side and some point is
// water; then the grid builder's answer over surface = height + 0.05 at water points (NaN elsewhere) and
// bed = height − 4 under water (the height elsewhere).
std::optional<ov_render::water::WaterMesh> middle_water_mesh(const ov_world::far::FarTerrain& tile);

// The job body: the mesh of the job's tile.
std::optional<ov_render::water::WaterMesh> run_middle_water_job(const MiddleWaterJob& job);

// The job's bytes: the u32 id of the tile, which is attached (4 bytes, one attachment). A job without its
// tile stops the program.
ov_platform::LaneMessage encode_middle_job(const MiddleWaterJob& job);

}  // namespace ov_app::water
