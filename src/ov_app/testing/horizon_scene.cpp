/*
 * Builds a small world holding a filled far map and one focus, then alternates schedule passes
 * with the jobs they start until the far meshes settle. Everything runs on the calling thread,
 * with the settle counter and the job queue together deciding when to stop. Only then are the
 * meshes copied into a hand-over record and prepared in the renderer, which must come before the
 * frame is drawn.
 */
#include "ov_app/testing/horizon_scene.hpp"

#include "ov_app/present/far/far.hpp"
#include "ov_app/present/far/sync_far.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/far.hpp"
#include "ov_world/far_files.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sample/far_writers.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace ov_app::testing {
namespace {

constexpr double kHorizonX = 512.0, kHorizonZ = 512.0;

// The far map as the far loading leaves it once every sample file is in.
ov_world::far::FarMap horizon_far_map() {
  using ov_world::far::TileState;
  ov_world::far::FarMap map;
  for (const auto& [path, bytes] : ov_world::sample::sample_far_files()) {
    std::int32_t i = 0, j = 0;
    if (path == "far/coarse.bin") {
      auto terrain = ov_world::far::read_far_terrain(bytes);
      if (!terrain) ov_base::fatal("the sample coarse map does not read: " + terrain.error());
      map.coarse.state = TileState::Loaded{std::make_shared<const ov_world::far::FarTerrain>(std::move(*terrain))};
    } else if (path == "far/beyond.bin") {
      auto maps = ov_world::far::read_beyond(bytes);
      if (!maps) ov_base::fatal("the sample beyond file does not read: " + maps.error());
      map.beyond.state = ov_world::far::FarFileState<ov_world::far::SharedBeyond>::Loaded{
          std::make_shared<const std::vector<ov_world::far::FarTerrain>>(std::move(*maps))};
    } else if (std::sscanf(path.c_str(), "far/fine/%d_%d.bin", &i, &j) == 2) {
      // Both numbers came out of the path: far/fine/-1_0.bin gives i = -1 and j = 0. A path of
      // none of the three forms is passed over.
      auto terrain = ov_world::far::read_far_terrain(bytes);
      if (!terrain) ov_base::fatal("the sample fine tile " + path + " does not read: " + terrain.error());
      map.insert_fine({i, j}, TileState{TileState::Loaded{std::make_shared<const ov_world::far::FarTerrain>(std::move(*terrain))}});
    }
  }
  return map;
}

}  // namespace

ov_render::FrameInput draw_sample_horizon(ov_render::Renderer& renderer, HorizonCounts* counts) {
  ov_render::shots::ensure_world(renderer, ov_render::world::WorldParts{.terrain = true, .far = true});
  ov_render::world::WorldPasses& passes = renderer.world.passes();
  // A renderer used before may still hold another scene's records, which would show in the picture
  // and in the tile count.
  passes.terrain.chunks.clear();
  passes.far.tiles.clear();

  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(ov_world::settle::Pending{});
  world.insert_resource(ov_world::far::FarConfig{});
  world.insert_resource(horizon_far_map());
  // std::get throws unless the coarse map is loaded, so the map must be filled first. This height
  // places both the focus and the eye.
  const float ground = static_cast<float>(
      std::get<ov_world::far::TileState::Loaded>(world.resource<ov_world::far::FarMap>().coarse.state).value->height_at(kHorizonX,
                                                                                                                       kHorizonZ));
  // The queue is shared because the starter moves into the world with the meshes while the loop
  // below still drains it from here.
  auto held = std::make_shared<std::deque<std::move_only_function<void()>>>();
  far::FarMeshes meshes;
  meshes.start_job = [held](std::move_only_function<void()> job) { held->push_back(std::move(job)); };
  // Jobs run only between passes, so a low limit would spread the building over more of the 50
  // passes.
  meshes.most_in_flight = 1000;
  world.insert_resource(std::move(meshes));
  world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{.x = kHorizonX, .y = ground, .z = kHorizonZ});
  ov_ecs::Schedule schedule("far meshes");
  schedule.add_systems(ov_ecs::system<far::update_far_meshes>());
  if (!schedule.initialize(world)) ov_base::fatal("the far meshes schedule does not initialise");
  // Frames until every wanted mesh is built and drawn: the jobs run between them, their results come back
  // through the lane.
  for (int frame = 0; frame < 50; ++frame) {
    // Reset before each pass, so the count read after it belongs to that pass alone.
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    // Both conditions are needed: an empty queue can still leave results to be taken in, and a job
    // just queued has yet to run.
    if (world.resource<ov_world::settle::Pending>().get() == 0 && held->empty()) break;
    while (!held->empty()) {
      // Taken off the queue before it runs, so a job that starts another finds the queue
      // consistent, and the inner loop runs that one too.
      auto job = std::move(held->front());
      held->pop_front();
      job();
    }
  }
  ov_render::far::HandOver far_record;
  far::sync_far(world, far_record);
  ov_render::prepare_far(renderer, far_record);
  // Read after the hand-over, since the pass's tiles were cleared above.
  if (counts != nullptr) {
    counts->drawn = world.resource<far::FarMeshes>().drawn.size();
    counts->tiles = passes.far.tiles.size();
  }

  const ov_render::Vec3 eye{static_cast<float>(kHorizonX), ground + 40.0f, static_cast<float>(kHorizonZ)};
  // The target is 1000 m towards negative x, 150 m towards positive z and 30 m below the eye, so
  // the view tips down by less than two degrees and keeps the horizon in the picture.
  const ov_render::FrameInput input =
      daylight_view(renderer, eye, {eye[0] - 1000.0f, ground + 10.0f, eye[2] + 150.0f}, 0.9f);
  draw_twice(renderer, input);
  return input;
}

}  // namespace ov_app::testing
