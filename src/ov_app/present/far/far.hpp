// This file defines the far terrain presenter: `FarMeshes`, the play world's record of the far meshes to
// draw this frame and of those built or being built, and `update_far_meshes`, the system that once per
// frame chooses the meshes around the stream focus, asks the "far-mesh" lane for the missing ones and takes
// in the finished ones. The meshes are mesh.hpp's; the data they come from is `ov_world::far::FarMap`.
//
//   candidates, in draw order   fine tiles within the load distance, nearest first (`Fine` below 1200 m, or
//                               below 1350 m while its `Fine` mesh is built or asked for; else `FineFar`),
//                               then the coarse blocks row by row, then the beyond maps
//   a candidate built           drawn; for a tile, the other level's mesh released
//   a candidate missing         counted in the settle counter, asked for while job slots are free; a tile
//                               whose other level is built draws that one meanwhile
//
// Results are matched to their requests by job number, so a result whose request was dropped (its tile's
// map went away, or the coarse map did) is passed over. The frame sync ("sync far") hands `drawn` and
// `built` to the renderer. Logs under "ov_app::far". Main thread only; the meshes are built on the job pool.
#pragma once

#include "ov_app/present/far/mesh.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_world/far_files.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/world_setup.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ov_app::far {

using ov_world::far::FarGrid;

// A far mesh's name: bits 0-15 x + 32768, bits 16-31 z + 32768 (each kept to 16 bits), bits 32-63 its class.
using FarKey = std::uint64_t;

// A key's class; not the `FarLevel` numbering.
enum class KeyClass : std::uint32_t { Fine = 0, Coarse = 1, Beyond = 2, FineFar = 3 };

FarKey far_key(KeyClass key_class, std::int32_t x, std::int32_t z);
KeyClass key_class(FarKey key);  // a class past 3 reads as `Beyond`
FarLevel key_level(FarKey key);
// The key's (x, z): each 16-bit field minus 32768.
std::array<std::int32_t, 2> key_tile(FarKey key);

using SharedMesh = std::shared_ptr<const FarMesh>;

// A built mesh and its corner (the request's x, z in world metres).
struct BuiltMesh {
  SharedMesh mesh;
  std::int32_t x = 0;
  std::int32_t z = 0;
};

// A request given to the lane.
struct PendingMesh {
  std::uint64_t job = 0;
  std::int32_t x = 0;
  std::int32_t z = 0;
};

using FarMeshLane = ov_platform::JobLane<FarMeshRequest, std::optional<FarMesh>>;

// Resource: the far meshes of the play world.
struct FarMeshes {
  std::vector<FarKey> drawn;                                  // this frame's meshes, in draw order
  std::vector<std::pair<std::int32_t, std::int32_t>> drawn_tiles;  // tiles drawn at `Fine` or `FineFar`
  std::optional<FarGrid> grid;                                // of the last run that made a wanted list
  std::unordered_map<FarKey, BuiltMesh> built;
  std::unordered_map<FarKey, PendingMesh> pending;
  FarMeshLane lane{kFarMeshLane, &encode_far_mesh_request, &decode_far_mesh};
  // Where jobs run: the job pool; tests put a starter of their own here.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
  // Most jobs in flight; 0: twice the job threads (the processor count less 2, kept to 1 … 32).
  std::uint64_t most_in_flight = 0;
  // 1: tile meshes carry the far map's canopy; the far trees presenter clears it once the trees are loaded.
  std::uint8_t canopy = 1;
};

// The focus square in which no far mesh is drawn or asked for: [19136, 19584) m on both axes.
bool in_quiet_square(double x, double z);

// A lane job's body: the request's mesh.
std::optional<FarMesh> run_far_mesh_job(const FarMeshRequest& request);

// Every frame: takes the finished meshes in, then makes this frame's `drawn` and `drawn_tiles` and asks for
// the missing meshes (the steps under this file's comment). `FarTrees`, once the far trees file is loaded,
// turns the tile levels' canopy off: the trees stand in for it.
void update_far_meshes(ov_ecs::ResMut<FarMeshes> meshes, ov_ecs::Res<ov_world::far::FarMap> map,
                       ov_ecs::Res<ov_world::far::FarConfig> config, ov_ecs::Res<ov_world::settle::Pending> pending,
                       ov_world::settle::FocusPositions focus);

}  // namespace ov_app::far
