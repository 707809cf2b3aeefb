#include "ov_app/present/water/sync.hpp"

#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/water/chunks.hpp"
#include "ov_app/present/water/look.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <array>

namespace ov_app::water {

std::uint64_t middle_key(std::int32_t i, std::int32_t j) {
  return (std::uint64_t{1} << 63) + (std::uint64_t{static_cast<std::uint32_t>(i)} << 31) +
         (static_cast<std::uint32_t>(j) & 0x7FFF'FFFFu);
}

void sync_water(ov_ecs::World& play_world, ov_render::water::HandOver& water) {
  const std::array<double, 3> origin = play_world.resource<ov_world::origin::RenderOrigin>().origin;
  const WaterJobs& jobs = play_world.resource<WaterJobs>();
  if (!play_world.contains_resource<WaterHanding>()) play_world.insert_resource(WaterHanding{});
  // Only the presenter's own record is written: nothing reads its change.
  ov_render::water::WaterRecord& record =
      play_world.get_resource_handle<WaterHanding>()->bypass_change_detection().record;
  record.surfaces.clear();
  // The held state used where it lies rather than moved out and back as `with_held` does: the walk reaches
  // none of the world's resources.
  sync_scratch::held_state<ov_ecs::Entity, const ov_world::streaming::Chunk&, const WaterBuilt&>(play_world)
      .query(play_world)
      .each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk, const WaterBuilt& built) {
        if (!built.mesh) return;  // its old surface goes
        const ov_render::Vec3 place{static_cast<float>(static_cast<double>(chunk.coord.i) * 64.0 - origin[0]),
                                    static_cast<float>(-origin[1]),
                                    static_cast<float>(static_cast<double>(chunk.coord.j) * 64.0 - origin[2])};
        record.surfaces.push_back(
            {entity.to_bits(), built.mesh.get(), static_cast<std::int32_t>(built.version), place, 64.0f, false});
      });
  // Middle water: the far tiles' squares.
  for (const auto& [coord, built] : jobs.middle_built) {
    if (!built.mesh) continue;
    const ov_render::Vec3 place{static_cast<float>(static_cast<double>(built.origin_x) - origin[0]),
                                static_cast<float>(-origin[1]),
                                static_cast<float>(static_cast<double>(built.origin_z) - origin[2])};
    record.surfaces.push_back({middle_key(coord.first, coord.second), built.mesh.get(),
                               static_cast<std::int32_t>(built.version), place, 1024.0f, true});
  }
  record.origin = origin;
  const ov_world::sky::Weather* weather = play_world.get_resource<ov_world::sky::Weather>();
  set_water_look(play_world.resource<air::Air>(), weather != nullptr ? weather->rain : 0.0f, record.look);
  // The reflection map, when a new one came in. One of the wrong size keeps the map the pass holds.
  MapSent& sent = play_world.resource_mut<MapSent>();
  record.map_changed = sent.value != jobs.map_version;
  record.map.reset();
  if (record.map_changed && jobs.map) [[unlikely]] {
    record.map = ov_render::water::MapHand{
        static_cast<std::uint32_t>(std::min<std::uint64_t>(jobs.map->size, 0xFFFF'FFFFu)), jobs.map->origin_x,
        jobs.map->origin_z, jobs.map->texels};
  }
  water.water = &record;
  sent.value = jobs.map_version;
}

}  // namespace ov_app::water
