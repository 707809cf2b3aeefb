#include "ov_app/testing/stream_water.hpp"

#include "ov_app/game/sync_view.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/air_light.hpp"
#include "ov_app/present/water/chunks.hpp"
#include "ov_app/present/water/sync.hpp"
#include "ov_app/present/water/wakes.hpp"
#include "ov_app/present/water/wakes_sync.hpp"
#include "ov_app/present/water/water.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_render/face/water.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/passes/water/wakes.hpp"
#include "ov_render/passes/water/water_pass.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

ov_render::sky::Air stream_air_at(float time_of_day) {
  ov_render::sky::SkyInput in = ov_render::sky::default_input();
  in.time_of_day = time_of_day;
  return ov_render::sky::compute(in);
}

namespace {

// The ground of a 32 m window at (ox, oz): the stream's water level over its bed and up to 3 m onto its
// banks, no water further out.
std::vector<ov_render::wakes::GroundPair> stream_window(std::int64_t ox, std::int64_t oz) {
  std::vector<ov_render::wakes::GroundPair> grid;
  for (std::int64_t r = 0; r <= 32; ++r) {
    for (std::int64_t c = 0; c <= 32; ++c) {
      const auto x = static_cast<float>(ox + c), z = static_cast<float>(oz + r);
      const double col = std::fmod(std::fmod(static_cast<double>(x), 64.0) + 64.0, 64.0);
      const bool near = std::fabs(col - kSceneStream.centre) <= kSceneStream.width * 0.5 + 3.0;
      grid.push_back({stream_ground(x, z), near ? stream_level(z) : -10000.0f});
    }
  }
  return grid;
}

}  // namespace

ov_render::FrameInput draw_stream_wakes(ov_render::Renderer& renderer) {
  namespace rw = ov_render::wakes;
  rw::WakeState& wake = renderer.wake;
  rw::set_window(wake, 32.0f);
  const std::array<std::int64_t, 2> origin{16, 14};
  rw::set_ground(wake, stream_window(origin[0], origin[1]), origin);
  wake.active = wake.has_water;
  wake.wind = {0.6f, 0.8f};
  wake.lapping = 0.4f;
  std::vector<wakes::WakeSource> sources;
  std::array<rw::Splat, rw::kMostSplats> splats{};
  constexpr int kFrames = 60;
  for (int i = 0; i < kFrames; ++i) {
    const double t = i / 30.0;
    ov_sim::view::EntityView wader;
    wader.kind = 1;
    wader.pos = {static_cast<double>(kSceneStream.centre), 0.0, 40.0 - 1.2 * t};
    wader.vel = {0.0, 0.0, -1.2};
    wader.radius = 0.4;
    wader.footing_value = kSceneStream.depth;
    sources.clear();
    wakes::body_wake(wader, t, sources);
    // A boat rowed down the stream at 3 m/s, its bow towards −z (heading 0), the oars in the water.
    ov_sim::view::BoatView boat;
    boat.pos = {static_cast<double>(kSceneStream.centre), 0.0, 44.0 - 3.0 * t};
    boat.vz = -3.0;
    boat.seats = {1, 0};
    boat.phase = 0.4 * t;
    wakes::boat_wake(wakes::boat_input(boat), sources);
    if (i < 15) sources.push_back(wakes::splash_source({{30.5, 0.0, 24.0}, 1.0, t}));
    const std::size_t n =
        wakes::nearest_splats(sources, {origin[0], origin[1], wake.size}, {32.0, 30.0}, splats);
    wake.splats.assign(splats.begin(), splats.begin() + static_cast<std::ptrdiff_t>(n));
    wake.steps = 4;
    if (i + 1 == kFrames) break;  // the last frame steps with the picture
    rw::prepare(wake, renderer.wake_gpu, renderer.device, renderer.queue);
    ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("wakes scene");
    rw::record(wake, *renderer.wake_gpu, renderer.queue, encoder, nullptr);
    renderer.queue.submit({encoder.finish()});
  }
  // The first frame made the simulation's textures: the view groups take them.
  renderer.views.wake_surface_view = renderer.wake_gpu->surface_view;
  renderer.views.wake_shore_view = renderer.wake_gpu->shore_view;
  ov_render::frame_view(renderer);
  return draw_stream_water(renderer, true);
}

namespace {

ov_render::FrameInput draw_stream(ov_render::Renderer& renderer, bool wet, const std::optional<ov_render::sky::Air>& air,
                                  const std::optional<std::pair<std::array<float, 3>, std::array<float, 3>>>& camera,
                                  const std::function<void(ov_ecs::World&, ov_render::Renderer&)>& present) {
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
  ov_render::water::HandOver water_handed = *ov_render::water_hand_over(renderer);
  water::sync_water(world, water_handed);
  static_cast<void>(ov_render::prepare_water(renderer, water_handed));
  if (present) present(world, renderer);

  const auto [width, height] = renderer.display_size();
  const float mid = stream_level(32.0);
  const std::array<float, 3> eye = camera ? camera->first : std::array<float, 3>{32.0f, mid + 40.0f, 34.0f};
  const std::array<float, 3> target = camera ? camera->second : std::array<float, 3>{32.0f, mid, 30.0f};
  // The frame is lit by the air the water look came from, handed over as the frame sync hands it (a plain
  // light here gave the water a black sky to mirror, and the stream showed only its bed); the cloud layer is
  // taken out as the frame sync takes it out on a software GPU.
  ov_render::FrameInput input = ov_render::shots::ground_input(width, height, eye, target);
  air::air_light(input, world.resource<ov_render::sky::Air>());
  game::without_clouds(input);
  ov_render::frame(renderer, input);
  renderer.device.poll(ov_gpu::PollType::Wait);
  return input;
}

}  // namespace

ov_render::FrameInput draw_stream_water(ov_render::Renderer& renderer, bool wet,
                                        const std::optional<ov_render::sky::Air>& air) {
  return draw_stream(renderer, wet, air, std::nullopt, {});
}

ov_render::FrameInput draw_stream_water_with(
    ov_render::Renderer& renderer, const std::array<float, 3>& eye, const std::array<float, 3>& target,
    const std::function<void(ov_ecs::World&, ov_render::Renderer&)>& present) {
  return draw_stream(renderer, true, std::nullopt, std::pair{eye, target}, present);
}

}  // namespace ov_app::testing
