/*
 * Turns the state of `FarBuildings` into four lists of the walls' record: shells dropped, made,
 * ranged and placed. The `shown` set carries over between calls and tells which tiles the walls
 * already hold. Dropping comes first and placing last, so the placed list holds exactly the tiles
 * shown at the end of the call.
 */
#include "ov_app/present/far/far_buildings_hand_over.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/present/far/buildings.hpp"
#include "ov_world/far_buildings.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace ov_app::far_buildings {
namespace {


struct Place {
  ov_render::Vec3 offset;
  std::array<float, 2> corner;
};

Place place_of(const far_buildings::TileKey& key, const std::array<double, 3>& origin) {
  // The subtraction is done in doubles and narrowed afterwards, which keeps precision far from the
  // world's origin. With 1024 m tiles, tile (-1, 2) and origin (100, 5, -200) give the offset
  // (-1124, -5, 2248), while the corner stays (-1024, 2048) wherever the origin is.
  const double x = kTile * key.first, z = kTile * key.second;
  return {{static_cast<float>(x - origin[0]), static_cast<float>(-origin[1]), static_cast<float>(z - origin[2])},
          {static_cast<float>(x), static_cast<float>(z)}};
}

// The meshes that came in, then the draw ranges of the tiles to redo. Kept out of line: most frames have none.
[[gnu::noinline]] void take_ready(far_buildings::FarBuildings& far, ov_render::walls::HandOver& walls_record,
                                  const std::array<double, 3>& origin) {
  for (const far_buildings::ReadyMesh& ready : far.ready) {
    const far_buildings::TileKey key{ready.i, ready.j};
    // Raised before use, so the first version is 1. The count is shared by all tiles, so a tile
    // made again gets a higher version than before.
    far.uploads += 1;
    const Place place = place_of(key, origin);
    ov_render::walls::ShellSource& shell = walls_record.shells_made.emplace_back();
    shell.key = far_buildings::far_building_key(ready.i, ready.j);
    shell.version = static_cast<std::int32_t>(far.uploads);
    shell.mesh.walls = ready.mesh->chunk_walls;
    shell.mesh.flag = ready.mesh->flag;
    shell.offset = place.offset;
    shell.corner = place.corner;
    // Both inserts must precede the loop below, which skips tiles not shown and gives a new shell
    // its ranges in the same call.
    far.shown.insert(key);
    far.refresh.insert(key);
  }
  for (const far_buildings::TileKey& key : far.refresh) {
    if (!far.shown.contains(key)) continue;
    const auto tile = far.tiles.find(key);
    if (tile == far.tiles.end()) continue;
    walls_record.shells_ranged.push_back(
        {far_buildings::far_building_key(key.first, key.second),
         far_buildings::draw_ranges(*tile->second->data<ov_world::far_buildings::FarBuildingTile>(), far.walled)});
  }
  far.ready.clear();
  far.refresh.clear();
}

}  // namespace

void hand_over_far_buildings(ov_ecs::World& play_world, ov_render::walls::HandOver& walls_record) {
  // Cleared before the early return, so that a record used again does not repeat the last call's
  // shells when there are no far buildings.
  walls_record.shells_dropped.clear();
  walls_record.shells_made.clear();
  walls_record.shells_ranged.clear();
  walls_record.shells_placed.clear();
  auto* far = play_world.get_resource_mut<far_buildings::FarBuildings>();
  if (far == nullptr) return;
  const std::array<double, 3> origin = game::resource_render_origin(play_world).origin;
  for (auto shown = far->shown.begin(); shown != far->shown.end();) {
    if (far->wanted.contains(*shown)) {
      ++shown;
      continue;
    }
    walls_record.shells_dropped.push_back(far_buildings::far_building_key(shown->first, shown->second));
    shown = far->shown.erase(shown);
  }
  if (!far->ready.empty() || !far->refresh.empty()) [[unlikely]] {
    take_ready(*far, walls_record, origin);
  }
  // Every shown tile is placed on each call, so a moved render origin takes effect without a new
  // upload.
  for (const far_buildings::TileKey& key : far->shown) {
    const Place place = place_of(key, origin);
    walls_record.shells_placed.push_back(
        {far_buildings::far_building_key(key.first, key.second), place.offset, place.corner});
  }
}

}  // namespace ov_app::far_buildings
