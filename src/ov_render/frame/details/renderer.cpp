/*
 * Builds the renderer and keeps its resources in step with window size and quality. Both
 * constructors take an instance, open an adapter and device on it, attach an output, create the
 * resource groups and finally let the vendor add its upscalers; each stage uses handles stored by
 * the one before. Later changes arrive through resize and apply_quality, which remake only the
 * resources that depend on what changed. A failure while opening the GPU or the window's surface
 * comes back as a text, and the partly built renderer is destroyed with its unique_ptr.
 */
#include "ov_render/frame/details/renderer.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_render/core/graphics_values.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/frame/details/post_chain.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/passes/post/velocity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

namespace ov_render {

namespace {

// 0: not chosen yet; else the family's index plus 1.
std::atomic<std::uint8_t> g_texture_compression{0};

std::string_view power_name(ov_gpu::PowerPreference preference) {
  switch (preference) {
    case ov_gpu::PowerPreference::None:
      return "None";
    case ov_gpu::PowerPreference::LowPower:
      return "LowPower";
    case ov_gpu::PowerPreference::HighPerformance:
      return "HighPerformance";
  }
  ov_base::fatal("power_name: unknown power preference {}", static_cast<int>(preference));
}

// Plain maps to None, so device_request can combine the result with other features without asking
// for any compression. A value outside the enum is fatal.
ov_gpu::Features compression_feature(TextureCompression compression) {
  switch (compression) {
    case TextureCompression::Bc:
      return ov_gpu::Features::TextureCompressionBc;
    case TextureCompression::Astc:
      return ov_gpu::Features::TextureCompressionAstc;
    case TextureCompression::Etc2:
      return ov_gpu::Features::TextureCompressionEtc2;
    case TextureCompression::Plain:
      return ov_gpu::Features::None;
  }
  ov_base::fatal("compression_feature: unknown family {}", static_cast<int>(compression));
}

std::string adapter_description(const ov_gpu::AdapterInfo& info) {
  return fmt::format("{} ({}, driver {})", info.name, info.backend, info.driver);
}

// The resource groups, after the device and the output: render targets, layouts, views and shadows.
void make_resources(Renderer& renderer) {
  renderer.health = std::make_shared<DeviceHealth>();
  // The handlers are installed before the resources below are created, so they are already in
  // place while those are made.
  renderer.health_handlers = install_health_handlers(renderer.device, renderer.health);
  renderer.chain = make_chain_state(renderer.device, renderer.queue);
  renderer.frame_view_layout = frame_view_layout(renderer.device);
  renderer.shadow_caster_view_layout = ov_render::shadow_caster_view_layout(renderer.device);
  renderer.quality = clamp_quality(RenderQuality{});
  // The clamped quality must be stored before this point, because the dynamic scale, the shadow
  // values and the cascade settings are all taken from it. The cascade settings in turn feed
  // land_second_reach.
  renderer.dynamic = new_dynamic_scale(renderer.quality.render_scale, renderer.quality.dynamic_floor);
  renderer.view_state.shadow_size = renderer.quality.shadow_size;
  renderer.view_state.shadow_taps = renderer.quality.shadow_taps;
  renderer.cascade_settings = shadow::cascade_settings(renderer.quality.shadow_reach);
  renderer.view_state.land_second_reach =
      shadow::land_second_reach(renderer.quality.view_rings, renderer.cascade_settings);
  renderer.views = view_resources(renderer.device, renderer.queue, renderer.shadow_caster_view_layout);
  renderer.trails = trails_pass(renderer.device);
  // The trails pass owns this view. It is handed to the views before upscale_chain builds the
  // frame view, and the shadow maps are made before that call too.
  renderer.views.trail_view = renderer.trails.view;
  renderer.shadows = shadow::shadow_resources(renderer.device, renderer.quality.shadow_size);
  renderer.sky = sky::sky_resources(renderer.device, renderer.queue, renderer.frame_view_layout,
                                    renderer.shadow_caster_view_layout);
  upscale_chain(renderer);  // the render-size targets, then the frame view over the ambient occlusion
  renderer.timer = timing::GpuTimer::create(renderer.device, renderer.queue);
  // The ambient occlusion's, the post chain's and the camera velocity's pipelines are compiled here, so the
  // first frame that reaches them does not stall on their shaders.
  renderer.gtao = gtao::make_pipelines(renderer.device, renderer.chain.ao_layouts);
  // Called for its side effect of filling the renderer's pipelines; the returned reference is not
  // needed. It reads the output's sRGB format and the chain's layouts, so both must be set by now.
  post::chain_passes(renderer);
  renderer.velocity_pipeline = post::velocity_pipeline(renderer.device, renderer.frame_view_layout,
                                                       renderer.chain.velocity_depth_layout);
  renderer.stones = world::make_stone_maps(renderer.device, renderer.queue, ground_detail(renderer));
  // The building kit from the start, an empty one until the walls presenter hands the loaded kit over.
  renderer.kit = building_kit(renderer.device, renderer.queue, ground_detail(renderer));
}

}  // namespace

std::string_view compression_name(TextureCompression compression) {
  switch (compression) {
    case TextureCompression::Bc:
      return "Bc";
    case TextureCompression::Astc:
      return "Astc";
    case TextureCompression::Etc2:
      return "Etc2";
    case TextureCompression::Plain:
      return "Plain";
  }
  ov_base::fatal("compression_name: unknown family {}", static_cast<int>(compression));
}

// The first supported family in the order Bc, Astc, Etc2 wins: an adapter with both Bc and Astc
// gets Bc, and one with none of the three gets Plain.
TextureCompression choose_texture_compression(ov_gpu::Features adapter_features) {
  for (TextureCompression family : {TextureCompression::Bc, TextureCompression::Astc, TextureCompression::Etc2}) {
    if (ov_gpu::has(adapter_features, compression_feature(family))) return family;
  }
  return TextureCompression::Plain;
}

// Gives 0 until an adapter has been chosen. The value is shared by the whole process, so opening
// another renderer overwrites it.
std::uint8_t texture_compression_byte() { return g_texture_compression.load(); }

ov_gpu::DeviceDescriptor device_request(const ov_gpu::Adapter& adapter, TextureCompression compression) {
  constexpr ov_gpu::Features kTimestamps = ov_gpu::Features::TimestampQuery |
                                           ov_gpu::Features::TimestampQueryInsideEncoders |
                                           ov_gpu::Features::TimestampQueryInsidePasses;
  // Limits start from the defaults and only the texture dimensions are raised to what the adapter
  // allows. Timestamp features are masked with the adapter's own, since a device request fails
  // when it names a feature the adapter lacks. The compression family needs no mask when it was
  // chosen from the same adapter.
  ov_gpu::Limits limits = ov_gpu::Limits::defaults();
  limits.max_texture_dimension_1d = adapter.limits().max_texture_dimension_1d;
  limits.max_texture_dimension_2d = adapter.limits().max_texture_dimension_2d;
  limits.max_texture_dimension_3d = adapter.limits().max_texture_dimension_3d;
  return {"ov device", compression_feature(compression) | (adapter.features() & kTimestamps), limits};
}

// Each side is scaled, rounded to the nearest integer and kept at 1 or more, so a minimised window
// of 0 by 0 still gives a valid texture size. 1920 by 1080 at 0.67 comes to 1286.4 by 723.6 and
// gives 1286 by 724. A scale of exactly 1 skips the arithmetic and returns the display size, with
// the same minimum.
std::pair<std::uint32_t, std::uint32_t> render_size_for(std::pair<std::uint32_t, std::uint32_t> display, float scale) {
  if (scale == 1.0f) return {std::max(display.first, 1u), std::max(display.second, 1u)};
  const auto side = [scale](std::uint32_t d) {
    return std::max(ov_base::saturating_cast<std::uint32_t>(std::round(static_cast<double>(d) * scale)), 1u);
  };
  return {side(display.first), side(display.second)};
}

// The dynamic scale applies to the display size, not to render_size, and each side is capped by
// render_size so the scene fits the targets. With a display of 1920 by 1080 and a render_size of
// 1280 by 720, a dynamic scale of 0.5 gives 960 by 540, while 0.8 would give 1536 by 864 and is
// capped to 1280 by 720.
std::pair<std::uint32_t, std::uint32_t> Renderer::scene_size() const {
  const std::pair<std::uint32_t, std::uint32_t> dynamic = render_size_for(display_size(), dynamic_scale);
  return {std::min(render_size.first, dynamic.first), std::min(render_size.second, dynamic.second)};
}

void Renderer::resize(std::uint32_t width, std::uint32_t height) {
  // The targets are remade only when the output's resize returns true; otherwise the present ones
  // stay in use.
  if (!ov_render::resize(output, device, width, height)) return;
  upscale_chain(*this);
}

// Adds two counters, so a rise in either one changes the result: 7 model changes and terrain
// version 3 give 10, and one more model change gives 11. Terrain counts as 0 until the world is
// ready, because its passes are not read before then.
std::uint64_t caster_generation(const Renderer& renderer) {
  const std::uint64_t terrain = renderer.world.ready() ? renderer.world.passes().terrain.version : 0;
  return renderer.model_instance_changes + terrain;
}

void apply_quality(Renderer& renderer, const RenderQuality& wanted) {
  const RenderQuality quality = clamp_quality(wanted);
  // Copied by value, because renderer.quality is replaced further down while the old settings are
  // still needed for the last comparison.
  const RenderQuality previous = renderer.quality;
  if (quality.shadow_size != previous.shadow_size) {
    renderer.shadows.maps = shadow::sun_shadow_maps(renderer.device, quality.shadow_size);
    // The frame view binds the shadow maps, so it has to be remade after they are replaced. The
    // new maps hold no drawn cascades yet, which is why the cache is dropped as well.
    frame_view(renderer);
    renderer.cascade_cache.invalidate();
  }
  renderer.view_state.shadow_size = quality.shadow_size;
  renderer.view_state.shadow_taps = quality.shadow_taps;
  renderer.cascade_settings = shadow::cascade_settings(quality.shadow_reach);
  renderer.view_state.land_second_reach = shadow::land_second_reach(quality.view_rings, renderer.cascade_settings);
  if (quality.shadow_reach != previous.shadow_reach || quality.shadow_far != previous.shadow_far) {
    renderer.cascade_cache.invalidate();  // the layers were drawn for other boxes
  }
  // A new wake window forgets the old one; the simulation is made again for it with the next ground.
  wakes::set_window(renderer.wake, wakes::window_for_knob(quality.wake_window));
  // Stored before apply_world_quality, which receives only the renderer and no separate quality.
  renderer.quality = quality;
  apply_world_quality(renderer);
  // The render scale is compared with renderer.render_scale, which is kept apart from the quality,
  // while the ambient occlusion scale is compared with the previous quality. Either difference
  // remakes the targets.
  if (quality.render_scale != renderer.render_scale || quality.ao_scale != previous.ao_scale) {
    renderer.render_scale = quality.render_scale;
    upscale_chain(renderer);
  }
}

void Renderer::set_present_mode(ov_gpu::PresentMode mode) {
  // Changing the stored configuration alone does nothing to the surface; apply_surface_config puts
  // it into effect.
  output.configuration.present_mode = mode;
  apply_surface_config(output, device);
}

void clear_frame(Renderer& renderer) {
  // A frame-generation worker owns the surface while it runs or retires: its last picture stays.
  if (renderer.output.presenting_link || renderer.output.retiring) return;
  clear_frame(renderer.output, renderer.device, renderer.queue, *renderer.health, renderer.latency_hook,
              std::chrono::steady_clock::now());
}

namespace {

// Adapter (by the attempt's power preference) and device on the instance, with their log lines.
std::expected<void, std::string> open_gpu(Renderer& renderer, const device::DeviceInstance& made,
                                          std::uint64_t attempt, const Construction& construction) {
  constexpr std::string_view kTarget = "ov_render";
  // Attempt 0 asks for the high performance adapter and every other attempt for the low power one,
  // so a caller that retries with a higher number can land on a different GPU.
  const ov_gpu::PowerPreference power =
      attempt == 0 ? ov_gpu::PowerPreference::HighPerformance : ov_gpu::PowerPreference::LowPower;
  std::optional<ov_gpu::Adapter> adapter = renderer.instance.request_adapter({power});
  if (!adapter) return std::unexpected(std::string("no GPU adapter (WebGPU unavailable?): no adapter listed"));
  renderer.adapter = *adapter;
  renderer.adapter_info = adapter_info_of(adapter->info());
  // Set after adapter_info_of, whose result replaces the whole struct and would otherwise
  // overwrite the power preference.
  renderer.adapter_info.power = power_preference_of(power);
  const std::string description = adapter_description(adapter->info());
  ov_base::log(ov_base::LogLevel::Info, kTarget, "adapter ({}): {}", power_name(power), description);
  if (adapter->info().device_type == ov_gpu::DeviceType::Cpu) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "software GPU ({}): frame times are not the GPU's", description);
  }

  renderer.compression = choose_texture_compression(adapter->features());
  // The added 1 keeps 0 free to mean that nothing has been chosen. This is stored before the
  // device is requested, so it stays set even if that request fails.
  g_texture_compression.store(static_cast<std::uint8_t>(static_cast<std::uint8_t>(renderer.compression) + 1));
  ov_base::log(ov_base::LogLevel::Info, kTarget, "textures: {}", compression_name(renderer.compression));

  // On the Vulkan road the latency hooks may hook the device's creation: their guard is held around it.
  const bool guarded = made.vulkan.has_value() && construction.vendor != nullptr;
  if (guarded) construction.vendor->guard_enter();
  ov_gpu::DeviceDescriptor request = device_request(*adapter, renderer.compression);
  if (guarded) request.on_create = device::device_steps(construction.vendor->vulkan_hooks(), *construction.vendor);
  auto device = adapter->request_device(request);
  // The guard is left before the error check, so a failed request does not return with it still
  // held.
  if (guarded) construction.vendor->guard_leave();
  if (!device) return std::unexpected(fmt::format("device: {}", device.error()));
  renderer.device = *device;
  renderer.queue = device->queue();
  // Built from the stored device and queue, so it must follow both assignments.
  renderer.uploads = {renderer.device, renderer.queue};
  return {};
}

// The vendor upscalers the add-ons offer on this device, once its resources exist, and their frame generation.
void settle_vendor(Renderer& renderer, const Construction& construction) {
  if (construction.vendor == nullptr) return;
  renderer.chain.vendor_upscalers =
      construction.vendor->settle_upscalers(renderer.adapter, renderer.device, renderer.queue);
  renderer.framegen_vendor = construction.vendor->frame_generation();
}

}  // namespace

// The surface is made from the instance and the window's handles before an adapter is chosen, and
// window_output then needs the surface, adapter and device together. Errors from the handles or
// the surface start with "surface:", those from the device request with "device:".
std::expected<std::unique_ptr<Renderer>, std::string> renderer_new(const RendererWindow& window, std::uint32_t width,
                                                                   std::uint32_t height, std::uint64_t attempt,
                                                                   const Construction& construction) {
  auto renderer = std::make_unique<Renderer>();
  const device::DeviceInstance made = construction.instance();
  renderer->instance = made.instance;

  auto handles = window.native_handles();
  if (!handles) return std::unexpected(fmt::format("surface: {}", handles.error()));
  if (!construction.surface) return std::unexpected(std::string("surface: no surface code"));
  auto surface = construction.surface(renderer->instance, *handles);
  if (!surface) return std::unexpected(fmt::format("surface: {}", surface.error()));

  if (auto opened = open_gpu(*renderer, made, attempt, construction); !opened) {
    return std::unexpected(std::move(opened.error()));
  }
  auto output = window_output(std::move(*surface), renderer->adapter, renderer->device, width, height);
  if (!output) return std::unexpected(std::move(output.error()));
  renderer->output = std::move(*output);
  make_resources(*renderer);
  // Must follow make_resources, which assigns renderer.chain as a whole and would discard
  // upscalers stored there earlier.
  settle_vendor(*renderer, construction);
  return renderer;
}

// Follows the windowed path without handles or a surface. It passes attempt 0, so it asks for the
// high performance adapter, and its output is created directly on the device with the given size.
std::expected<std::unique_ptr<Renderer>, std::string> renderer_new_offscreen(std::uint32_t width, std::uint32_t height,
                                                                             const Construction& construction) {
  auto renderer = std::make_unique<Renderer>();
  const device::DeviceInstance made = construction.instance();
  renderer->instance = made.instance;
  if (auto opened = open_gpu(*renderer, made, 0, construction); !opened) {
    return std::unexpected(std::move(opened.error()));
  }
  renderer->output = offscreen_output(renderer->device, width, height);
  make_resources(*renderer);
  settle_vendor(*renderer, construction);
  return renderer;
}

}  // namespace ov_render
