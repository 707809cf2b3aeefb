// This file defines the middle-distance cliffs: rock faces on the steep ground beyond the streamed chunks,
// built from the far rock tiles ("far/rock/{i}_{j}.bin", listed in "far/rock/index.txt") with the near
// cliffs' piece builder and vertex shading. One mesh per chunk close to the streamed area, one per block of
// 4 × 4 chunks from 16 rings out, up to the `cliffReach` knob × 20 rings.
//
//   update_middle_cliffs   every frame, on the main thread: the index and tile replies, the plan of the meshes
//                          that should exist (made again only when one of its inputs changes), at most four
//                          tile reads in flight nearest first, the finished meshes taken back, and new jobs on
//                          the "middle-cliffs" lane nearest first, at most twice the job threads in flight;
//                          holds the settle counter up while tiles or meshes are missing
//
// One job (`build_middle_cliff_mesh`) lays the cliff pieces over the tile's 4 m grid at the planned detail,
// drops, from 21 rings out, the faces the far terrain already hides (those reaching less than 100 m below it)
// and shades the rest. The frame sync draws `MiddleCliffState::built`, each mesh from (64 x, 0, 64 z) of its
// chunk. Logs under "ov_app::middle_cliffs".
#pragma once

#include "ov_app/frame/focus.hpp"
#include "ov_app/frame/quality.hpp"
#include "ov_app/present/ground/cliffs.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_world/far_rock.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::middle_cliffs {

inline constexpr std::string_view kLane = "middle-cliffs";
inline constexpr std::string_view kIndexPath = "far/rock/index.txt";

// Bits of a planned mesh's flags: the detail level in bits 0-5, the far clip, the 4 × 4 block.
inline constexpr std::uint8_t kLevelBits = 0x3F;
inline constexpr std::uint8_t kFarClip = 0x40;
inline constexpr std::uint8_t kBlock = 0x80;

// The detail level of a distance in chunks: 0 to 3 → 0, to 6 → 1, to 11 → 2, to 27 → 3, else 4.
std::uint8_t middle_level(std::int64_t d);

// The piece builder's grid spacing and edge setting (metres) of a level; levels above 4 read as 4.
std::pair<double, double> middle_settings(std::uint8_t level);

// The path of rock tile (i, j): "far/rock/{i}_{j}.bin".
std::string rock_tile_path(std::int32_t i, std::int32_t j);

using Coord = std::pair<std::int32_t, std::int32_t>;
struct CoordHash {
  std::size_t operator()(const Coord& c) const noexcept;
};

// What one job reads: the tile, the world's waterfalls and the coarse far map, all shared read-only.
struct MiddleCliffJob {
  std::shared_ptr<const ov_platform::LaneAttachment> tile;     // a `FarRockTile`
  std::shared_ptr<const ov_platform::LaneAttachment> falls;    // a `falls::FallList`
  std::shared_ptr<const ov_platform::LaneAttachment> far_map;  // a `FarTerrain`, the coarse map
  std::int32_t x = 0;  // the chunk, or the block's corner chunk
  std::int32_t z = 0;
  double half_world = 0;  // half the side of the world square; 0 without region data
  std::uint8_t flags = 0;
};

// The job message: i32 x, i32 z, u8 flags, u32 tile id, f64 half world, u32 falls id, u32 far map id (29
// bytes), the three records attached.
ov_platform::LaneMessage encode_middle_cliff_job(const MiddleCliffJob& job);

// Removes from `pieces`, in place and keeping the others' order, the triangles whose lowest vertex (a NaN
// among them ignored) lies above the far map's sample nearest their centroid less 100 m; off the map the limit
// is 64435 m. Their shades go with them.
void far_clip(const ov_world::far::FarTerrain& map, ov_world::cliffs::CliffPieces& pieces);

// Whether one of `falls` stands strictly inside (x0 − 90, x0 + 154) × (z0 − 90, z0 + 154): the chunk at
// (x0, z0) then shades its wetness from the whole list.
bool falls_near(std::span<const ov_world::Fall> falls, double x0, double z0);

// One job's mesh: vertices from (64 x, 0, 64 z), flag bytes (no shadow, drawn with depth writes). A block
// builds only its chunks with a steep cell, each moved to its place under the block's corner.
cliffs::CliffMesh build_middle_cliff_mesh(const MiddleCliffJob& job);

// One mesh that should exist.
struct PlannedChunk {
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::int32_t ring = 0;  // the ring of the chunk the scan reached it through
  std::uint8_t flags = 0;
  friend bool operator==(const PlannedChunk&, const PlannedChunk&) = default;
};

// A tile wanted and not loaded when the plan was made, at the smallest ring of the chunks that wanted it.
struct TileWant {
  std::int32_t i = 0;
  std::int32_t j = 0;
  std::int32_t ring = 0;
  friend bool operator==(const TileWant&, const TileWant&) = default;
};

struct MiddleCliffPlan {
  std::vector<PlannedChunk> chunks;  // by ring, ties in scan order
  std::vector<TileWant> wants;       // by ring, ties in scan order
  std::unordered_map<Coord, std::uint8_t, CoordHash> flags_by_chunk;
  std::unordered_set<Coord, CoordHash> needed_tiles;  // every tile under a chunk the scan visited
};

// A tile cache entry.
struct TileRequested {
  std::uint64_t number = 0;
};
struct TileLoaded {
  std::shared_ptr<const ov_platform::LaneAttachment> tile;  // a `FarRockTile`
};
struct TileFailed {};
using TileSlot = std::variant<TileRequested, TileLoaded, TileFailed>;
using TileSlots = std::unordered_map<Coord, TileSlot, CoordHash>;

// What a plan is made from.
struct PlanInputs {
  Coord focus{};              // the focus chunk
  std::int32_t reach = 0;     // rings scanned
  std::int32_t near_rings = 0;  // rings the streaming keeps: never planned as single chunks
  std::array<std::int32_t, 2> tile_origin{};  // the coarse far map's tile origin
  const std::unordered_set<Coord, CoordHash>* streamed = nullptr;
  const std::unordered_set<Coord, CoordHash>* index = nullptr;
  const TileSlots* slots = nullptr;
};

// The far rock tile of chunk (x, z): floor((64 x − tile origin) / 1024) on each axis.
Coord tile_of_chunk(std::int32_t x, std::int32_t z, std::array<std::int32_t, 2> tile_origin);

// Scans the square of `reach` rings around the focus chunk (z outer, x inner) into a plan.
MiddleCliffPlan make_plan(const PlanInputs& in);

struct BuiltMesh {
  std::shared_ptr<const cliffs::CliffMesh> mesh;
  std::uint32_t serial = 0;
  std::uint8_t flags = 0;
};

struct InFlight {
  std::uint64_t job = 0;
  std::uint8_t flags = 0;
};

using MiddleLane = ov_platform::JobLane<MiddleCliffJob, cliffs::CliffMesh>;

// The plan's inputs, to tell whether the plan still holds.
struct PlanKeys {
  Coord focus{};
  std::uint64_t chunks = 0;    // fingerprint of the streamed chunks
  std::uint64_t resolved = 0;  // tile slots loaded or failed
  std::int32_t near_rings = 0;
  std::int32_t reach = 0;
  std::uint64_t slots = 0;
  friend bool operator==(const PlanKeys&, const PlanKeys&) = default;
};

struct IndexUnrequested {};
struct IndexRequested {
  std::uint64_t number = 0;
};
struct IndexReady {
  std::unordered_set<Coord, CoordHash> tiles;
};

// Resource of the play world.
struct MiddleCliffState {
  std::optional<ov_platform::assets::Assets> reader;  // none: nothing is ever read (tests without files)
  std::variant<IndexUnrequested, IndexRequested, IndexReady> index;
  std::optional<MiddleCliffPlan> plan;
  std::optional<PlanKeys> keys;
  TileSlots tiles;
  std::unordered_map<Coord, BuiltMesh, CoordHash> built;  // what the frame sync draws
  std::unordered_map<Coord, InFlight, CoordHash> in_flight;
  MiddleLane lane{kLane, &encode_middle_cliff_job, &cliffs::decode_middle_cliff_mesh};
  std::uint64_t unbuilt = 0;  // planned meshes not yet built with their planned flags, at the last spawn pass
  std::uint32_t serial = 0;   // meshes accepted so far
  std::vector<Coord> streamed;  // the streamed chunks of the last pass (kept for its storage)
  // The coarse far map as the jobs' shared record, made again when the map changes.
  std::shared_ptr<const ov_world::far::FarTerrain> wrapped_map;
  std::shared_ptr<const ov_platform::LaneAttachment> far_map;
  // Where jobs run and how many processors the machine has; tests set both.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
  std::function<unsigned()> processors;
};

void update_middle_cliffs(ov_ecs::ResMut<MiddleCliffState> state, ov_ecs::Res<ov_world::settle::Pending> pending,
                          ov_ecs::Res<ov_world::far::FarMap> far, ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                          ov_ecs::Res<falls::Falls> falls, FocusQuery focus,
                          ov_ecs::Query<const ov_world::streaming::Chunk&> chunks,
                          ov_ecs::Res<ov_world::streaming::StreamConfig> stream,
                          ov_ecs::Res<ov_world::MenusOnly> menus_only, ov_ecs::Res<quality::QualityKnobs> knobs);

// Puts a new `MiddleCliffState` over `reader` into the world and the system into the schedule, after the
// streaming's settle count.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::optional<ov_platform::assets::Assets> reader);

}  // namespace ov_app::middle_cliffs
