#include "ov_render/frame/details/upscale_chain.hpp"

#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/upscaler.hpp"
#include "ov_render/frame/details/world.hpp"

#include <algorithm>
#include <cstring>
#include <span>

namespace ov_render {

namespace {

using ov_gpu::BindingType;
using ov_gpu::ShaderStage;
using ov_gpu::TextureFormat;
using ov_gpu::TextureUsage;

ov_gpu::Texture make_target(const ov_gpu::Device& device, std::string label, TextureFormat format, SizePair size,
                            TextureUsage usage) {
  return device.create_texture({std::move(label), {size.first, size.second, 1}, 1, 1, format, usage});
}

// Step 9: the scaled picture while the render size differs from the display's. Above the display size it is
// box-filtered down; below it (no temporal upscaler runs yet) the same "upscale" pass stretches it over the
// output, which would otherwise show the render-size picture in one corner of an uncleared frame.
void size_scaled_picture(Renderer& r, SizePair render, SizePair display) {
  ChainState& c = r.chain;
  if (render == display) {
    c.scaled.reset();
    return;
  }
  if (c.scaled && c.scaled->render == render && c.scaled->display == display) return;
  const TextureFormat format = r.srgb_format();
  const TextureFormat linear = ov_gpu::linear_form(format);
  ScaledPicture s;
  s.texture = r.device.create_texture({"scaled picture",
                                       {render.first, render.second, 1},
                                       1,
                                       1,
                                       format,
                                       TextureUsage::TextureBinding | TextureUsage::RenderAttachment,
                                       linear});
  s.view = s.texture.create_view();
  s.linear_view = s.texture.create_view({.label = "scaled picture", .format = linear});
  s.group = r.device.create_bind_group({"upscale",
                                        c.upscale_layout,
                                        {{.binding = 0, .buffer = c.upscale_uniform},
                                         {.binding = 1, .view = s.linear_view},
                                         {.binding = 2, .sampler = c.upscale_sampler}}});
  timing::write_buffer(r.queue, c.upscale_uniform, 0, up_bytes(render, display));
  s.render = render;
  s.display = display;
  c.scaled = std::move(s);
}

}  // namespace

ChainState make_chain_state(const ov_gpu::Device& device, const ov_gpu::Queue& queue) {
  ChainState c;
  c.post_layouts = post::make_layouts(device);
  c.post_samplers = post::make_samplers(device);
  c.post_uniforms = post::make_uniforms(device);
  post::load_lookup(c.smaa_area, device, queue, "smaa area", post::area_png());
  post::load_lookup(c.smaa_search, device, queue, "smaa search", post::search_png());
  c.ao_layouts = ao::make_layouts(device);
  c.ao_uniform = ao::make_uniform(device);
  c.velocity_depth_layout = device.create_bind_group_layout(
      {"velocity depth",
       {{.binding = 0, .visibility = ShaderStage::Vertex | ShaderStage::Fragment,
         .type = BindingType::SampledTexture, .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat}}});
  constexpr ShaderStage kDraw = ShaderStage::Vertex | ShaderStage::Fragment;
  c.upscale_layout = device.create_bind_group_layout(
      {"upscale",
       {{.binding = 0, .visibility = kDraw, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = kDraw, .type = BindingType::SampledTexture},
        {.binding = 2, .visibility = kDraw, .type = BindingType::Sampler}}});
  c.upscale_uniform =
      device.create_buffer({"upscale", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::SamplerDescriptor linear{.label = "upscale"};
  linear.mag_filter = ov_gpu::FilterMode::Linear;
  linear.min_filter = ov_gpu::FilterMode::Linear;
  c.upscale_sampler = device.create_sampler(linear);
  return c;
}

std::array<std::byte, 16> up_bytes(SizePair render, SizePair display) {
  const std::array<float, 4> v = {static_cast<float>(render.first), static_cast<float>(render.second),
                                  static_cast<float>(display.first), static_cast<float>(display.second)};
  std::array<std::byte, 16> bytes{};
  std::memcpy(bytes.data(), v.data(), bytes.size());
  return bytes;
}

void set_ao_picture(Renderer& renderer, const ov_gpu::TextureView& picture) {
  renderer.views.ao_view = picture;
  frame_view(renderer);
}

void upscale_chain(Renderer& r) {
  ChainState& c = r.chain;
  // 1. The render size.
  const SizePair display = r.display_size();
  const SizePair render = render_size_for(display, r.render_scale);
  r.render_size = render;
  // 2. The scene depth (copied from by the tests and tools that read it back).
  r.depth = make_target(r.device, "depth", TextureFormat::Depth32Float, render,
                        TextureUsage::CopySrc | TextureUsage::TextureBinding | TextureUsage::RenderAttachment);
  r.depth_view = r.depth.create_view();
  // 3. The post haze group over the new depth.
  c.post_haze = r.device.create_bind_group({"post haze",
                                            c.post_layouts.haze,
                                            {{.binding = 0, .buffer = c.post_uniforms.haze},
                                             {.binding = 1, .view = r.depth_view}}});
  // 4. The particle targets.
  particles::resize_targets(c.particles, r.device, r.depth_view, render);
  // 5. The post chain, only for a new size.
  if (!c.post || c.post->width != render.first || c.post->height != render.second) {
    const post::TargetInputs inputs{c.post_layouts.post, c.post_uniforms.post,   c.post_samplers,
                                    c.smaa_area.view,    c.smaa_search.view,      c.post_layouts.bloom,
                                    std::span<const ov_gpu::Buffer>(c.post_uniforms.bloom)};
    post::new_targets(c.post, r.device, inputs, render.first, render.second);
    ++c.post_builds;
  }
  r.hdr_scene = c.post->hdr_scene.texture;
  r.hdr_scene_view = c.post->hdr_scene.view;
  // 6. The velocity target and its depth group.
  r.velocity = make_target(r.device, "velocity", TextureFormat::Rgba16Float, render,
                           TextureUsage::CopySrc | TextureUsage::TextureBinding | TextureUsage::RenderAttachment);
  r.velocity_view = r.velocity.create_view();
  c.velocity_depth = r.device.create_bind_group(
      {"velocity depth", c.velocity_depth_layout, {{.binding = 0, .view = r.depth_view}}});
  if (r.framegen.running) {
    framegen::set_inputs(*r.framegen.running, {.depth = r.depth_view,
                                               .velocity = r.velocity_view,
                                               .display = {std::max(display.first, 1u), std::max(display.second, 1u)},
                                               .render = {render.first, render.second},
                                               .depth_target = r.depth,
                                               .velocity_target = r.velocity});
  }
  // 7. The depth pyramid of the occlusion culling follows the depth view where the culling keeps it.
  // 8. Ambient occlusion, and its picture into the frame view.
  ao::new_targets(c.ao, r.device, r.queue, c.ao_fill, c.ao_layouts, c.ao_uniform, r.depth_view, render.first, render.second,
                  r.quality.ao_scale);
  if (c.ao) set_ao_picture(r, c.ao->ao_view);
  // 9. The scaled picture of supersampling.
  size_scaled_picture(r, render, display);
  // 10. The upscaler for the new sizes; the own temporal upscaler takes the stretch's place below the display
  // size.
  upscaler::vendor_upscale(r, false);
  if (c.temporal_set && render.first <= display.first && render.second <= display.second) c.scaled.reset();
  // 11. The world passes' targets (nothing before the world is ready).
  resize_world_targets(r);
}

}  // namespace ov_render
