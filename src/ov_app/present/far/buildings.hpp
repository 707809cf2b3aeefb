// This file defines the far buildings presenter: `FarBuildings`, the play world's record of "far/buildings.bin"
// and of the far tiles whose building shells are shown, with its three systems, its two lanes and their
// messages, and `build_far_building_tile`, the body of a "far-buildings" job.
//
//   load_far_buildings    once: reads the file (not behind the menus) and has it decoded on the
//                         "far-buildings-decode" lane; one warning and no far buildings on any failure
//   build_far_buildings   every frame: takes finished tile meshes; wants the tiles within the load radius
//                         (kept to the keep radius), chosen again once the focus moved over 64 m; builds at
//                         most two tiles at a time on the "far-buildings" lane, nearest first
//   track_walls           every frame: the chunks that carry near walls; their tiles' draw ranges are redone
//
// A tile's mesh holds its chunks one after another in file order, each (coordinate count / 9) × 3 vertices
// long, so that the walls of a near chunk hide its far shell by leaving its vertex range out of the draw
// (`draw_ranges`). A vertex's three u16 are metres × 256 from its chunk's west-north corner, x and z offset by
// 16384 (−64 m to 192 m), y raised by the chunk's height base; colours are sRGB bytes.
//
// The frame sync ("sync walls") uploads the ready meshes under `far_building_key`, drops the shown tiles no
// longer wanted and hands each refreshed tile its draw ranges. Logs under "ov_app::far_buildings". The systems
// run on the main thread; the jobs on the job pool, the decoded tiles shared read-only with them.
#pragma once

#include "ov_app/present/walls/building_walls.hpp"
#include "ov_app/present/walls/meshes.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/far_buildings.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::far_buildings {

// IEC 61966-2-1: c ≤ 0.04045 gives c / 12.92, else ((c + 0.055) / 1.055)^2.4.
float srgb_to_linear(float c);

// The tile's mesh: every chunk's triangles in list 2 (`chunk_walls`), placed from the tile's west-north
// corner; the flag set to 1, the other lists empty.
walls::WallMeshes build_far_building_tile(const ov_world::far_buildings::FarBuildingTile& tile);

inline constexpr std::string_view kFarBuildingsPath = "far/buildings.bin";
inline constexpr std::string_view kDecodeLane = "far-buildings-decode";
inline constexpr std::string_view kTileLane = "far-buildings";
// Metres a side of a tile, whose west-north corner is (1024 x, 1024 z).
inline constexpr double kTile = 1024.0;

using TileKey = std::pair<std::int32_t, std::int32_t>;  // (i, j): world x in [1024 i, 1024 (i + 1))

// The renderer's walls key of tile (i, j): top byte 0xF8, bits 16-31 j + 32768, bits 0-15 i + 32768 (16 bits
// each, wrapping).
std::uint64_t far_building_key(std::int32_t i, std::int32_t j);
// The far tiles' walls keys, first and past the last: every key of top byte 0xF8 and no other. The walls'
// prepare step tells a far tile's key by it (`ov_render::walls::HandOver::is_shell`).
inline constexpr std::pair<std::uint64_t, std::uint64_t> kFarBuildingKeys{std::uint64_t{0xF8} << 56,
                                                                          std::uint64_t{0xF9} << 56};

// A tile object: the decoded tile shared with the jobs, named by a process-wide id, its flag set to 1.
using TileObject = std::shared_ptr<const ov_platform::LaneAttachment>;  // holds a `FarBuildingTile`

// "far-buildings-decode": the whole file in, the tile list or the reader's error text out.
using DecodeAnswer = std::expected<ov_world::far_buildings::FarBuildings, std::string>;
using DecodeLane = ov_platform::JobLane<std::vector<std::uint8_t>, DecodeAnswer>;
// "far-buildings": one tile object in, its mesh out.
using TileLane = ov_platform::JobLane<TileObject, walls::WallMeshes>;

// The lanes' messages, little-endian; a decoder fails on a message cut short (the reader's text) and on one
// with bytes after its end ("{} bytes left over").
//   decode job      u64 byte count n, n bytes
//   decode result   u8 tag; tag 0: u64 tile count, each tile (i32 i, i32 j, u64 chunk count, each chunk:
//                   i32 i, i32 j, i32 height base, u64 n and n u16, u64 m and m bytes); else the error text
//                   (u64 length, UTF-8)
//   tile job        u32 tile object id; the object travels beside the message
//   tile result     u64 n and n 36-byte vertices (list 1), the same for list 2, u8 flag, lists 3 and 4, then
//                   u64 n and n u32 triples
ov_platform::LaneMessage encode_decode_job(const std::vector<std::uint8_t>& file);
std::expected<std::vector<std::uint8_t>, std::string> decode_decode_job(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_decode_answer(const DecodeAnswer& answer);
std::expected<DecodeAnswer, std::string> decode_decode_answer(std::span<const std::uint8_t> bytes);
ov_platform::LaneMessage encode_tile_job(const TileObject& tile);
// The tile job's object id.
std::expected<std::uint32_t, std::string> decode_tile_job(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode_tile_mesh(const walls::WallMeshes& mesh);
std::expected<walls::WallMeshes, std::string> decode_tile_mesh(std::span<const std::uint8_t> bytes);

// The vertex ranges a shown tile draws: its chunks' consecutive ranges in file order, those of `walled` chunks
// left out, neighbours merged. Empty ranges (a chunk of no triangle) are passed over.
std::vector<ov_render::walls::Range> draw_ranges(const ov_world::far_buildings::FarBuildingTile& tile,
                                                 const std::map<ov_world::ChunkCoord, std::uint32_t>& walled);

struct Unrequested {};
struct Requested {
  std::uint64_t number = 0;
};
struct Decoding {
  std::uint64_t job = 0;
};
struct Loaded {};
struct Failed {};
using LoadState = std::variant<Unrequested, Requested, Decoding, Loaded, Failed>;

// What the wanted set was last chosen for.
struct FocusMemo {
  double x = 0;
  double y = 0;
  double z = 0;
  double load_radius = 0;
};

// A finished tile mesh waiting for the frame sync.
struct ReadyMesh {
  std::int32_t i = 0;
  std::int32_t j = 0;
  std::shared_ptr<const walls::WallMeshes> mesh;
};

// Resource of the play world.
struct FarBuildings {
  std::optional<ov_platform::assets::Assets> reader;  // none: the file is never read (tests without files)
  LoadState state;
  DecodeLane decode_lane{kDecodeLane, &encode_decode_job, &decode_decode_answer};
  TileLane tile_lane{kTileLane, &encode_tile_job, &decode_tile_mesh};
  std::map<TileKey, TileObject> tiles;
  std::optional<FocusMemo> memo;
  std::set<TileKey> wanted;
  std::map<TileKey, std::uint64_t> in_flight;  // tile → its "far-buildings" job
  std::vector<TileKey> work;                   // wanted tiles still to build, the nearest last
  std::vector<ReadyMesh> ready;
  std::set<TileKey> shown;    // tiles whose meshes the renderer holds (kept by the frame sync)
  std::set<TileKey> refresh;  // tiles whose draw ranges are to be redone (emptied by the frame sync)
  std::map<ov_ecs::Entity, ov_world::ChunkCoord> walls_map;  // chunk entities that carry near walls
  std::map<ov_world::ChunkCoord, std::uint32_t> walled;      // their chunks, with how many entities map there
  std::uint32_t uploads = 0;                                 // the frame sync's upload counter
  // Where jobs run: the job pool; tests put a starter of their own here.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
};

// The far tile of a chunk: its coordinates divided by 16, rounding down.
TileKey tile_of(ov_world::ChunkCoord chunk);

// Every frame: the loading steps under this file's comment. Counts one in the settle counter while the file is
// asked for or decoded.
void load_far_buildings(ov_ecs::ResMut<FarBuildings> far, ov_ecs::Res<ov_world::settle::Pending> pending,
                        ov_ecs::Res<ov_world::MenusOnly> menus_only);

// Every frame: takes finished meshes in, chooses the wanted tiles and starts the nearest jobs.
void build_far_buildings(ov_ecs::ResMut<FarBuildings> far, ov_ecs::Res<ov_world::far::FarConfig> config,
                         ov_ecs::Res<ov_world::settle::Pending> pending, ov_world::settle::FocusPositions focus);

using WallsChanged =
    ov_ecs::Query<ov_ecs::Entity, const ov_world::streaming::Chunk&, const ov_world::chunk_data::ChunkContent&,
                  ov_ecs::Has<walls::Walls>,
                  ov_ecs::Or<ov_ecs::Changed<ov_world::chunk_data::ChunkContent>, ov_ecs::Added<walls::Walls>>>;
using WallsAll = ov_ecs::Query<ov_ecs::Entity, const ov_world::streaming::Chunk&,
                               const ov_world::chunk_data::ChunkContent&, ov_ecs::Has<walls::Walls>>;

// Every frame: the walled chunks (with `Walls` and buildings in their content) and the tiles to refresh.
void track_walls(ov_ecs::ResMut<FarBuildings> far, WallsChanged changed, WallsAll all,
                 ov_ecs::RemovedComponents<walls::Walls> lost_walls,
                 ov_ecs::RemovedComponents<ov_world::chunk_data::ChunkContent> lost_content);

}  // namespace ov_app::far_buildings
