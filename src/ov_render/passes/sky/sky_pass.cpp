/*
 * Builds the GPU objects of the sky once, then serves each frame in two stages: processor-side
 * data is written through the queue, and the passes that read it are recorded into an encoder.
 * `write_sky` comes first, because its result tells the caller whether the shadow mask has to be
 * recorded and it refreshes the uniform and life map that the draws read. Both pipelines come from
 * one shader module and share the same group 1; they differ in entry point, group 0 layout and
 * target. The passes have no vertex buffers, as the shader makes one covering triangle from the
 * vertex index.
 */
#include "ov_render/passes/sky/sky_pass.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/core/scene_pass.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/face/sky/tables.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace ov_render::sky {

// The two layouts passed in become group 0: the frame view for the sky pipeline, the caster view
// for the mask pipeline. `s.layout` is group 1 in both, so a single bind group serves both passes.
// Buffer, views and sampler are made before the group that refers to them.
SkyResources sky_resources(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                           const ov_gpu::BindGroupLayout& frame_view_layout,
                           const ov_gpu::BindGroupLayout& caster_view_layout) {
  using ov_gpu::BindingType;
  using ov_gpu::ShaderStage;
  SkyResources s;
  s.sky = device.create_buffer({"sky", sizeof(Sky), ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
  // Both textures are filled from the processor and read by the shader, and neither is a render
  // target, so these two usages are enough.
  const auto sampled = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst;
  // `kNoiseLevels` has to agree with the number of levels `noise_levels` returns, since the upload
  // loop below writes one mip for each of them. With 128 texels a side, eight levels run from 128
  // down to 1.
  s.noise = device.create_texture(
      {"cloud noise", {kNoiseSize, kNoiseSize, 1}, kNoiseLevels, 1, ov_gpu::TextureFormat::Rgba8Unorm, sampled});
  s.noise_view = s.noise.create_view({.label = "cloud noise"});
  // One level is enough here: the shader reads the life map at an explicit level of 0.
  s.lives = device.create_texture(
      {"cloud lives", {kLifeMapSize, kLifeMapSize, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm, sampled});
  s.lives_view = s.lives.create_view({.label = "cloud lives"});
  // Repeat in u and v lets the shader turn unbounded world positions into coordinates, for the
  // noise and the life map alike. Linear filtering matters to the life map too, because `life_at`
  // places its coordinate between texel centres to get a smoothed blend. The upper clamp of 32
  // lies far above the last noise level, 7, so it never cuts the chain short.
  s.sampler = device.create_sampler({.label = "cloud noise",
                                     .address_mode_u = ov_gpu::AddressMode::Repeat,
                                     .address_mode_v = ov_gpu::AddressMode::Repeat,
                                     .address_mode_w = ov_gpu::AddressMode::ClampToEdge,
                                     .mag_filter = ov_gpu::FilterMode::Linear,
                                     .min_filter = ov_gpu::FilterMode::Linear,
                                     .mipmap_filter = ov_gpu::FilterMode::Linear,
                                     .lod_min_clamp = 0.0f,
                                     .lod_max_clamp = 32.0f});

  const std::vector<std::vector<std::uint8_t>> levels = noise_levels(tables().noise);
  for (std::uint32_t level = 0; level < levels.size(); ++level) {
    // The side halves with each level: 128 at level 0, 16 at level 3, 1 at level 7.
    const std::uint32_t side = kNoiseSize >> level;
    // Rows are packed tightly at four bytes a texel, so level 5, with a side of 4, has 16 bytes a
    // row and 4 rows. `levels[level]` has to hold exactly that packing.
    timing::write_texture(queue, {s.noise, level}, std::as_bytes(std::span(levels[level])), {0, side * 4, side},
                          {side, side, 1});
  }

  // The binding numbers mirror the `set = 1` declarations in the shader text, and a change on one
  // side needs the same change on the other. The noise sampler at binding 2 also reads the life
  // map at binding 3.
  s.layout = device.create_bind_group_layout(
      {"sky",
       {{.binding = 0, .visibility = ShaderStage::Vertex | ShaderStage::Fragment, .type = BindingType::UniformBuffer},
        {.binding = 1, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture},
        {.binding = 2, .visibility = ShaderStage::Fragment, .type = BindingType::Sampler},
        {.binding = 3, .visibility = ShaderStage::Fragment, .type = BindingType::SampledTexture}}});
  // The group refers to the buffer and texture views, not to their contents, so later writes to
  // "sky" and "cloud lives" reach the shader without rebuilding it.
  s.group = device.create_bind_group({"sky",
                                      s.layout,
                                      {{.binding = 0, .buffer = s.sky},
                                       {.binding = 1, .view = s.noise_view},
                                       {.binding = 2, .sampler = s.sampler},
                                       {.binding = 3, .view = s.lives_view}}});

  const ov_gpu::ShaderModule module = device.create_shader_module("sky.wgsl", compose_shader({sky_text()}));
  // The triangle lies at depth 0, the far plane here. `GreaterEqual` therefore passes where the
  // stored depth is still 0 (0 >= 0) and fails where geometry wrote, say, 0.5 (0 >= 0.5). Depth
  // writes are off, so the pass leaves the depth picture as it found it.
  s.sky_pipeline = device.create_render_pipeline(
      {.label = "sky",
       .layout = device.create_pipeline_layout({"sky", {frame_view_layout, s.layout}}),
       .module = module,
       .entry = "fs_main",
       .depth_stencil = ov_gpu::DepthStencilState{ov_gpu::TextureFormat::Depth32Float, false,
                                                  ov_gpu::CompareFunction::GreaterEqual},
       .targets = {{ov_gpu::TextureFormat::Rgba16Float}}});
  // There is no depth state, so the triangle reaches each mask texel. The target has one channel
  // and keeps just the red that `fs_mask` writes.
  s.mask_pipeline = device.create_render_pipeline(
      {.label = "cloud shadow mask",
       .layout = device.create_pipeline_layout({"cloud shadow mask", {caster_view_layout, s.layout}}),
       .module = module,
       .entry = "fs_mask",
       .targets = {{ov_gpu::TextureFormat::R8Unorm}}});
  return s;
}

bool write_sky(SkyResources& sky, const ov_gpu::Queue& queue, const FrameInput& input) {
  // `fs_main` takes each pixel's clip position back to the world with this inverse to get its view
  // direction, so the view-projection must be invertible.
  const Sky block{ov_base::mat4_inverse(input.camera.view_proj)};
  timing::write_buffer(queue, sky.sky, 0, std::as_bytes(std::span(&block, 1)));
  const Vec4& form = input.atmosphere[kCloudFormRow];
  // The mask depends on both the cloud threshold and the shadow strength: a threshold of 0.45 with
  // strength 1 asks for it, while a threshold of 2 or a strength of 0 does not.
  const bool mask = cloud_mask_needed(form, input.light.cloud_shadow_strength);
  // The life map can be needed without the mask, when the layer is visible but casts no shadow.
  // The condition therefore takes the mask decision as one input, and the function may upload the
  // map and still return false.
  if (life_map_needed(mask, input.atmosphere[kCloudSlabRow])) {
    // The atmosphere rows mirror the run of 16-byte vectors in `View` that starts at
    // `sky_horizon`, so a byte offset becomes a row index: a field 48 bytes past `sky_horizon` is
    // row 3. Fields before `sky_horizon` have no row.
    const auto row = [&input](std::size_t offset) { return input.atmosphere[(offset - offsetof(View, sky_horizon)) / 16]; };
    // Elements 0 and 2 of the eye are its horizontal position, x and z. The map is filled in
    // place, so `sky.life` must not be null.
    life_map(row(offsetof(View, cloud_drift)), row(offsetof(View, cloud_life)), input.camera.eye[0],
             input.camera.eye[2], *sky.life);
    // With 64 texels a side this is 256 bytes a row over 64 rows, 16384 bytes, the whole map at
    // once.
    timing::write_texture(queue, {sky.lives}, std::as_bytes(std::span(*sky.life)), {0, kLifeMapSize * 4, kLifeMapSize},
                          {kLifeMapSize, kLifeMapSize, 1});
  }
  return mask;
}

// Meant for frames where `write_sky` returned true; otherwise the life map it samples may be left
// from an earlier frame. `timer` may be null, as it is when the tests record the mask.
void record_cloud_mask(const SkyResources& sky, ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer,
                       const ov_gpu::TextureView& mask, const ov_gpu::BindGroup& mask_view_group) {
  ov_gpu::RenderPass pass = encoder.begin_render_pass({.label = "cloud shadow mask",
                                                       .color_attachments = {{mask, ov_gpu::LoadOp::Clear,
                                                                              ov_gpu::StoreOp::Store, {0, 0, 0, 0}}},
                                                       .timestamp_writes = timing::scope_begin(timer, "cloud mask")});
  timing::set_pipeline(pass, sky.mask_pipeline);
  // Group 0 must follow the caster view layout the mask pipeline was built with, not the frame
  // view layout of the sky pipeline.
  timing::set_bind_group(pass, 0, mask_view_group);
  timing::set_bind_group(pass, 1, sky.group);
  // Three vertices without a buffer: indices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), one
  // triangle that covers the whole target with no diagonal seam.
  timing::draw(pass, 0, 3, 0, 1);
  pass.end();
}

// Just group 1 is set here. The pipeline also expects the frame view as group 0, which
// `begin_scene_pass` has to have bound before the draw.
void record_sky(const SceneContext& scene, const SkyResources& sky, ov_gpu::CommandEncoder& encoder,
                SkyPassStart start) {
  ov_gpu::RenderPass pass = begin_scene_pass(scene, "sky", encoder, scene.hdr_scene, {.clear = start.clear});
  timing::set_pipeline(pass, sky.sky_pipeline);
  timing::set_bind_group(pass, 1, sky.group);
  // The same covering triangle as in the mask pass; here the depth test picks the pixels that get
  // shaded.
  timing::draw(pass, 0, 3, 0, 1);
  pass.end();
}

}  // namespace ov_render::sky
