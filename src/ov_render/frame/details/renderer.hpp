// This file defines the `Renderer` record and its construction, `renderer_new`: every decision that
// depends on the GPU (instance, adapter, texture compression family, device features and limits, surface
// format) taken once, then the resources whose size does not depend on the world. The frame functions that
// use the record are in `frame.hpp`.
//
// The output (window surface, configuration, acquire, present, resize) is the output group of `output.hpp`;
// the window's surface is made by the `SurfaceMaker` construction is handed, `window_surface` unless a test
// or a bench puts pictures of its own in its place.
//
// The record is the renderer's own: code outside it holds a renderer by name (`ov_render/face/renderer/fwd.hpp`),
// owns one through the face's handle (`ov_render/face/renderer.hpp`) and reaches it through the face's calls and
// each area's hand-over (`ov_render/face/<area>.hpp`).
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_gpu/instance.hpp"
#include "ov_render/core/device.hpp"
#include "ov_render/core/health.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/core/shadow_plan.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/core/uploads.hpp"
#include "ov_render/core/vendor_services.hpp"
#include "ov_render/core/view.hpp"
#include "ov_render/core/window.hpp"
#include "ov_render/face/ground/hand_over.hpp"
#include "ov_render/face/models/hand_over.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_render/face/renderer/quality.hpp"
#include "ov_render/face/renderer/texture_compression.hpp"
#include "ov_render/face/settings.hpp"
#include "ov_render/frame/details/dynamic.hpp"
#include "ov_render/frame/details/frame_particles.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/upscale_chain.hpp"
#include "ov_render/frame/details/world/record.hpp"
#include "ov_render/frame/details/world/stone_maps.hpp"
#include "ov_render/frame/gpu_face.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/ground/building_kit_textures.hpp"
#include "ov_render/passes/ground/horizon.hpp"
#include "ov_render/passes/models/draws.hpp"
#include "ov_render/passes/overlay/pass.hpp"
#include "ov_render/passes/post/framegen/state.hpp"
#include "ov_render/passes/post/passes.hpp"
#include "ov_render/passes/shadow/gtao.hpp"
#include "ov_render/passes/shadow/hiz.hpp"
#include "ov_render/passes/shadow/shadow.hpp"
#include "ov_render/passes/sky/sky_pass.hpp"
#include "ov_render/passes/studio/studio.hpp"
#include "ov_render/passes/studio/studio_and_overlay.hpp"
#include "ov_render/passes/water/mirror.hpp"
#include "ov_render/passes/water/wakes.hpp"
#include "ov_render/passes/weather/trails.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_render {

// The device request of a renderer: the family's one compression feature and the timestamp features the
// adapter has, nothing else; WebGPU's default limits with the adapter's own texture dimensions.
ov_gpu::DeviceDescriptor device_request(const ov_gpu::Adapter& adapter, TextureCompression compression);

// The renderer's one record. Dropping it releases its GPU objects, then the device.
struct Renderer {
  // GPU core.
  ov_gpu::Instance instance;
  ov_gpu::Adapter adapter;
  AdapterInfo adapter_info;  // what the adapter says of itself, in the values the application keeps
  ov_gpu::Device device;
  ov_gpu::Queue queue;
  Uploads uploads;  // the device and queue again, as the hand-overs name them
  TextureCompression compression = TextureCompression::Plain;

  // Output: the window surface with its configuration, or the offscreen texture.
  Output output;
  float render_scale = 1.0f;   // the quality's render scale
  float dynamic_scale = 1.0f;  // the dynamic resolution's applied scale (`dynamic.hpp`)
  DynamicScale dynamic;
  std::pair<std::uint32_t, std::uint32_t> render_size{1, 1};

  // Quality: the knobs in use, clamped (`apply_quality`).
  RenderQuality quality;

  // Device health, shared with the GPU layer's callbacks; the hold on the lost handler goes before the
  // device handle, so the renderer's own end of its device is no loss.
  std::shared_ptr<DeviceHealth> health;
  HealthHandlers health_handlers;

  // Resource groups.
  ov_gpu::Texture depth;  // "depth": 32-bit float, at the render size
  ov_gpu::TextureView depth_view;
  // The scene is drawn into the post chain's "hdr scene" (these handles are the chain's own) and its motion
  // into "velocity" (Rgba16Float), both at the render size like "depth" and remade by `upscale_chain`.
  ov_gpu::Texture hdr_scene;
  ov_gpu::TextureView hdr_scene_view;
  ov_gpu::Texture velocity;
  ov_gpu::TextureView velocity_view;
  // What the upscale chain makes and makes it from: post chain, ambient occlusion, particle targets, the
  // scaled picture (`upscale_chain.hpp`).
  ChainState chain;
  ov_gpu::BindGroupLayout frame_view_layout;
  ov_gpu::BindGroupLayout shadow_caster_view_layout;
  // Views and shadows: the views record carried between frames, the group-0 buffers and placeholders, the
  // shadow resources, the cascade settings (from the shadow reach) and the cascades' cache.
  view::ViewsRecord view_state;
  ViewResources views;
  // The snow trails: the picture bound as the view's `trail_tex` and the frame's copy of the trails
  // presenter's window (`prepare_trails`), which the frame draws.
  TrailsPass trails;
  TrailWindow trail_window;
  // The wake simulation: the record the application fills each frame and its GPU side, made on the first
  // ground handed over; its textures replace the view's stand-ins at bindings 6 and 7.
  wakes::WakeState wake;
  std::optional<wakes::WakeGpu> wake_gpu;
  shadow::ShadowResources shadows;
  // The sky: its uniform, noise and life textures, group and the sky and cloud-shadow mask pipelines.
  sky::SkyResources sky;
  shadow::CascadeSettings cascade_settings = shadow::cascade_settings(1.0f);
  shadow::CascadeCache cascade_cache;
  // Raised by the models presenter for each changed instance group; part of the casters' generation.
  std::uint64_t model_instance_changes = 0;
  // What each cascade pass draws, one caster a drawing pass, in the order they joined.
  std::vector<shadow::ShadowCaster> shadow_casters;
  std::optional<timing::GpuTimer> timer;  // none on a device without timestamps
  // The stone maps' layout, sampler and current group, handed to the world passes (`share_stone_maps`).
  world::StoneMaps stones;
  // The building kit, the renderer's own from its construction (an empty kit until the walls presenter's):
  // its group is group 2 of the walls, glass and kit-model draws. A new kit comes in the walls presenter's
  // record, which the kit's prepare step (`prepare_kit`) reads on every frame's path.
  BuildingKit kit;
  // The world passes: their state, the slot while a build runs, the installed passes and their targets.
  world::WorldRecord world;
  // Models, their GPU culling and figures (`frame_models.hpp`): the model record and the hi-Z record are made
  // on first use (`renderer_models`), so a renderer that never draws a model never builds their pipelines;
  // the studio queue and the figure lists it appends to; the frame's cull decision.
  std::optional<models::Models> models;
  // The emptied record of the moving groups' last step, kept for its storage: the next `moving_hand_over` lends
  // it to the presenter and `prepare_moving` takes it back.
  models::HandOver moving_spare;
  std::optional<hiz::HiZ> hiz;
  figures::Figures figures;
  studio::Studio studio;
  studio::FigureLists studio_figures;
  // The portraits waiting for the studio passes, oldest first, and the passes' objects, made on the first
  // portrait (`studio_and_overlay.hpp`).
  std::deque<studio::StudioRecord> studio_records;
  std::optional<studio::StudioPasses> studio_passes;
  std::size_t studio_planned = 0;  // records whose figures this frame's preparation laid out
  hiz::CullDecision cull;
  const void* hiz_depth = nullptr;  // the depth texture the pyramid was built over
  // The post chain's pipelines (`passes/post/passes.hpp`), made with the renderer for the output's sRGB format
  // and again should that format change (`post_chain.hpp`).
  std::optional<post::Passes> post_passes;
  // "velocity camera", made with the renderer (`passes/post/velocity.hpp`).
  std::optional<ov_gpu::RenderPipeline> velocity_pipeline;
  // The ambient occlusion's compute pipelines, made with the renderer (`gtao.hpp`).
  std::optional<gtao::Pipelines> gtao;
  // The interface: the quads queued for this frame (emptied at its end) and the overlay's GPU state, made
  // when quads are first queued for the linear form of the output format (`passes/overlay/pass.hpp`; the
  // frame's part is `frame_overlay.hpp`).
  overlay::QuadList overlay_quads;
  // An emptied quad list kept for its storage: the next `overlay_hand_over` lends it to the presenters.
  overlay::QuadList overlay_spare;
  // The presenters' pictures and layer pieces waiting to be written, taken in by `prepare_overlay`.
  overlay::PictureUploads overlay_uploads;
  std::optional<overlay::OverlayState> overlay;
  ov_gpu::TextureFormat overlay_format = ov_gpu::TextureFormat::Undefined;
  // The occlusion field around the eye the main view's culling reads (`horizon::update` once a frame).
  horizon::Horizon horizon;
  // The water mirror: this frame's plan, whether it was drawn, the "mirror view" and its group (`mirror_pass.hpp`).
  mirror::MirrorState mirror;
  // The GPU particles, made on the first burst, and the frame sync's bursts and clocks (`frame_particles.hpp`).
  FrameParticles particle_frame;

  // The low-latency hook while a low-latency mode runs; borrowed from the vendor add-ons.
  LatencyHook* latency_hook = nullptr;

  // Frame state.
  std::uint32_t frame_counter = 0;  // world frames
  std::uint64_t frame_number = 0;   // world and interface frames
  float lod_bias = 0.0f;            // texture level-of-detail bias of upscaled frames (log2)
  double app_ms = 0.0;              // the application's own time for the frame, added to the CPU time
  FrameStats stats;
  std::uint32_t card_draws = 0;  // the impostor card draws recorded since the last frame's statistics
  std::vector<timing::TimingSpan> spare_spans;  // the span list the next frame records into, reused
  std::optional<std::chrono::steady_clock::time_point> last_frame_end;

  // The vendor's frame generation a DLSS mode asks, as the vendor add-ons settled it with the device; borrowed
  // for the process.
  vendor::VendorFrameGeneration* framegen_vendor = &vendor::stand_in_frame_generation();
  // Frame generation: the running mode, one whose worker is finishing, the pending request. Last, so that a
  // running worker is stopped and waited for before anything it uses goes.
  framegen::Modes framegen;

  // The display size: the surface configuration's.
  std::pair<std::uint32_t, std::uint32_t> display_size() const { return ov_render::display_size(output); }
  // Where the scene is drawn: per side the smaller of the render size and the display size times the
  // dynamic scale (rounded, at least 1).
  std::pair<std::uint32_t, std::uint32_t> scene_size() const;
  // Whether the adapter is a CPU rasteriser (a software GPU), where the heavy passes run lean or stay off.
  bool software() const { return adapter.impl() != nullptr && adapter.info().device_type == ov_gpu::DeviceType::Cpu; }
  // The frames' sRGB and linear view formats.
  ov_gpu::TextureFormat srgb_format() const { return output.srgb_view_format; }
  ov_gpu::TextureFormat linear_format() const { return output.linear_view_format; }
  // True once the device is lost, or when no frame finished after 60 submissions over 8 seconds.
  bool frames_stalled(std::chrono::steady_clock::time_point now) const { return needs_rebuild(*health, now); }
  bool frames_stalled() const { return frames_stalled(std::chrono::steady_clock::now()); }
  // The picture this frame draws into; `Kind::None` skips the frame.
  FrameTarget acquire() { return ov_render::acquire(output, device); }
  // Presents a surface frame between the latency markers; other frames are not presented.
  void present(FrameTarget& frame) { ov_render::present(output, frame, latency_hook); }
  // Takes the window's new size; a zero side changes nothing. The depth target follows the render size.
  void resize(std::uint32_t width, std::uint32_t height);
  // Keeps the mode in the configuration and applies it.
  void set_present_mode(ov_gpu::PresentMode mode);
  // Installs the built world passes (`world.hpp`): the state becomes ready, the stone maps, the world quality
  // and the world targets follow, the per-world counters start again, and "world ready" is logged.
  void world_ready(std::unique_ptr<world::WorldPasses> passes);
};

// Builds a renderer for the window, blocking until done. `attempt` 0 asks for a high-performance adapter,
// any later one for a low-power adapter. Failure is one text: "surface: {}", "no GPU adapter (WebGPU
// unavailable?): {}", "device: {}" or "surface not supported by adapter".
std::expected<std::unique_ptr<Renderer>, std::string> renderer_new(const RendererWindow& window, std::uint32_t width,
                                                                   std::uint32_t height, std::uint64_t attempt,
                                                                   const Construction& construction);

// The casters' generation: the sum of their change counters (placed models so far; terrain, cliffs and walls
// join with their passes).
std::uint64_t caster_generation(const Renderer& renderer);

// A renderer without a window, drawing into its "offscreen" texture of width × height (each at least 1): for
// tests and tools. Failure is "no GPU adapter (WebGPU unavailable?): {}" or "device: {}".
std::expected<std::unique_ptr<Renderer>, std::string> renderer_new_offscreen(std::uint32_t width, std::uint32_t height,
                                                                             const Construction& construction = {});

// The render size: the display size times the render scale, each side rounded and at least 1; the display
// size itself (at least 1) when the scale is exactly 1.
std::pair<std::uint32_t, std::uint32_t> render_size_for(std::pair<std::uint32_t, std::uint32_t> display, float scale);

}  // namespace ov_render
