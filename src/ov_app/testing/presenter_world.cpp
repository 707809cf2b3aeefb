/*
 * Builds a play world whose installer adds the ground's side inputs and the terrain presenter,
 * then looks up the meshes its chunk entities carry. Chunk work and ground mesh jobs share the one
 * worker pool.
 */
#include "ov_app/testing/presenter_world.hpp"

#include "ov_app/present/ground/cover.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_app/present/ground/paved.hpp"
#include "ov_platform/assets.hpp"
#include "ov_world/streaming.hpp"

namespace ov_app::testing {

// `pool` is declared before `play`, so it exists when its address is passed on and is destroyed
// after the world that uses it. The installer captures the constructor's parameters by reference,
// so it must not run after construction.
PresenterWorld::PresenterWorld(const std::filesystem::path& data, ov_world::WorldPos at, unsigned workers,
                               std::uint32_t rings)
    : pool(workers),
      play(data, at, std::nullopt, &pool, [&](ov_ecs::World& world, ov_ecs::Schedule& schedule) {
        // Each call starts a separate reader on the same folder, one for each side input.
        const auto reader = [&] { return ov_platform::assets::Assets::start(data.string()); };
        cover::install(world, schedule, reader());
        falls::install(world, schedule, reader());
        paved::install(world, schedule, reader());
        terrain::install(world, schedule);
        world.resource_mut<terrain::GroundJobs>().start_job = pool.starter();
        world.resource_mut<ov_world::streaming::StreamConfig>().rings = rings;
      }) {}

const terrain::TerrainMesh* PresenterWorld::mesh_at(ov_world::ChunkCoord coord) {
  const auto& index = play.world.resource<ov_world::streaming::ChunkIndex>();
  const auto found = index.chunks.find(coord);
  if (found == index.chunks.end()) return nullptr;
  return play.world.get<terrain::TerrainMesh>(found->second);
}

std::size_t PresenterWorld::mesh_count() {
  ov_ecs::QueryState<ov_ecs::Entity, ov_ecs::With<terrain::TerrainMesh>> meshes(play.world);
  return meshes.query(play.world).count();
}

}  // namespace ov_app::testing
