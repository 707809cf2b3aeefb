#include "ov_app/testing/stream_water.hpp"

#include "ov_app/air.hpp"
#include "ov_app/water.hpp"
#include "ov_app/water_chunks.hpp"
#include "ov_app/water_sync.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/frame.hpp"
#include "ov_render/sky/compute.hpp"
#include "ov_render/terrain_shots.hpp"
#include "ov_render/water_pass.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ov_app::testing {

namespace {

// Chunk (0, 0)'s water through the chunk water job, with its eight stream neighbours and one river
// running down the stream's middle from z = -64 to z = 128.
std::shared_ptr<const ov_render::water::WaterMesh> stream_mesh() {
  water::WaterJob job;
  for (int k = 0; k < 9; ++k) {
    job.slots[static_cast<std::size_t>(k)] = ov_platform::LaneAttachment::make<ov_world::chunk_data::ChunkData>(
        std::make_shared<ov_world::chunk_data::ChunkData>(
            ov_world::testing::stream_chunk_data({-1 + k % 3, -1 + k / 3}, kSceneStream)));
  }
  const std::string river = "2 32 -64 " + std::to_string(stream_level(-64.0)) + " 3 32 128 " +
                            std::to_string(stream_level(128.0)) + " 3";
  job.rivers = ov_platform::LaneAttachment::make(std::make_shared<const water::RiverList>(water::parse_rivers(river)));
  std::optional<ov_render::water::WaterMesh> mesh = water::run_water_job(job);
  if (!mesh) ov_base::fatal("the stream chunk has no water");
  return std::make_shared<const ov_render::water::WaterMesh>(std::move(*mesh));
}

}  // namespace

float stream_level(double z) { return static_cast<float>(kSceneStream.level - kSceneStream.slope * z); }

float stream_ground(float x, float z) {
  const double col = std::fmod(std::fmod(static_cast<double>(x), 64.0) + 64.0, 64.0);
  const bool wet = std::fabs(col - kSceneStream.centre) <= kSceneStream.width * 0.5;
  const float level = stream_level(z);
  return wet ? level - static_cast<float>(kSceneStream.depth) : level + static_cast<float>(kSceneStream.bank);
}

ov_render::sky::Air stream_air() { return ov_render::sky::compute(ov_render::sky::default_input()); }

ov_render::FrameInput draw_stream_water(ov_render::Renderer& renderer, bool wet,
                                        const std::optional<ov_render::sky::Air>& air) {
  ov_render::shots::ensure_world(renderer);
  ov_render::world::WorldPasses& passes = renderer.world.passes();
  passes.terrain.chunks.clear();
  ov_render::shots::add_ground(renderer, 0.0f, 0.0f, 1, 1, [](float x, float z) {
    ov_render::shots::GroundSample s = ov_render::shots::plain_grass();
    s.height = stream_ground(x, z);
    s.stream_bed = s.height < stream_level(z) ? 1.0f : 0.0f;
    return s;
  });

  // The play world's side: a chunk entity holding the built water, the origin and the air.
  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(air ? *air : stream_air());
  world.insert_resource(water::WaterJobs{});
  world.insert_resource(water::MapSent{});
  if (wet) {
    ov_world::streaming::Chunk chunk;
    chunk.coord = {0, 0};
    world.spawn(std::move(chunk), water::WaterBuilt{stream_mesh(), 1, 0b111'111'111});
  }
  water::sync_water(world, renderer);

  const auto [width, height] = renderer.display_size();
  const float mid = stream_level(32.0);
  const ov_render::FrameInput input = ov_render::shots::ground_input(
      width, height, {32.0f, mid + 40.0f, 34.0f}, {32.0f, mid, 30.0f}, {0.4f, 0.8f, 0.45f});
  ov_render::frame(renderer, input);
  renderer.device.poll(ov_gpu::PollType::Wait);
  return input;
}

}  // namespace ov_app::testing
