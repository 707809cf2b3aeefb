/*
 * Each run of `update_far_meshes` first moves finished jobs from `pending` to `built`, then lists
 * the meshes wanted around the focus, and for each one draws it, draws its other level or asks for
 * it. The maps and the drawn list name a mesh by its `FarKey`, so packing and unpacking must stay
 * exact inverses. Terrain travels from the map through a candidate into the request as a shared
 * pointer, so a running job keeps its data after the map lets go of it. A result is seen at the
 * earliest by the next run, since collecting comes first.
 */
#include "ov_app/present/far/far.hpp"

#include "ov_base/log.hpp"
#include "ov_platform/jobs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace ov_app::far {
namespace {

using ov_world::far::FarMap;
using ov_world::far::FarTerrain;
using ov_world::far::FineCoord;
using ov_world::far::TileState;

constexpr std::string_view kTarget = "ov_app::far";
constexpr double kFineWithin = 1200.0;  // metres: a tile this near is drawn at `Fine`
constexpr double kFineKeptWithin = 1350.0;  // metres: a tile keeps its `Fine` mesh this near

std::uint64_t most_in_flight(const FarMeshes& meshes) {
  if (meshes.most_in_flight != 0) return meshes.most_in_flight;
  return std::uint64_t{2} * ov_platform::jobs::workers();
}

const FarTerrain* loaded(const TileState& state) {
  const auto* l = std::get_if<TileState::Loaded>(&state.state);
  return l != nullptr ? l->value.get() : nullptr;
}

// Gives shared ownership, unlike `loaded`, because the pointer goes into a job that may outlive
// the map's entry. Null stands both for a tile without an entry and for one that is not in the
// loaded state.
std::shared_ptr<const FarTerrain> loaded_fine(const FarMap& map, std::int32_t c, std::int32_t r) {
  const auto at = map.fine.find(FineCoord{c, r});
  if (at == map.fine.end()) return nullptr;
  const auto* l = std::get_if<TileState::Loaded>(&at->second.state);
  return l != nullptr ? l->value : nullptr;
}

bool is_tile_class(KeyClass c) { return c == KeyClass::Fine || c == KeyClass::FineFar; }

KeyClass class_of(FarLevel level) {
  switch (level) {
    case FarLevel::Fine: return KeyClass::Fine;
    case FarLevel::FineFar: return KeyClass::FineFar;
    case FarLevel::Coarse: return KeyClass::Coarse;
    case FarLevel::Beyond: return KeyClass::Beyond;
  }
  ov_base::fatal("far level {}", static_cast<int>(level));
}

// One mesh wanted this frame. Tiles and coarse blocks fill `map` and leave `beyond` null; a beyond
// candidate does the reverse, sharing the whole list and naming its element by `index`.
struct Candidate {
  FarLevel level;
  std::int32_t x, z;           // the key's tile, block or (index, 0)
  std::int32_t corner_x, corner_z;
  std::uint32_t index;
  std::shared_ptr<const FarTerrain> map;
  std::shared_ptr<const std::vector<FarTerrain>> beyond;
};

void take_results(FarMeshes& meshes) {
  auto results = meshes.lane.collect(&run_far_mesh_job);
  for (auto& [job, result] : results) {
    // Pending is keyed by mesh, not by job, so the job number is searched for. A key dropped and
    // asked for again has a new number, and the older job's result then finds no entry.
    const auto at = std::ranges::find_if(meshes.pending, [job](const auto& e) { return e.second.job == job; });
    if (at == meshes.pending.end()) continue;
    // Key and request are copied out because the erase below invalidates `at`.
    const FarKey key = at->first;
    const PendingMesh asked = at->second;
    meshes.pending.erase(at);
    // The pending entry is already gone here, so a failed mesh that is still wanted counts as
    // missing and can be asked for again in this same run.
    if (!result) {
      const auto [x, z] = key_tile(key);
      ov_base::log(ov_base::LogLevel::Warn, kTarget, "far {} ({}, {}): outside its grid", level_name(key_level(key)), x, z);
      continue;
    }
    meshes.built.insert_or_assign(key, BuiltMesh{std::make_shared<const FarMesh>(std::move(*result)), asked.x, asked.z});
  }
}

}  // namespace

FarKey far_key(KeyClass key_class, std::int32_t x, std::int32_t z) {
  // Unsigned arithmetic makes negative coordinates wrap as intended: x = -1 gives 0xFFFFFFFF +
  // 32768 = 32767, which `key_tile` turns back into -1. Only -32768 to 32767 survives the round
  // trip; values 65536 apart share a key.
  const std::uint64_t fx = (static_cast<std::uint32_t>(x) + 32768u) & 0xFFFFu;
  const std::uint64_t fz = (static_cast<std::uint32_t>(z) + 32768u) & 0xFFFFu;
  return (std::uint64_t{static_cast<std::uint32_t>(key_class)} << 32) | (fz << 16) | fx;
}

KeyClass key_class(FarKey key) {
  const std::uint64_t c = key >> 32;
  return c <= 3 ? static_cast<KeyClass>(c) : KeyClass::Beyond;
}

FarLevel key_level(FarKey key) {
  switch (key_class(key)) {
    case KeyClass::Fine: return FarLevel::Fine;
    case KeyClass::Coarse: return FarLevel::Coarse;
    case KeyClass::Beyond: return FarLevel::Beyond;
    case KeyClass::FineFar: return FarLevel::FineFar;
  }
  return FarLevel::Beyond;
}

std::array<std::int32_t, 2> key_tile(FarKey key) {
  return {static_cast<std::int32_t>(key & 0xFFFF) - 32768, static_cast<std::int32_t>((key >> 16) & 0xFFFF) - 32768};
}

bool in_quiet_square(double x, double z) { return x >= 19136 && x < 19584 && z >= 19136 && z < 19584; }

std::optional<FarMesh> run_far_mesh_job(const FarMeshRequest& request) { return build_far_mesh(request); }

void update_far_meshes(ov_ecs::ResMut<FarMeshes> meshes_param, ov_ecs::Res<FarMap> map_param,
                       ov_ecs::Res<ov_world::far::FarConfig> config, ov_ecs::Res<ov_world::settle::Pending> pending,
                       ov_world::settle::FocusPositions focus) {
  FarMeshes& meshes = *meshes_param;
  const FarMap& map = *map_param;
  take_results(meshes);
  // The far trees stand in for the tiles' canopy once they are loaded; until their presenter says so, tiles
  // carry it.
  const std::uint8_t canopy = meshes.canopy;
  meshes.drawn.clear();

  const FarTerrain* coarse = loaded(map.coarse);
  // Without the coarse map there is no grid to place anything on, so all meshes are let go. Jobs
  // still running finish unmatched.
  if (coarse == nullptr) {
    meshes.built.clear();
    meshes.pending.clear();
    return;
  }
  const auto one = focus.single();
  if (!one) return;
  const ov_world::WorldPos& pos = std::get<0>(*one);
  // Unlike the loss of the coarse map, this return and the one for a missing focus keep `built`
  // and `pending`, so the meshes are at hand when drawing resumes.
  if (in_quiet_square(pos.x, pos.z)) return;
  const FarGrid grid = ov_world::far::far_grid(*coarse);

  const auto has_fine = [&](FarKey key) {
    const auto [x, z] = key_tile(key);
    return loaded_fine(map, x, z) != nullptr;
  };
  // A tile's meshes live only as long as its fine map is loaded; block and beyond keys are left
  // alone. This runs before the level choice, which reads both maps.
  std::erase_if(meshes.built, [&](const auto& e) { return is_tile_class(key_class(e.first)) && !has_fine(e.first); });
  std::erase_if(meshes.pending, [&](const auto& e) { return is_tile_class(key_class(e.first)) && !has_fine(e.first); });

  std::vector<Candidate> candidates;
  // `std::get` cannot throw here, since `loaded` found the coarse map above.
  const auto shared_coarse = std::get<TileState::Loaded>(map.coarse.state).value;
  for (const auto& [c, r] : ov_world::far::far_tile_helper(grid.tiles(), pos.x, pos.z, config->fine_load_distance)) {
    std::shared_ptr<const FarTerrain> fine = loaded_fine(map, c, r);
    if (!fine) continue;
    const double d = ov_world::far::fine_tile_distance(pos.x, pos.z, grid.origin_x, grid.origin_z, {c, r});
    const FarKey fine_key = far_key(KeyClass::Fine, c, r);
    // The gap between the two distances stops a tile near the border from switching level back and
    // forth. At 1300 m a tile with a `Fine` mesh built or asked for stays `Fine`, while one
    // without is `FineFar` until it comes under 1200 m.
    const bool keep_fine =
        d < kFineKeptWithin && (meshes.built.contains(fine_key) || meshes.pending.contains(fine_key));
    const FarLevel level = d < kFineWithin || keep_fine ? FarLevel::Fine : FarLevel::FineFar;
    const auto corner_x = static_cast<std::int32_t>(std::int64_t{grid.origin_x} + std::int64_t{1024} * c);
    const auto corner_z = static_cast<std::int32_t>(std::int64_t{grid.origin_z} + std::int64_t{1024} * r);
    candidates.push_back({level, c, r, corner_x, corner_z, static_cast<std::uint32_t>(c), std::move(fine), nullptr});
  }
  // The margin lies on both sides, hence twice. Blocks are 4 by 4 tiles: 16 columns with a margin
  // of 2 make 20 / 4 = 5 blocks, the first starting 2048 m before the grid's origin.
  const std::int64_t block_rows = std::int64_t{grid.rows} + 2 * std::int64_t{grid.margin};
  const std::int64_t block_columns = std::int64_t{grid.columns} + 2 * std::int64_t{grid.margin};
  for (std::int64_t bz = 0; bz < block_rows / 4; ++bz) {
    for (std::int64_t bx = 0; bx < block_columns / 4; ++bx) {
      const std::int64_t rim = std::int64_t{1024} * grid.margin;
      candidates.push_back({FarLevel::Coarse, static_cast<std::int32_t>(bx), static_cast<std::int32_t>(bz),
                            static_cast<std::int32_t>(grid.origin_x - rim + 4096 * bx),
                            static_cast<std::int32_t>(grid.origin_z - rim + 4096 * bz), static_cast<std::uint32_t>(bx),
                            shared_coarse, nullptr});
    }
  }
  if (const auto* beyond = std::get_if<ov_world::far::FarFileState<ov_world::far::SharedBeyond>::Loaded>(&map.beyond.state)) {
    for (std::size_t k = 0; k < beyond->value->size(); ++k) {
      const FarTerrain& m = (*beyond->value)[k];
      candidates.push_back({FarLevel::Beyond, static_cast<std::int32_t>(k), 0, m.origin[0], m.origin[1],
                            static_cast<std::uint32_t>(k), nullptr, beyond->value});
    }
  }

  meshes.drawn_tiles.clear();
  const std::uint64_t slots = most_in_flight(meshes);
  for (Candidate& c : candidates) {
    const FarKey key = far_key(class_of(c.level), c.x, c.z);
    const bool tile = c.level == FarLevel::Fine || c.level == FarLevel::FineFar;
    // Meaningful for tiles only. For a block or beyond map it would name some tile's `Fine` key,
    // so each use below is guarded by `tile`.
    const FarKey other = far_key(c.level == FarLevel::Fine ? KeyClass::FineFar : KeyClass::Fine, c.x, c.z);
    if (meshes.built.contains(key)) {
      meshes.drawn.push_back(key);
      if (tile) {
        meshes.drawn_tiles.emplace_back(c.x, c.z);
        meshes.built.erase(other);
      }
      continue;
    }
    // Counted even when the job is already running, no slot is free or the other level is drawn
    // instead, so the count reaches zero only with every wanted mesh built.
    pending->add_one();
    if (tile && meshes.built.contains(other)) {
      meshes.drawn.push_back(other);
      meshes.drawn_tiles.emplace_back(c.x, c.z);
    }
    if (meshes.pending.contains(key)) continue;
    // Goes on instead of leaving the loop, because later candidates must still be drawn or
    // counted. Slots go in candidate order, so the nearest tiles get them first.
    if (meshes.lane.in_flight() >= slots) continue;
    // The far trees stand only on the tiles, so the blocks keep their canopy; a beyond map has none to add.
    const std::uint8_t with_canopy = tile ? canopy : 1;
    FarMeshRequest request{std::move(c.map), std::move(c.beyond), c.corner_x, c.corner_z, c.index, c.level, with_canopy};
    const std::uint64_t job = meshes.lane.spawn_on(meshes.start_job, std::move(request), &run_far_mesh_job);
    // The corner is kept with the job number so that `take_results` can place the mesh without the
    // candidate.
    meshes.pending.insert_or_assign(key, PendingMesh{job, c.corner_x, c.corner_z});
  }
  meshes.grid = grid;
}

}  // namespace ov_app::far
