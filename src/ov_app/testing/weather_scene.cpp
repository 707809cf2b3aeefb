/*
 * Scripted rain, mist and dusk weather is turned into pass states and drawn into the renderer's
 * scene texture, all within one blocking call. Each scene writes the camera's frame views, fills
 * the states inside the shared `WeatherPasses`, records the passes that read them, and reports
 * counts from those same states. Rain and mist go through `look` and `draw`, which clears to the
 * grey backdrop, while dusk builds its own sky input and leaves the clearing to the sky pass.
 * Times and positions are constants, so no clock enters the picture.
 */
#include "ov_app/testing/weather_scene.hpp"

#include "ov_app/present/air/mist.hpp"
#include "ov_app/present/air/rain.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/weather/rain_passes.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/passes/sky/sky_pass.hpp"
#include "ov_render/testing/shots/sky.hpp"

#include <array>
#include <vector>

namespace ov_app::testing {
namespace {

// Sets the view the weather passes are drawn from, so it comes before `draw`. The aspect ratio
// follows the render size: 128 by 128 gives 1.0, 1280 by 720 about 1.78.
void look(ov_render::Renderer& renderer, const ov_render::Vec3& eye, const ov_render::Vec3& target) {
  const auto [w, h] = renderer.render_size;
  ov_render::FrameInput in;
  in.camera.view_proj = ov_render::shots::look_at_perspective(
      eye, target, 1.2f, static_cast<float>(w) / static_cast<float>(h));
  in.camera.eye = eye;
  in.camera.width = w;
  in.camera.height = h;
  ov_render::write_frame_views(renderer, in, nullptr);
}

// Records the passes over the cleared scene.
template <typename Record>
void draw(ov_render::Renderer& renderer, Record record) {
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("weather scene");
  // This pass ends without a draw call: its clear and store operations alone put the backdrop and
  // a depth of 0 in place. What `record` adds goes into the same encoder and so runs after the
  // clear.
  encoder
      .begin_render_pass({"scene",
                          {{renderer.hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store,
                            {kWeatherBackdrop, kWeatherBackdrop, kWeatherBackdrop, 1.0}}},
                          ov_gpu::RenderPassDepthStencilAttachment{renderer.depth_view, ov_gpu::LoadOp::Clear,
                                                                   ov_gpu::StoreOp::Store, 0.0f}})
      .end();
  record(encoder);
  renderer.queue.submit({encoder.finish()});
  // Blocks until the GPU has finished, so the caller can read the picture back as soon as the
  // scene returns.
  renderer.device.poll(ov_gpu::PollType::Wait);
}

// Shared by the rain and dusk scenes. The target is 1 m north (−z) and 0.25 m higher, which tilts
// the view up by atan(0.25), about 14 degrees.
constexpr ov_render::Vec3 kRainEye{0.0f, 10.0f, 0.0f};
constexpr ov_render::Vec3 kRainTarget{0.0f, 10.25f, -1.0f};

// The rain scene's shafts, bolt and rain into the passes' states.
void fill_rain(ov_render::weather::WeatherPasses& passes) {
  rain::ShaftScene scene;
  scene.gate = 1.0f;
  scene.cloud_base = 1200.0f;
  scene.sky.threshold = -10.0f;
  scene.weather = {0.8f, 0.9f, 0.7f, 0.0f};
  // Straight ahead of the rain view: x 0 and 9 km to the north.
  scene.storm_centre = {0.0f, -9000.0f};
  scene.storm_size = 2500.0f;
  scene.storm_strength = 0.8f;
  scene.storm_base = 900.0f;
  scene.lean = {0.3f, 0.0f};
  scene.lit = {0.9f, 0.92f, 1.0f};
  scene.dark = {0.12f, 0.13f, 0.16f};
  scene.fog = {0.3f, 0.32f, 0.36f};
  scene.focus = {0.0, 10.0, 0.0};
  // The near rain below takes the same time and focus, so shafts, bolt and drops all belong to one
  // moment.
  scene.time = 600.05;
  std::vector<rain::ShaftCandidate> candidates;
  rain::fill_shafts(scene, passes.shafts_state, candidates);
  std::vector<ov_render::Vec4> bolt;
  std::vector<ov_world::sky::BoltSegment> segments;
  // The bolt's first value lies 0.05 before `scene.time`. The last equals the level distance from
  // the focus to x 40, z −250: sqrt(40² + 250²) is about 253.2, so it has to change along with the
  // position.
  rain::strike_bolt(scene, {600.0, 40.0, -250.0, 253.2}, segments, bolt);
  ov_render::rain::set_bolts(passes.rain_state, bolt);
  rain::NearScene near;
  near.amount = 0.8f;
  near.sky = {0.5f, 0.52f, 0.56f};
  near.light = 0.8f;
  near.storm = 0.7f;
  near.slant = {0.8f, 0.0f};
  near.focus = scene.focus;
  near.time = scene.time;
  // Every entry has ground at 0 and no second height, which makes the surroundings flat and open.
  const std::vector<std::array<float, 2>> heights(ov_render::rain::kHeights, {0.0f, ov_render::rain::kNoHeight});
  const std::optional<ov_render::rain::Weather> record = rain::near_weather(near, heights);
  // `near_weather` can give no record; the rain state is then updated with null instead of a
  // pointer to one.
  ov_render::rain::update(passes.rain_state, record ? &*record : nullptr);
}

WeatherShot rain_scene(ov_render::Renderer& renderer, ov_render::weather::WeatherPasses& passes) {
  look(renderer, kRainEye, kRainTarget);
  fill_rain(passes);
  draw(renderer, [&](ov_gpu::CommandEncoder& e) {
    ov_render::weather::record_rain_shafts(ov_render::scene_context(renderer), renderer.sky.group, passes, e);
    ov_render::weather::record_rain(ov_render::scene_context(renderer), passes, e);
  });
  // Filled by position in the order of `WeatherShot`; the two zeros are the mist counts, as this
  // scene records no mist.
  return {passes.shafts_state.count, passes.rain_state.bolt_vertices, passes.rain_state.drops, 0, 0};
}

// The low layer over flat ground around the focus (x, z) and a bank for each of `spots`.
void fill_mist(ov_render::weather::WeatherPasses& passes, const std::vector<mist::MistSpot>& spots, double x, double z) {
  // `around` keeps plain pointers into this array, so the array has to stay in place until
  // `fill_parts` has returned. All nine chunks hold the same zero heights, so their order in
  // `contents` makes no difference here.
  std::array<ov_world::chunk_data::ChunkData, 9> chunks;
  neighbours::ChunkNeighbours around{ov_world::ChunkCoord::containing(x, z).i, ov_world::ChunkCoord::containing(x, z).j, {}};
  for (std::size_t k = 0; k < 9; ++k) {
    chunks[k].heights.assign(4225, 0.0f);
    around.contents[k] = &chunks[k];
  }
  ov_render::mist::MistState& out = passes.mist_state;
  out.block.color = {0.75f, 0.78f, 0.82f, 30.0f};
  std::vector<mist::BankCandidate> banks;
  mist::fill_banks(out, spots, banks, x, z, {0.0, 0.0, 0.0}, {0.6f, 0.6f});
  mist::MistLayers layers;
  layers.layer1_amount = 1.0f;
  layers.layer1_colour = {0.8f, 0.82f, 0.86f};
  layers.layer1_height = 1.4f;
  std::vector<mist::MistParticle> parts;
  mist::fill_parts(out, layers, around, x, z, {0.0, 0.0, 0.0}, 30.0, 7, parts);
}

WeatherShot dusk_scene(ov_render::Renderer& renderer, ov_render::weather::WeatherPasses& passes) {
  const auto [w, h] = renderer.render_size;
  // Supplies the dusk sky's values; only the camera's matrix and eye are then replaced, so the
  // view matches the rain scene's. Both writes below need the finished input.
  ov_render::FrameInput in = ov_render::shots::dusk_sky_input(w, h);
  in.camera.view_proj = ov_render::shots::look_at_perspective(kRainEye, kRainTarget, 1.2f,
                                                             static_cast<float>(w) / static_cast<float>(h));
  in.camera.eye = kRainEye;
  ov_render::write_frame_views(renderer, in, nullptr);
  ov_render::sky::write_sky(renderer.sky, renderer.queue, in);
  fill_rain(passes);
  // The eye is at z 0, so a bank at z −60 stands 60 m ahead.
  fill_mist(passes, {{0.0, -60.0, 0.0, 14.0f, 0, 1}}, 0.0, 0.0);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("dusk weather scene");
  // Clearing here takes the place of the empty pass in `draw`, so the sky has to be recorded
  // first: recorded later, it would wipe out the weather.
  ov_render::sky::record_sky(ov_render::scene_context(renderer), renderer.sky, encoder, {.clear = true});
  ov_render::weather::record_rain_shafts(ov_render::scene_context(renderer), renderer.sky.group, passes, encoder);
  ov_render::weather::record_mist(ov_render::scene_context(renderer), passes, encoder);
  ov_render::weather::record_rain(ov_render::scene_context(renderer), passes, encoder);
  renderer.queue.submit({encoder.finish()});
  renderer.device.poll(ov_gpu::PollType::Wait);
  return {passes.shafts_state.count, passes.rain_state.bolt_vertices, passes.rain_state.drops, passes.mist_state.parts,
          passes.mist_state.banks};
}

WeatherShot mist_scene(ov_render::Renderer& renderer, ov_render::weather::WeatherPasses& passes) {
  // The eye at z 60 looks towards −z and slightly down, 1.5 m over 20 m. The bank at z 20 is
  // therefore 40 m ahead, on the same x of 32.
  look(renderer, {32.0f, 3.0f, 60.0f}, {32.0f, 1.5f, 40.0f});
  fill_mist(passes, {{32.0, 20.0, 0.0, 12.0f, 0, 1}}, 32.0, 60.0);
  draw(renderer, [&](ov_gpu::CommandEncoder& e) {
    ov_render::weather::record_mist(ov_render::scene_context(renderer), passes, e);
  });
  return {0, 0, 0, passes.mist_state.parts, passes.mist_state.banks};
}

}  // namespace

WeatherShot draw_weather_scene(ov_render::Renderer& renderer, WeatherScene scene) {
  // Made anew for every call, so no shafts, drops or banks carry over from an earlier scene. Each
  // scene waits for the GPU before returning, so the passes outlive the work that uses them.
  ov_render::weather::WeatherPasses passes =
      ov_render::weather::weather_passes(renderer.device, renderer.frame_view_layout, renderer.sky.layout);
  switch (scene) {
    case WeatherScene::Rain: return rain_scene(renderer, passes);
    case WeatherScene::Mist: return mist_scene(renderer, passes);
    case WeatherScene::Dusk: break;
  }
  return dusk_scene(renderer, passes);
}

}  // namespace ov_app::testing
