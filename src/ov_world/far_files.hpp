// This file defines the far terrain loader of the play world: `load_far_files`, which reads the coarse map
// "far/coarse.bin", the beyond file "far/beyond.bin" and the fine tiles "far/fine/{i}_{j}.bin" around the
// stream focus into `FarMap` (world_setup.hpp), dropping the tiles the focus left behind; `count_far_pending`,
// the far data's share of the settle counter; `read_beyond`, the beyond file's reader; and `FarGrid`, the
// 1024 m tile grid that the coarse map lays over the world.
//
// Both systems run on the main thread and log under "ov_world::far". Maps are decoded when their reply is
// taken; the far mesh presenter (ov_app/present/far/far.hpp) builds meshes from what `FarMap` holds.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_world/far.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/world_setup.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace ov_world::far {

// The most bytes the maps of one beyond file may inflate to together (256 MiB): the file may name 65,535
// maps of up to 64 MiB each, far more than a process can hold.
inline constexpr std::uint64_t kMaxBeyondBodies = std::uint64_t{256} << 20;

// The far tile grid of a coarse map: tile (0, 0)'s corner at the map's tile origin, as many whole tiles as
// fit inside the map's rim, and the rim's width in tiles. Worked in 64 bits; counts kept to 0 … 2^31 − 1.
struct FarGrid {
  std::int32_t origin_x = 0;  // world metres
  std::int32_t origin_z = 0;
  std::int32_t columns = 0;   // nx
  std::int32_t rows = 0;      // nz
  std::int32_t margin = 0;    // tiles of the rim outside the grid
  friend bool operator==(const FarGrid&, const FarGrid&) = default;

  TileGrid tiles() const { return {origin_x, origin_z, columns, rows}; }
};

// The grid `coarse` lays out.
FarGrid far_grid(const FarTerrain& coarse);

// Reads a beyond file: "OVFB", version 1, a u16 count of maps, then per map its byte length (u32) and a far
// terrain file image. Bytes after the last map are passed over. Fails with one line of text: a wrong header,
// fewer maps than counted ("beyond file cut short"), a map the far terrain reader refuses, or maps that
// inflate to more than `kMaxBeyondBodies` together.
std::expected<std::vector<FarTerrain>, std::string> read_beyond(std::span<const std::uint8_t> file);

// The path of fine tile (i, j): "far/fine/{i}_{j}.bin".
std::string fine_tile_path(FineCoord tile);

// Every frame: takes the replies of `FarAssets` into `FarMap`; asks for the coarse map (unless the world only
// backs the menus), then for the beyond file once the coarse map is in; with one focus drops the fine tiles
// past the drop distance and asks for those within the load distance, nearest first, at most
// `fine_max_pending` reads at a time.
void load_far_files(ov_ecs::ResMut<FarAssets> assets, ov_ecs::ResMut<FarMap> map, ov_ecs::Res<FarConfig> config,
                    ov_ecs::Res<MenusOnly> menus_only, settle::FocusPositions focus);

// The far files still outstanding: 1 for the coarse map until it is in (none behind the menus, none once it
// failed), 1 for the beyond file until it is in, and with one focus 1 for each tile within the load distance
// that is not in yet.
std::uint64_t far_pending(const FarMap& map, const FarConfig& config, bool menus_only, const WorldPos* focus);

// Every frame: adds `far_pending` to the settle counter.
void count_far_pending(ov_ecs::Res<FarMap> map, ov_ecs::Res<FarConfig> config, ov_ecs::Res<MenusOnly> menus_only,
                       ov_ecs::Res<settle::Pending> pending, settle::FocusPositions focus);

}  // namespace ov_world::far
