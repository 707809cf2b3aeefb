#include "ov_app/present/walls/building_walls.hpp"

#include "ov_platform/jobs.hpp"
#include "ov_world/chunk_loading.hpp"

#include <unordered_map>
#include <utility>

namespace ov_app::walls {
namespace {

void start_on_pool(std::move_only_function<void()> job) { ov_platform::jobs::spawn(std::move(job)); }

}  // namespace

void mark_walls(ChangedChunkContent chunks, ov_ecs::Commands commands) {
  chunks.each([&](ov_ecs::Entity entity, const ov_world::chunk_data::ChunkContent& content) {
    if (has_buildings(*content.data())) {
      commands.entity(entity).insert(BuildingWalls{});
    } else {
      commands.entity(entity).remove<Walls, BuildingWalls>();
    }
  });
}

void build_walls(ov_ecs::ResMut<WallJobs> jobs_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                 ov_ecs::Res<lights::LightSet> lights, WallChunks chunks, ov_ecs::Commands commands) {
  WallJobs& jobs = *jobs_param;
  // 1 and 2: queued jobs run here within the frame budget, then every finished result is taken.
  std::unordered_map<std::uint64_t, WallMeshes> results;
  for (auto& [ticket, meshes] : jobs.lane.collect(&build_chunk_walls)) results.emplace(ticket, std::move(meshes));
  // 3: results of chunks still waiting for them.
  if (!results.empty()) {
    chunks.each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk&, const ov_world::chunk_data::ChunkContent&,
                    ov_ecs::Mut<BuildingWalls> walls) {
      if (!walls.read().ticket) return;
      const auto found = results.find(*walls.read().ticket);
      if (found == results.end()) return;
      jobs.delivered += 1;  // wraps at 2^32
      auto meshes = std::make_shared<const WallMeshes>(std::move(found->second));
      results.erase(found);
      commands.entity(entity).remove<BuildingWalls>();
      commands.entity(entity).insert(Walls{std::move(meshes), jobs.delivered});
    });
  }
  // 4: jobs for idle chunks. The component stays waiting until its removal applies, so a chunk whose result
  // came in above gets no second job.
  if (!lights->loaded) {
    bool any = false;
    chunks.each([&](ov_ecs::Entity, const ov_world::streaming::Chunk&, const ov_world::chunk_data::ChunkContent&,
                    ov_ecs::Mut<BuildingWalls>) { any = true; });
    if (any) pending->add_one();
    return;
  }
  chunks.each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk,
                  const ov_world::chunk_data::ChunkContent& content, ov_ecs::Mut<BuildingWalls> walls) {
    const auto data = content.data();
    if (!has_buildings(*data)) {
      commands.entity(entity).remove<BuildingWalls>();
      return;
    }
    pending->add_one();
    if (walls.read().ticket) return;
    WallsJob job{building_lights(*data, chunk.coord, *lights), content.attachment};
    const auto& start = jobs.start ? jobs.start : std::function<void(std::move_only_function<void()>)>(&start_on_pool);
    walls->ticket = jobs.lane.spawn_on(start, std::move(job), &build_chunk_walls);
  });
  // 5: what is left in `results` was for chunks that no longer wait; it goes with the map.
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::string_view root) {
  WallKit kit;
  kit.assets = ov_platform::assets::Assets::start(std::string(root));
  kit.root = std::string(root);
  world.insert_resource(std::move(kit));
  world.insert_resource(WallJobs{});
  // After the chunk loading, so that content decoded this frame gets its job in the same frame.
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<mark_walls>(), ov_ecs::system<build_walls>())
                           .after(&ov_world::chunk_file::load_chunk_files));
  schedule.add_systems(ov_ecs::system<load_kit>());
}

}  // namespace ov_app::walls
