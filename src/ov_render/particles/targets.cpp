/*
 * Makes the textures the particles are blended through and the bind group that reads them back.
 * The layout and the group have to agree on bindings 0 to 2, so `resize_targets` expects a layout
 * of the shape `blend_layout` returns.
 */
#include "ov_render/particles/targets.hpp"

#include <algorithm>
#include <string>

namespace ov_render::particles {

namespace {

// A texture side of zero is invalid, so each side is raised to at least 1: 0 × 720 becomes 1 ×
// 720.
ov_gpu::Texture make_target(const ov_gpu::Device& device, std::string label, ov_gpu::TextureFormat format,
                            std::pair<std::uint32_t, std::uint32_t> size) {
  return device.create_texture({std::move(label),
                                {std::max(size.first, 1u), std::max(size.second, 1u), 1},
                                1,
                                1,
                                format,
                                ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::RenderAttachment});
}

}  // namespace

ov_gpu::BindGroupLayout blend_layout(const ov_gpu::Device& device) {
  std::vector<ov_gpu::BindGroupLayoutEntry> entries;
  for (std::uint32_t b = 0; b < 3; ++b) {
    // The layout promises unfiltered reads and offers no sampler, so the shader has to load exact
    // texels.
    entries.push_back({.binding = b, .visibility = ov_gpu::ShaderStage::Fragment,
                       .type = ov_gpu::BindingType::SampledTexture,
                       .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat});
  }
  return device.create_bind_group_layout({"particles blend", std::move(entries)});
}

void resize_targets(ParticleTargets& t, const ov_gpu::Device& device, const ov_gpu::BindGroupLayout& layout,
                    const ov_gpu::TextureView& /*depth_view*/, std::pair<std::uint32_t, std::uint32_t> render_size) {
  // Keeps the raised size, so `size` agrees with the textures even for a zero request.
  t.size = {std::max(render_size.first, 1u), std::max(render_size.second, 1u)};
  t.accum = make_target(device, "particles accum", ov_gpu::TextureFormat::Rgba16Float, t.size);
  t.accum_view = t.accum.create_view();
  t.reveal = make_target(device, "particles reveal", ov_gpu::TextureFormat::R16Float, t.size);
  t.reveal_view = t.reveal.create_view();
  t.glow = make_target(device, "particles glow", ov_gpu::TextureFormat::Rgba16Float, t.size);
  t.glow_view = t.glow.create_view();
  // Built last, over the new views; a group from before the resize would still refer to the old
  // textures.
  t.blend = device.create_bind_group({"particles blend",
                                      layout,
                                      {{.binding = 0, .view = t.accum_view},
                                       {.binding = 1, .view = t.reveal_view},
                                       {.binding = 2, .view = t.glow_view}}});
}

}  // namespace ov_render::particles
