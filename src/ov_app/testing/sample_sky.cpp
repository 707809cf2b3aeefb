/*
 * Computes an atmosphere in a small throwaway world and draws it with the sky pass alone. The
 * world gets just a region map, clocks, weather, a focus and one flat chunk, then the air system
 * runs over it once. The resulting air lights the frame input and also decides which way the
 * camera looks. The views and the sky's data are written before the pass is recorded and
 * submitted.
 */
#include "ov_app/testing/sample_sky.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/air_light.hpp"
#include "ov_base/fatal.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/sky/sky_pass.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <utility>

namespace ov_app::testing {
namespace {

// The focus: 12 m above flat ground 10 m high, in the chunk at the world's zero.
constexpr double kFocusX = 16.0, kFocusZ = 16.0, kGround = 10.0, kAbove = 12.0;

}  // namespace

// Two decimals make the name, so 0.23 and 0.231 both give "air-0.23".
std::string sample_sky_scene(float time_of_day) { return fmt::format("air-{:.2f}", time_of_day); }

ov_render::sky::Air sample_air(float time_of_day) {
  auto map = ov_world::regions::RegionMap::parse(ov_world::sample::sample_regions_text());
  if (!map) ov_base::fatal("the sample regions do not parse: {}", map.error());
  ov_ecs::World world;
  // Comes before the time of day and weather are set below, which change resources in place and so
  // need them to exist.
  air::init_air_resources(world);
  world.insert_resource(ov_world::regions::RegionMapSet{
      .data = ov_platform::LaneAttachment::make(std::make_shared<const ov_world::regions::RegionMap>(std::move(*map))),
      .loaded = true});
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(game::Clock{.seconds = 600.0});
  world.insert_resource(game::FrameTime{});
  world.resource_mut<ov_world::sky::TimeOfDay>().value = time_of_day;
  world.resource_mut<ov_world::sky::Weather>() = {.clouds = 0.5f, .rain = 0.0f, .storm = 0.0f, .mist = 0.1f, .wetness = 0.0f};
  world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{kFocusX, kGround + kAbove, kFocusZ});
  ov_world::chunk_data::ChunkData data;
  // A chunk is 64 m wide and samples lie on every whole metre with both edges included, hence 65 a
  // side.
  data.heights.assign(65 * 65, static_cast<float>(kGround));
  data.water.assign(65 * 65, NAN);
  ov_world::streaming::ChunkIndex index;
  // The focus at (16, 16) lies inside this chunk's 64 m square, so the index has an entry for the
  // ground under it.
  index.chunks[{0, 0}] = world.spawn(ov_world::chunk_data::ChunkContent::make(std::move(data)));
  world.insert_resource(std::move(index));
  air::update_air(world);
  // Returned by value, since the world that holds the resource ends with this function.
  return world.resource<air::Air>();
}

SampleSky draw_sample_sky(ov_render::Renderer& renderer, float time_of_day) {
  SampleSky shot{.air = sample_air(time_of_day), .input = {}};
  const auto [w, h] = renderer.render_size;
  ov_render::FrameInput& in = shot.input;
  air::air_light(in, shot.air);
  // Facing the key light's bearing, a little above the horizon.
  const auto& key = shot.air.tail.sun_dir;
  // The direction's horizontal part is scaled to length one: (0.3, 0.9, 0.4) has a flat length of
  // 0.5 and gives the bearing (0.6, 0.8).
  const double flat = std::hypot(key[0], key[2]);
  // A light straight overhead has no bearing; the camera then faces -z instead of dividing by
  // zero.
  const float ax = flat > 1e-6 ? static_cast<float>(key[0] / flat) : 0.0f;
  const float az = flat > 1e-6 ? static_cast<float>(key[2] / flat) : -1.0f;
  const ov_render::Vec3 eye{static_cast<float>(kFocusX), static_cast<float>(kGround + kAbove), static_cast<float>(kFocusZ)};
  // A rise of 0.3 over a flat distance of 1 tilts the view up by about 17 degrees.
  in.camera.view_proj = ov_render::shots::look_at_perspective(
      eye, {eye[0] + ax, eye[1] + 0.3f, eye[2] + az}, 1.3f, static_cast<float>(w) / static_cast<float>(h));
  in.camera.eye = eye;
  in.camera.width = w;
  in.camera.height = h;
  // The same 600 seconds as the clock the air was computed with.
  in.camera.clock = 600.0f;
  ov_render::write_frame_views(renderer, in, nullptr);
  ov_render::sky::write_sky(renderer.sky, renderer.queue, in);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("sample sky");
  ov_render::sky::record_sky(ov_render::scene_context(renderer), renderer.sky, encoder, {.clear = true});
  renderer.queue.submit({encoder.finish()});
  renderer.device.poll(ov_gpu::PollType::Wait);
  return shot;
}

}  // namespace ov_app::testing
