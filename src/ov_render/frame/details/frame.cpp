#include "ov_render/frame/details/frame.hpp"

#include "ov_base/numeric.hpp"
#include "ov_render/frame/details/ao_step.hpp"
#include "ov_render/frame/details/dynamic.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_generation.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/frame_overlay.hpp"
#include "ov_render/frame/details/frame_particles.hpp"
#include "ov_render/frame/details/mirror_pass.hpp"
#include "ov_render/frame/details/post_chain.hpp"
#include "ov_render/frame/details/studio_step.hpp"
#include "ov_render/frame/details/upscaler.hpp"
#include "ov_render/frame/details/velocity_step.hpp"
#include "ov_render/frame/details/water_frame.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world_scenery.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/post/temporal/jitter.hpp"
#include "ov_render/passes/shadow/gtao.hpp"
#include "ov_render/passes/sky/sky_pass.hpp"
#include "ov_render/passes/water/falls.hpp"
#include "ov_render/passes/water/hull_mask.hpp"
#include "ov_render/passes/water/pools.hpp"
#include "ov_render/passes/weather/cave_haze.hpp"
#include "ov_render/passes/weather/rain_passes.hpp"
#include "ov_render/passes/weather/rays_pass.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>
#include <tuple>
#include <utility>

namespace ov_render {

namespace {

// After the hand-over: the frame's studio lists are emptied, its scene records pooled.
void clear_studio_lists(Renderer& renderer) {
  std::vector<models::StudioInstance> none;
  clear_frame_lists(renderer.studio, renderer.studio_figures, renderer.models ? renderer.models->state.studio : none);
}

// The CPU spans of one frame: each is the time since the previous span ended (the first since the frame
// began), recorded when the work it names ends.
class SpanClock {
 public:
  SpanClock(std::vector<timing::TimingSpan>& spans, std::chrono::steady_clock::time_point start)
      : spans_(spans), last_(start) {
    spans_.clear();
    spans_.reserve(32);  // no span push allocates
  }
  void span(std::string_view label) {
    const auto now = std::chrono::steady_clock::now();
    spans_.push_back({std::string(label), std::chrono::duration<double, std::milli>(now - last_).count()});
    last_ = now;
  }
  std::chrono::steady_clock::time_point last() const { return last_; }

 private:
  std::vector<timing::TimingSpan>& spans_;
  std::chrono::steady_clock::time_point last_;
};

// The main view cleared to transparent black: the interface frame's base.
void record_clear(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameTarget& target) {
  auto writes = timing::scope_begin(renderer.timer ? &*renderer.timer : nullptr, "clear");
  ov_gpu::RenderPass pass = encoder.begin_render_pass(
      {"clear", {{target.view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}}, {}, writes});
  pass.end();
}

// The light shafts over the world's reduced targets, their groups remade after the targets were.
void record_world_rays(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameInput& input, bool shadows) {
  world::WorldTargets& t = renderer.world.targets;
  rays::RaysPass& pass = renderer.world.passes().rays;
  if (t.rays_made == 0) return;
  if (pass.bound_to != t.rays_made) {
    rays::bind_targets(pass, renderer.device, renderer.depth_view, t.rays_raw_view, t.rays_blurred_view, t.rays_made);
  }
  pass.scale = renderer.world.quality.effects_scale;
  const ov_gpu::Extent3d size = t.rays_raw.size();
  rays::record_rays(pass, renderer.queue, encoder, renderer.timer ? &*renderer.timer : nullptr,
                    {.world_ready = true,
                     .shadows_drawn = shadows,
                     .sun_rays = input.light.sun_ray_color,
                     .render = renderer.render_size,
                     .target = {size.width, size.height},
                     .view_group = &renderer.views.frame_view_group,
                     .raw = &t.rays_raw_view,
                     .blurred = &t.rays_blurred_view,
                     .scene = &renderer.hdr_scene_view});
}

// The cave haze over the scene, its group remade over the scene depth after the targets were.
void record_world_cave_haze(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameInput& input,
                            const View& view) {
  cave_haze::CaveHazePass& pass = renderer.world.passes().cave_haze;
  const std::uint64_t made = renderer.world.targets.rays_made;
  if (!pass.active || made == 0) return;
  if (pass.bound_to != made) {
    cave_haze::bind(pass, renderer.device, renderer.depth_view);
    pass.bound_to = made;
  }
  cave_haze::record_cave_haze(pass, renderer.queue, encoder, view, input.flags.sky_hidden != 0,
                              renderer.timer ? &*renderer.timer : nullptr, renderer.hdr_scene_view,
                              renderer.render_size.first, renderer.render_size.second);
}

// The end of every frame, a world's or an interface's: the timer's queries resolved, the commands submitted
// and marked so, the frame counted done, handed to the output, its studio lists emptied and its quads dropped.
void submit_frame(Renderer& renderer, ov_gpu::CommandEncoder& encoder, const FrameTarget& target) {
  if (renderer.timer) renderer.timer->finish_frame(encoder);
  submit(renderer.queue, {encoder.finish()});
  send_marker(renderer.latency_hook, kMarkerSubmitted);
  track_frame_done(*renderer.health, renderer.device, renderer.queue, std::chrono::steady_clock::now());
  hand_over_frame(renderer, target);
  clear_studio_lists(renderer);
  renderer.overlay_quads.reset();
}

}  // namespace

float lod_bias_for(std::uint32_t render_width, std::uint32_t display_width, float render_scale, float dynamic_scale,
                   float previous) {
  if (render_scale > 1.0f) return previous;
  const std::uint32_t display = std::max(display_width, 1u);
  const std::uint32_t dynamic =
      std::max(ov_base::saturating_cast<std::uint32_t>(std::round(static_cast<double>(display) * dynamic_scale)), 1u);
  const std::uint32_t scene = std::max(std::min(render_width, dynamic), 1u);
  return static_cast<float>(std::log2(static_cast<double>(scene) / static_cast<double>(display)));
}

void frame(Renderer& renderer, const FrameInput& input) {
  // Head.
  const auto start = std::chrono::steady_clock::now();
  // This frame's spans go into the list of two frames ago; the last drawn frame's stay until the end.
  std::vector<timing::TimingSpan>& spans = renderer.spare_spans;
  SpanClock clock(spans, start);
  take_world_passes(renderer);
  figures::take_figures(renderer);
  const bool world_ready = renderer.world.ready();
  FrameTarget target = acquire_frame(renderer);
  if (target.kind == FrameTarget::Kind::None) return;
  renderer.frame_counter += 1;
  renderer.frame_number += 1;
  renderer.render_size = render_size_for(renderer.display_size(), renderer.render_scale);
  renderer.lod_bias = lod_bias_for(renderer.render_size.first, renderer.display_size().first, renderer.render_scale,
                                   renderer.dynamic_scale, renderer.lod_bias);
  clock.span("acquire");
  if (renderer.timer) renderer.timer->begin_frame(renderer.device);

  // Preparation: the shadow plan and the views; the mirror plan and models come with their passes.
  const shadow::PlanInput plan_input{renderer.quality.shadow_size, renderer.quality.shadow_far,
                                     renderer.cascade_settings, caster_generation(renderer)};
  const std::optional<shadow::CascadePlan> plan =
      shadow::plan_cascades(input.camera, input.light, plan_input, renderer.cascade_cache);
  clock.span("shadow plan");
  renderer.view_state.frame_counter = renderer.frame_counter;
  std::tie(renderer.view_state.display_width, renderer.view_state.display_height) = renderer.display_size();
  if (wakes::prepare(renderer.wake, renderer.wake_gpu, renderer.device, renderer.queue)) {
    renderer.views.wake_surface_view = renderer.wake_gpu->surface_view;
    renderer.views.wake_shore_view = renderer.wake_gpu->shore_view;
    frame_view(renderer);
  }
  renderer.view_state.wake = wakes::view_wake(renderer.wake, input.camera.origin);
  renderer.view_state.trail = view_trail(renderer.trail_window, input.camera.origin);
  const View main_view = write_frame_views(renderer, input, plan ? &*plan : nullptr);
  if (world_ready) {
    update_horizon(renderer, {main_view.eye[0], main_view.eye[1], main_view.eye[2]});
    clock.span("horizon");
    prepare_scenery(renderer, main_view);
  }
  clock.span("prepare");
  mirror::plan_frame_mirror(renderer, input);
  clock.span("mirror plan");
  studio::plan_studio(renderer);
  prepare_models(renderer, input, plan ? &*plan : nullptr);
  figures::prepare_figures(renderer, figures::plan_view(input.camera, plan ? &*plan : nullptr));
  clock.span("models prepare");

  // Recording.
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("frame");
  if (plan) {
    for (std::size_t i = 0; i < shadow::kCascades; ++i) renderer.world.cascade_planes[i] = plan->entries[i].planes;
    shadow::record_sun_shadows(encoder, renderer.timer ? &*renderer.timer : nullptr, *plan, renderer.shadows.maps,
                               renderer.views.caster_groups, renderer.shadow_casters);
  }
  if (renderer.wake_gpu) {
    wakes::record(renderer.wake, *renderer.wake_gpu, renderer.queue, encoder,
                  renderer.timer ? &*renderer.timer : nullptr);
  }
  // The sky's uniform and life map, then the cloud-shadow mask when it is due.
  if (sky::write_sky(renderer.sky, renderer.queue, input)) {
    sky::record_cloud_mask(renderer.sky, encoder, renderer.timer ? &*renderer.timer : nullptr,
                           renderer.shadows.cloud_mask_view, renderer.views.cloud_mask_view_group);
  }
  record_trails(renderer.trails, renderer.trail_window, renderer.queue, encoder,
                renderer.timer ? &*renderer.timer : nullptr);
  clock.span("shadows");
  // Step 16.
  if (world_ready) mirror::record_mirror(renderer, encoder, main_view, plan ? &*plan : nullptr);
  clock.span("mirror");
  // Steps 17 to 19.
  record_depth_prepass(renderer, encoder, world_ready, main_view.view_proj);
  // Step 20.
  gtao::record_ao(renderer, encoder, input);
  if (world_ready) record_ground(renderer, encoder);
  record_models(renderer, encoder);
  figures::record_figures_alone(renderer, encoder);
  // Steps 25 and 26.
  if (world_ready) {
    record_walls(renderer, encoder);
    record_far(renderer, encoder);
  }
  // Step 27.
  if (world_ready) pools::record_pools(renderer.world.passes().pools, scene_context(renderer), encoder);
  // Step 28: the scene is cleared or drawn before the sky.
  if (input.flags.sky_hidden == 0) sky::record_sky(scene_context(renderer), renderer.sky, encoder, {.clear = false});
  // Step 29.
  if (world_ready && input.flags.sky_hidden == 0) {
    weather::record_rain_shafts(scene_context(renderer), renderer.sky.group, renderer.world.passes().weather, encoder);
  }
  // Step 30.
  if (world_ready) falls::record_falls(renderer.world.passes().falls, scene_context(renderer), encoder);
  // Step 31.
  if (world_ready) record_glass(renderer, encoder);
  // Step 32.
  post::record_velocity(renderer, encoder);
  if (!world_ready) record_frame_particles(renderer, encoder, input, main_view);
  clock.span("passes");
  // Step 33: the boats' hulls into the depth, before the water.
  if (world_ready) {
    hull_mask::record_hull_mask(renderer.world.passes().hull_mask, scene_context(renderer), encoder,
                                input.flags.sky_hidden != 0);
  }
  // Step 34.
  if (world_ready) record_world_water(renderer, encoder, main_view);
  // Step 35.
  if (world_ready) falls::record_foam(renderer.world.passes().falls, scene_context(renderer), encoder);
  // Step 36.
  if (world_ready) record_frame_particles(renderer, encoder, input, main_view);
  // Steps 37 and 38.
  if (world_ready && input.flags.sky_hidden == 0) {
    weather::record_mist(scene_context(renderer), renderer.world.passes().weather, encoder);
    weather::record_rain(scene_context(renderer), renderer.world.passes().weather, encoder);
  }
  // Step 39.
  if (world_ready) record_world_rays(renderer, encoder, input, plan.has_value());
  // Step 40.
  if (world_ready) record_world_cave_haze(renderer, encoder, input, main_view);
  // Step 41: the first-person view model in front of the world.
  figures::record_view_model(renderer, encoder);
  // Step 42: their motion over the velocity target.
  figures::record_velocity_held(renderer, encoder);
  // Steps 43 and 44: bloom and grade, then the output path.
  post::record_chain(renderer, encoder, input, main_view);
  upscaler::record_output_path(renderer, encoder, target, &input);
  // Steps 46 to 48: the portraits into their overlay layers; a frame-generation slot takes its interface apart
  // and prepares the generation.
  studio::studio_and_overlay(renderer, encoder);
  record_clear_interface(renderer, encoder, target);
  const std::size_t quads = overlay::record_overlay(renderer, encoder, overlay_target(target));
  // The jitter in render pixels, as the vendor upscaler is given it: clip space's y runs the other way.
  const framegen::VendorCamera vendor_camera{
      .view_proj = input.camera.view_proj,
      .position = input.camera.eye,
      .jitter = temporal::jitter_pixels(renderer.frame_counter, renderer.view_state.jitter_phases)};
  record_frame_generation(renderer, encoder, target, renderer.view_state.camera_cut, start, &vendor_camera);

  // Tail.
  clock.span("water to post");
  submit_frame(renderer, encoder, target);
  clock.span("submit");

  FrameStats stats;
  if (renderer.timer) stats.gpu = renderer.timer->latest();
  stats.counts = timing::take_frame_counts();
  stats.card_draws = std::exchange(renderer.card_draws, 0u);
  // One full-screen draw of one triangle stands for the output path.
  stats.draws = 1;
  stats.triangles = 1;
  if (quads > 0) {
    stats.draws += 1;
    stats.triangles += 2 * quads;
  }
  if (world_ready) {
    // One draw per visible terrain chunk (a chunk's own index list may draw fewer triangles; the shared one's
    // 8192 are counted).
    const std::size_t chunks = renderer.world.passes().terrain.main_visible.size();
    stats.draws += chunks;
    stats.triangles += chunks * (terrain::kGridIndexCount / 3);
  }
  if (world_ready) {
    stats.draws += renderer.world.passes().water.visible.size();
    stats.triangles += renderer.world.passes().water.triangles;
  }
  if (renderer.models) {
    const models::PrepareStats& prepared = renderer.models->state.stats;
    stats.draws += prepared.draws;
    stats.triangles += prepared.triangles;
    stats.instances += prepared.instances;
  }
  renderer.present(target);
  clock.span("present");

  // Waiting for the surface is not CPU work.
  stats.cpu_ms = renderer.app_ms;
  for (const timing::TimingSpan& span : spans) {
    if (span.name != "acquire" && span.name != "present") stats.cpu_ms += span.ms;
  }
  stats.interval_ms = renderer.last_frame_end
                          ? std::chrono::duration<double, std::milli>(clock.last() - *renderer.last_frame_end).count()
                          : 16.7;
  renderer.last_frame_end = clock.last();
  std::swap(stats.cpu_spans, renderer.stats.cpu_spans);
  std::swap(stats.cpu_spans, spans);
  renderer.stats = std::move(stats);
  dynamic_resolution(renderer, renderer.stats.cpu_ms, renderer.stats.interval_ms);
}

void interface_frame(Renderer& renderer, const InterfaceInput&) {
  const auto start = std::chrono::steady_clock::now();
  take_world_passes(renderer);
  figures::take_figures(renderer);
  FrameTarget target = acquire_frame(renderer);
  if (target.kind == FrameTarget::Kind::None) return;
  renderer.frame_number += 1;
  if (renderer.timer) renderer.timer->begin_frame(renderer.device);
  // The queued studio scenes are taken in every frame drawn, so that a scene queued under a menu waits no
  // longer than one queued in play.
  std::vector<models::StudioInstance> studio_models;
  studio::take_scenes(renderer.studio, renderer.studio_figures,
                      renderer.models ? renderer.models->state.studio : studio_models);
  studio::prepare_alone(renderer);

  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("interface frame");
  record_clear(renderer, encoder, target);
  studio::studio_and_overlay(renderer, encoder);
  record_clear_interface(renderer, encoder, target);
  overlay::record_overlay(renderer, encoder, overlay_target(target));
  // An interface frame is never made into pictures with the one before.
  record_frame_generation(renderer, encoder, target, true, start);
  submit_frame(renderer, encoder, target);

  FrameStats stats;
  stats.counts = timing::take_frame_counts();
  stats.card_draws = std::exchange(renderer.card_draws, 0u);
  if (renderer.timer) stats.gpu = renderer.timer->latest();
  renderer.present(target);
  renderer.stats = std::move(stats);
}

}  // namespace ov_render
