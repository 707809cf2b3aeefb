/*
 * Takes the sample kit and one chunk's walls from written files to a drawn picture.
 * `draw_kit_walls` puts the loaded kit and the built meshes into a small world of its own, and
 * `hand_over_scene_walls` carries them from there to the renderer. The passes are then recorded
 * into one encoder and waited for. The ground is fitted to the walls, so the meshes are built
 * before the terrain.
 */
#include "ov_app/testing/kit_walls.hpp"

#include "ov_app/present/far/sync_walls.hpp"
#include "ov_app/present/lights/chimneys.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_app/present/walls/kit.hpp"
#include "ov_app/present/walls/meshes.hpp"
#include "ov_app/sample/sample_kit.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world_scenery.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

namespace ov_app::testing {

walls::WallKit loaded_sample_kit() {
  // The folder object ends with this function, so loading has to reach its end before the return.
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_kit(dir.path());
  walls::WallKit kit;
  kit.assets = ov_platform::assets::Assets::start(dir.path().string());
  kit.root = dir.path().string();
  // Raises a compression byte of 0 to 1, so the loader is never given 0.
  const std::uint8_t format = std::max<std::uint8_t>(ov_render::texture_compression_byte(), 1);
  ov_world::settle::Pending pending;
  // Each round moves the load on a little, with `pending` kept across rounds. The 5 ms pauses
  // allow at least 2000 × 5 ms = 10 seconds before giving up.
  for (int round = 0; round < 2000 && walls::kit_level(kit) < 2; ++round) {
    walls::load_kit_with(kit, pending, false, format);
    // Runs texture jobs at once on this thread, so no worker pool is needed. It is set in each
    // round because the textures may not exist until a round has made them.
    if (kit.textures) kit.textures->start = [](std::move_only_function<void()> job) { job(); };
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (kit.failed || walls::kit_level(kit) < 2) ov_base::fatal("the sample kit did not load");
  return kit;
}

std::shared_ptr<const walls::WallMeshes> sample_walls(ov_world::ChunkCoord coord) {
  auto data = ov_world::chunk_file::read_chunk_file(
                  ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(coord)), coord)
                  .data;
  lights::LightSet set;
  smoke::Chimneys chimneys;
  lights::apply_lights(set, chimneys, sample::sample_lights());
  // The lights are worked out from `data` before the next initializer moves it away. Braces
  // evaluate from left to right, so the order of these two matters.
  const walls::WallsJob job{walls::building_lights(data, coord, set),
                            ov_world::chunk_data::ChunkContent::make(std::move(data)).attachment};
  return std::make_shared<const walls::WallMeshes>(walls::build_chunk_walls(job));
}

// Each half fills a local record from the world and gives it to the renderer before the next
// begins.
void hand_over_scene_walls(ov_ecs::World& world, ov_render::Renderer& renderer) {
  ov_render::walls::KitHandOver kit;
  walls::hand_over_kit(world, kit);
  ov_render::prepare_kit(renderer, kit);
  ov_render::walls::HandOver walls_record;
  walls::hand_over_walls(world, walls_record);
  ov_render::prepare_walls(renderer, walls_record);
}

ov_render::FrameInput draw_kit_walls(ov_render::Renderer& renderer, bool painted) {
  ov_render::shots::ensure_world(renderer);
  std::shared_ptr<const walls::WallMeshes> meshes = sample_walls();
  // Finds the lowest wall vertex. With no walls it would stay at the largest float, which the
  // check below stops before the height is used.
  float foot = std::numeric_limits<float>::max();
  for (const walls::WallVertex& v : meshes->walls) foot = std::min(foot, v.position[1]);
  if (meshes->walls.empty()) ov_base::fatal("the typical chunk has no walls");

  ov_render::world::WorldPasses& passes = renderer.world.passes();
  // Removes chunks left by an earlier scene in the same renderer.
  passes.terrain.chunks.clear();
  ov_render::shots::add_ground(renderer, 0.0f, 0.0f, 1, 1, [foot](float, float) {
    ov_render::shots::GroundSample s = ov_render::shots::plain_grass();
    // The meadow lies 0.2 above the lowest vertex, so the walls start slightly below ground and
    // show no gap: a foot at 10 gives grass at 10.2.
    s.height = foot + 0.2f;
    return s;
  });

  // The play world's side: the kit at the level asked for, one chunk entity holding the built walls.
  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(loaded_sample_kit());
  walls::WallKit& kit = world.resource_mut<walls::WallKit>();
  // Dropped after the load and before the hand-over, which then finds the atlas without layer
  // textures.
  if (!painted) kit.textures.reset();
  ov_world::streaming::Chunk chunk;
  chunk.coord = {0, 0};
  // Empties `meshes`, so whatever is needed from the vertices, such as `foot`, is read before
  // this.
  world.spawn(std::move(chunk), walls::Walls{std::move(meshes), 1});
  hand_over_scene_walls(world, renderer);

  const auto [width, height] = renderer.display_size();
  const ov_render::FrameInput input = ov_render::shots::ground_input(
      width, height, {1.0f, foot + 5.0f, 0.0f}, {17.0f, foot + 2.0f, 15.0f}, {-0.5f, 0.7f, -0.3f});
  const ov_render::View main = ov_render::write_frame_views(renderer, input, nullptr);
  ov_render::update_horizon(renderer, {main.eye[0], main.eye[1], main.eye[2]});
  ov_render::prepare_scenery(renderer, main);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("kit walls");
  // Both depth passes come before the colour passes, which can then rely on the finished depth.
  ov_render::record_depth_ground(renderer, encoder);
  ov_render::record_depth_rest(renderer, encoder);
  ov_render::record_ground(renderer, encoder);
  ov_render::record_walls(renderer, encoder);
  ov_render::record_glass(renderer, encoder);
  renderer.queue.submit({encoder.finish()});
  // Waits for the GPU, so the picture is complete when the caller reads it.
  renderer.device.poll(ov_gpu::PollType::Wait);
  return input;
}

}  // namespace ov_app::testing
