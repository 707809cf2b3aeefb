/*
 * Creates the textures, views and samplers that sun and cloud shadows share, and records the depth
 * passes that fill the sun's cascades. Each cascade is one layer of a single texture: the passes
 * draw through the views of single layers, and shaders read through the array view. A cascade that
 * the plan leaves out keeps the depths of its last drawing.
 */
#include "ov_render/passes/shadow/shadow.hpp"

#include <string_view>

namespace ov_render::shadow {

SunShadowMaps sun_shadow_maps(const ov_gpu::Device& device, std::uint32_t size) {
  SunShadowMaps maps;
  maps.size = size;
  maps.texture = device.create_texture({"sun shadow maps",
                                        {size, size, static_cast<std::uint32_t>(kCascades)},
                                        1,
                                        1,
                                        ov_gpu::TextureFormat::Depth32Float,
                                        ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::TextureBinding});
  maps.array_view = maps.texture.create_view({.label = "sun shadow maps",
                                              .dimension = ov_gpu::TextureViewDimension::D2Array});
  // A depth attachment covers one layer here, so each cascade needs a view of its own, at the
  // index that `record_sun_shadows` uses.
  for (std::uint32_t i = 0; i < kCascades; ++i) {
    maps.ranges[i] = maps.texture.create_view({.label = "sun shadow range",
                                               .dimension = ov_gpu::TextureViewDimension::D2,
                                               .base_array_layer = i,
                                               .array_layer_count = 1});
  }
  return maps;
}

// Only the sun maps depend on `shadow_size`; the cloud mask and the land heights stay at 1024 x
// 1024, so a change of that size needs only `sun_shadow_maps` again.
ShadowResources shadow_resources(const ov_gpu::Device& device, std::uint32_t shadow_size) {
  using ov_gpu::AddressMode;
  using ov_gpu::FilterMode;
  ShadowResources r;
  r.maps = sun_shadow_maps(device, shadow_size);
  // The comparison passes when the reference depth is at most the stored one: 0.4 against a stored
  // 0.5 gives 1, or lit. Texels where nothing was drawn hold 1 and so pass for references up to 1.
  r.compare = device.create_sampler({.label = "sun shadow compare",
                                     .mag_filter = FilterMode::Linear,
                                     .min_filter = FilterMode::Linear,
                                     .mipmap_filter = FilterMode::Nearest,
                                     .lod_min_clamp = 0.0f,
                                     .lod_max_clamp = 32.0f,
                                     .compare = ov_gpu::CompareFunction::LessEqual});
  r.depths = device.create_sampler({.label = "sun shadow depths"});
  r.cloud_mask = device.create_texture({"cloud shadow mask",
                                        {1024, 1024, 1},
                                        1,
                                        1,
                                        ov_gpu::TextureFormat::R8Unorm,
                                        ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::TextureBinding |
                                            ov_gpu::TextureUsage::CopySrc});  // read back by tests and shots
  r.cloud_mask_view = r.cloud_mask.create_view({.label = "cloud shadow mask"});
  // Mirroring keeps the mask continuous across its edges: u = 1.25 reads the same place as 0.75.
  r.cloud_mask_sampler = device.create_sampler({.label = "cloud shadow mask",
                                                .address_mode_u = AddressMode::MirrorRepeat,
                                                .address_mode_v = AddressMode::MirrorRepeat,
                                                .address_mode_w = AddressMode::ClampToEdge,
                                                .mag_filter = FilterMode::Linear,
                                                .min_filter = FilterMode::Linear});
  // This texture is filled by copies and not by drawing, hence `CopyDst` where the cloud mask has
  // `RenderAttachment`.
  r.land_heights = device.create_texture({"land's shadow heights",
                                          {1024, 1024, 1},
                                          1,
                                          1,
                                          ov_gpu::TextureFormat::Rg32Float,
                                          // (copy source: the land light's tests read its uploads back)
                                          ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::TextureBinding |
                                              ov_gpu::TextureUsage::CopySrc});
  r.land_heights_view = r.land_heights.create_view({.label = "land's shadow heights"});
  return r;
}

void record_sun_shadows(ov_gpu::CommandEncoder& encoder, timing::GpuTimer* timer, const CascadePlan& plan,
                        const SunShadowMaps& maps, std::span<const ov_gpu::BindGroup> caster_groups,
                        std::span<const ShadowCaster> casters) {
  constexpr std::array<std::string_view, kCascades> kScopes = {"shadow near", "shadow mid", "shadow far"};
  for (std::size_t i = 0; i < kCascades; ++i) {
    // Bit i of `redraw` stands for cascade i, so 0b101 draws near and far and skips mid. A cascade
    // without a caster group is skipped too, which keeps the index below in range.
    if (((plan.redraw >> i) & 1u) == 0 || i >= caster_groups.size()) continue;
    // The scope has to begin before the pass, because its timestamp writes are part of the pass
    // description.
    auto writes = timing::scope_begin(timer, kScopes[i]);
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "sun shadow",
         .depth_stencil_attachment =
             ov_gpu::RenderPassDepthStencilAttachment{maps.ranges[i], ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store,
                                                      1.0f},
         .timestamp_writes = writes});
    pass.set_viewport(0.0f, 0.0f, static_cast<float>(maps.size), static_cast<float>(maps.size), 0.0f, 1.0f);
    // Group 0 is bound once for all the casters, so a caster that binds another group there
    // changes what the later ones see.
    timing::set_bind_group(pass, 0, caster_groups[i]);
    for (const ShadowCaster& caster : casters) caster(pass, i);
    // The pass must end before the next one begins, as an encoder takes one open pass at a time.
    pass.end();
  }
}

}  // namespace ov_render::shadow
