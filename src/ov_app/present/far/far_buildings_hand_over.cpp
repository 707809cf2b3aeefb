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
  const double x = kTile * key.first, z = kTile * key.second;
  return {{static_cast<float>(x - origin[0]), static_cast<float>(-origin[1]), static_cast<float>(z - origin[2])},
          {static_cast<float>(x), static_cast<float>(z)}};
}

// The meshes that came in, then the draw ranges of the tiles to redo. Kept out of line: most frames have none.
[[gnu::noinline]] void take_ready(far_buildings::FarBuildings& far, ov_render::walls::WallsState& state,
                                  const ov_gpu::Device& device, const std::array<double, 3>& origin) {
  for (const far_buildings::ReadyMesh& ready : far.ready) {
    const far_buildings::TileKey key{ready.i, ready.j};
    ov_render::walls::WallsMesh mesh;
    mesh.walls = ready.mesh->chunk_walls;
    mesh.flag = ready.mesh->flag;
    far.uploads += 1;
    const Place place = place_of(key, origin);
    ov_render::walls::set_chunk(state, device, far_buildings::far_building_key(ready.i, ready.j),
                                static_cast<std::int32_t>(far.uploads), mesh, place.offset, place.corner);
    far.shown.insert(key);
    far.refresh.insert(key);
  }
  far.ready.clear();
  for (const far_buildings::TileKey& key : far.refresh) {
    if (!far.shown.contains(key)) continue;
    const auto chunk = state.chunks.find(far_buildings::far_building_key(key.first, key.second));
    const auto tile = far.tiles.find(key);
    if (chunk == state.chunks.end() || tile == far.tiles.end()) continue;
    chunk->second.drawn =
        far_buildings::draw_ranges(*tile->second->data<ov_world::far_buildings::FarBuildingTile>(), far.walled);
  }
  far.refresh.clear();
}

}  // namespace

void hand_over_far_buildings(ov_ecs::World& play_world, ov_render::walls::WallsState& state,
                             const ov_gpu::Device& device, const ov_gpu::Queue& queue) {
  auto* far = play_world.get_resource_mut<far_buildings::FarBuildings>();
  if (far == nullptr) return;
  const std::array<double, 3> origin = game::resource_render_origin(play_world).origin;
  for (auto shown = far->shown.begin(); shown != far->shown.end();) {
    if (far->wanted.contains(*shown)) {
      ++shown;
      continue;
    }
    if (state.chunks.erase(far_buildings::far_building_key(shown->first, shown->second)) > 0) state.changes += 1;
    shown = far->shown.erase(shown);
  }
  if (!far->ready.empty() || !far->refresh.empty()) [[unlikely]] {
    take_ready(*far, state, device, origin);
  }
  for (const far_buildings::TileKey& key : far->shown) {
    const Place place = place_of(key, origin);
    ov_render::walls::place_chunk(state, queue, far_buildings::far_building_key(key.first, key.second), place.offset,
                                  place.corner);
  }
}

void hand_over_far_buildings(ov_ecs::World& play_world, const ov_render::walls::HandOver& hand) {
  hand_over_far_buildings(play_world, hand.chunks, hand.device, hand.queue);
}

}  // namespace ov_app::far_buildings
