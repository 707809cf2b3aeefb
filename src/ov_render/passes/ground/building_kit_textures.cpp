/*
 * Makes the GPU side of the building kit: a uniform buffer of layer data, an atlas texture, two
 * texture arrays for paints and reliefs, two samplers and the bind group that joins them.
 * `building_kit` runs first and creates the layout and samplers, which then stay for the kit's
 * life, along with a first set of textures from default surfaces. `set_building_kit` later swaps
 * in textures and a bind group for real surfaces, built against that same layout. Missing pictures
 * are replaced by one-texel textures, so that each binding has something to point at.
 */
#include "ov_render/passes/ground/building_kit_textures.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_render/core/timing.hpp"

#include <cstring>

namespace ov_render {

using ov_gpu::BindingType;
using ov_gpu::ShaderStage;
using ov_gpu::TextureUsage;

// The binding numbers and types here must match the entries `building_kit_textures` fills in: 0
// the layer block, 1 the atlas, 2 paints, 3 reliefs, 4 the atlas sampler, 5 the paint sampler.
// Changing one side alone makes the bind group invalid.
ov_gpu::BindGroupLayout kit_surfaces_layout(const ov_gpu::Device& device) {
  const ShaderStage stages = ShaderStage::Vertex | ShaderStage::Fragment;
  ov_gpu::BindGroupLayoutDescriptor layout{"kit surfaces", {}};
  layout.entries.push_back({.binding = 0, .visibility = stages, .type = BindingType::UniformBuffer});
  layout.entries.push_back({.binding = 1, .visibility = stages, .type = BindingType::SampledTexture});
  layout.entries.push_back({.binding = 2,
                            .visibility = stages,
                            .type = BindingType::SampledTexture,
                            .view_dimension = ov_gpu::TextureViewDimension::D2Array});
  layout.entries.push_back({.binding = 3,
                            .visibility = stages,
                            .type = BindingType::SampledTexture,
                            .view_dimension = ov_gpu::TextureViewDimension::D2Array});
  layout.entries.push_back({.binding = 4, .visibility = stages, .type = BindingType::Sampler});
  layout.entries.push_back({.binding = 5, .visibility = stages, .type = BindingType::Sampler});
  return device.create_bind_group_layout(layout);
}

namespace {

// `CopyDst` is required for the texel writes below; `CopySrc` allows the contents to be copied out
// again.
constexpr TextureUsage kUsage = TextureUsage::TextureBinding | TextureUsage::CopyDst | TextureUsage::CopySrc;

// The one-layer stand-in of a missing paint or relief set: a flat normal (128, 128, 255, 255).
ov_gpu::Texture stand_in(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const char* label) {
  ov_gpu::Texture texture = device.create_texture(
      {.label = label, .size = {1, 1, 1}, .format = ov_gpu::TextureFormat::Rgba8Unorm, .usage = kUsage});
  // As a normal map 128 decodes to about 0 and 255 to 1, so this points straight out of the
  // surface.
  const std::array<std::uint8_t, 4> texel = {128, 128, 255, 255};
  timing::write_texture(queue, {texture, 0, 0, 0, 0}, std::as_bytes(std::span(texel)), {0, 4, 1}, {1, 1, 1});
  return texture;
}

// A 2D array of the images, one layer each, shaped by the first. A layer of another size, kind or level
// count would write outside its texture: it is left out with a warning (its layer stays zero).
ov_gpu::Texture image_array(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const char* label,
                            const std::vector<PictureLevels>& images) {
  // `images` must not be empty; the caller tests that and uses `stand_in` otherwise.
  const PictureLevels& first = images.front();
  // A texture needs at least one mip level, even when the picture lists none.
  const auto levels = static_cast<std::uint32_t>(std::max<std::size_t>(first.levels.size(), 1));
  ov_gpu::Texture texture =
      device.create_texture({.label = label,
                             .size = {first.width, first.height, static_cast<std::uint32_t>(images.size())},
                             .mip_level_count = levels,
                             .format = picture_format(first.kind, first.srgb != 0),
                             .usage = kUsage});
  for (std::uint32_t layer = 0; layer < images.size(); ++layer) {
    const PictureLevels& image = images[layer];
    if (image.width != first.width || image.height != first.height || image.kind != first.kind ||
        image.srgb != first.srgb || image.levels.size() != first.levels.size()) {
      // The message gives size and kind only. When both sets of numbers are equal, it was the sRGB
      // flag or the level count that differed.
      ov_base::log(ov_base::LogLevel::Warn, "ov_render", "{} layer {}: {}x{} kind {}, the first {}x{} kind {}", label,
                   layer, image.width, image.height, static_cast<int>(image.kind), first.width, first.height,
                   static_cast<int>(first.kind));
      // Skipping does not move the later pictures up: if the second of three is left out, the
      // third still lands in layer 2, so layer numbers keep matching the input list.
      continue;
    }
    write_texture_levels(queue, texture, layer, image);
  }
  return texture;
}

}  // namespace

// Builds a complete new set without touching an older one. The bind group comes last because it
// refers to the buffer and views made before it.
KitTextures building_kit_textures(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                                  const ov_gpu::BindGroupLayout& layout, const ov_gpu::Sampler& nearest,
                                  const ov_gpu::Sampler& smooth, const KitSurfaces& kit) {
  KitTextures made;
  const auto block = kit_layer_bytes(kit);
  // The buffer has a fixed size whatever the kit holds, so the block written into it must not be
  // longer than `kKitLayersBytes`.
  made.layers = device.create_buffer(
      {"kit layers", kKitLayersBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst |
                                          ov_gpu::BufferUsage::CopySrc});
  timing::write_buffer(queue, made.layers, 0, block);

  // An empty atlas would make a texture of side 0, which no device takes: one white texel stands in.
  const bool empty_atlas = kit.atlas.width == 0 || kit.atlas.height == 0;
  const std::uint32_t width = empty_atlas ? 1 : kit.atlas.width;
  const std::uint32_t height = empty_atlas ? 1 : kit.atlas.height;
  const std::array<std::uint8_t, 4> white = {255, 255, 255, 255};
  const std::span<const std::uint8_t> pixels = empty_atlas ? std::span<const std::uint8_t>(white) : kit.atlas.pixels;
  // The leading `4ull` makes the whole product 64-bit, so large sides cannot wrap it to a small
  // number and pass. An atlas of 512x256 needs 524288 bytes; fewer are fatal, and surplus bytes
  // are cut off at the upload.
  if (pixels.size() < 4ull * width * height) {
    ov_base::fatal("kit atlas of {}x{} holds {} bytes", width, height, pixels.size());
  }
  made.atlas = device.create_texture({.label = "kit atlas",
                                      .size = {width, height, 1},
                                      .format = ov_gpu::TextureFormat::Rgba8UnormSrgb,
                                      .usage = kUsage});
  timing::write_texture(queue, {made.atlas, 0, 0, 0, 0}, std::as_bytes(pixels.first(4ull * width * height)),
                        {0, 4 * width, height}, {width, height, 1});

  made.paints = kit.paints.empty() ? stand_in(device, queue, "kit paints")
                                   : image_array(device, queue, "kit paints", kit.paints);
  // Reliefs are taken as a whole set or not at all: with three paints and two reliefs, or with no
  // paints, the single flat normal is bound instead.
  const bool reliefs = !kit.reliefs.empty() && kit.reliefs.size() == kit.paints.size();
  made.reliefs = reliefs ? image_array(device, queue, "kit reliefs", kit.reliefs)
                         : stand_in(device, queue, "kit reliefs");

  const auto array_view = [](const ov_gpu::Texture& texture) {
    return texture.create_view({.dimension = ov_gpu::TextureViewDimension::D2Array});
  };
  ov_gpu::BindGroupDescriptor group{"kit surfaces", layout, {}};
  group.entries.push_back({.binding = 0, .buffer = made.layers});
  group.entries.push_back({.binding = 1, .view = made.atlas.create_view()});
  group.entries.push_back({.binding = 2, .view = array_view(made.paints)});
  group.entries.push_back({.binding = 3, .view = array_view(made.reliefs)});
  group.entries.push_back({.binding = 4, .sampler = nearest});
  group.entries.push_back({.binding = 5, .sampler = smooth});
  made.surfaces = device.create_bind_group(group);
  return made;
}

// Layout and samplers come before the textures, whose bind group refers to them. The default
// surfaces give the kit a bind group from the start, before `set_building_kit` has been called.
BuildingKit building_kit(const ov_gpu::Device& device, const ov_gpu::Queue& queue, terrain::GroundDetail detail) {
  BuildingKit kit;
  kit.layout = kit_surfaces_layout(device);
  // The atlas repeats across u and stops at its edge in v: u = 1.25 reads the same place as 0.25,
  // while v = 1.25 reads the edge row.
  kit.atlas_sampler = device.create_sampler({.label = "kit atlas",
                                             .address_mode_u = ov_gpu::AddressMode::Repeat,
                                             .address_mode_v = ov_gpu::AddressMode::ClampToEdge,
                                             .address_mode_w = ov_gpu::AddressMode::ClampToEdge,
                                             .lod_min_clamp = 0.0f,
                                             .lod_max_clamp = 32.0f,
                                             .max_anisotropy = 1});
  // `detail` matters only here, for the paint sampler's anisotropy. `set_building_kit` keeps this
  // sampler, so another detail needs a new kit.
  kit.paint_sampler = picture_sampler(device, "kit paints", terrain::picture_anisotropy(detail));
  kit.textures = building_kit_textures(device, queue, kit.layout, kit.atlas_sampler, kit.paint_sampler, KitSurfaces{});
  return kit;
}

// The new set is finished before it replaces the old one. The layout object is unchanged, so
// pipelines made with it still fit, but later draws must bind the new `kit.textures.surfaces` to
// show the new pictures.
void set_building_kit(BuildingKit& kit, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                      const KitSurfaces& surfaces) {
  kit.textures = building_kit_textures(device, queue, kit.layout, kit.atlas_sampler, kit.paint_sampler, surfaces);
  // Kept beside the GPU block, so both must change together; a caller that replaced only
  // `kit.textures` would leave the two describing different kits.
  kit.layers = surfaces.layers;
}

}  // namespace ov_render
