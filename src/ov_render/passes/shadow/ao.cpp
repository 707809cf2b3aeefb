/*
 * Builds what the ambient occlusion passes bind, and the numbers they read each frame. The layouts
 * come first; `new_targets` makes textures and groups over them, and has to run again when the
 * size, the scale, the uniform buffer or the scene depth view changes. The data goes from the
 * scene depth into a distance pyramid, from there to the term, through a smoothing step if the AO
 * size differs from the render size, and last into "ao" at full size. `gtao_bytes` uses the same
 * size rule as the targets, so both agree on the AO size.
 */
#include "ov_render/passes/shadow/ao.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace ov_render::ao {

namespace {

using ov_gpu::BindGroupLayoutEntry;
using ov_gpu::BindingType;
using ov_gpu::ShaderStage;
using ov_gpu::TextureFormat;
using ov_gpu::TextureSampleType;
using ov_gpu::TextureUsage;

BindGroupLayoutEntry uniform_entry() {
  return {.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::UniformBuffer};
}
BindGroupLayoutEntry read_entry(std::uint32_t binding, TextureSampleType sample) {
  return {.binding = binding, .visibility = ShaderStage::Compute, .type = BindingType::SampledTexture,
          .sample_type = sample};
}
BindGroupLayoutEntry write_entry(std::uint32_t binding, TextureFormat format) {
  return {.binding = binding, .visibility = ShaderStage::Compute, .type = BindingType::StorageTexture,
          .storage_format = format, .storage_access = ov_gpu::StorageTextureAccess::WriteOnly};
}

std::uint32_t scaled_side(std::uint32_t side, float scale) {
  // A side of 5 at scale 0.5 gives 2.5 and so 3. A side of 0 counts as 1, and a result of 0 (1 at
  // 0.25) is raised to 1 below, so no texture gets an empty side.
  const double s = ov_base::round_half_away(static_cast<double>(std::max(side, 1u)) * static_cast<double>(scale));
  return std::max(ov_base::saturating_cast<std::uint32_t>(s), 1u);
}

ov_gpu::Texture make_texture(const ov_gpu::Device& device, std::string label, Size size, std::uint32_t mips,
                             TextureFormat format, TextureUsage usage) {
  return device.create_texture({std::move(label), {size.first, size.second, 1}, mips, 1, format, usage});
}

// Fills "ao" with (1, 65000, 0, 1) in f16 in one write; the list is filled only where it grew.
void write_open_sky(const ov_gpu::Queue& queue, std::vector<std::uint16_t>& texels, const ov_gpu::Texture& ao,
                    std::uint32_t width, std::uint32_t height) {
  constexpr std::array<std::uint16_t, 4> kOpen = {0x3C00, 0x7BEF, 0x0000, 0x3C00};  // 1, 64992 (nearest 65000), 0, 1
  const std::size_t needed = std::size_t{width} * height * 4;
  // The pattern repeats every four values whatever the width, so a longer list from an earlier
  // call still fits: after 64 × 48 (12288 values) a 10 × 10 target just uploads the first 400.
  // This holds only if nothing else writes to the list.
  for (std::size_t i = texels.size(); i < needed; ++i) texels.push_back(kOpen[i % 4]);
  // A texel is four 16-bit values, 8 bytes, so a row of 64 texels takes 512.
  queue.write_texture({.texture = ao}, std::as_bytes(std::span(texels).first(needed)), {.bytes_per_row = 8 * width},
                      {width, height, 1});
}

}  // namespace

Size ao_size(Size render, float scale) {
  return {scaled_side(render.first, scale), scaled_side(render.second, scale)};
}

Size AoTargets::ao_size() const { return ao::ao_size({width, height}, scale); }

Layouts make_layouts(const ov_gpu::Device& device) {
  // For the scene depth and the R32Float pyramid, which are read without filtering; the Rgba8Unorm
  // term is declared as plain Float instead.
  constexpr TextureSampleType kUnfilterable = TextureSampleType::UnfilterableFloat;
  Layouts l;
  l.prefilter = device.create_bind_group_layout({"ao prefilter",
                                                 {uniform_entry(), read_entry(1, kUnfilterable),
                                                  write_entry(2, TextureFormat::R32Float),
                                                  write_entry(3, TextureFormat::R32Float),
                                                  write_entry(4, TextureFormat::R32Float),
                                                  write_entry(5, TextureFormat::R32Float)}});
  // Level 4 has a pass of its own that reads level 3, so the prefilter must have written that
  // level before.
  l.mip4 = device.create_bind_group_layout(
      {"ao mip 4", {uniform_entry(), read_entry(6, kUnfilterable), write_entry(7, TextureFormat::R32Float)}});
  l.main = device.create_bind_group_layout(
      {"ao main", {uniform_entry(), read_entry(8, kUnfilterable), write_entry(9, TextureFormat::Rgba8Unorm)}});
  l.denoise = device.create_bind_group_layout({"ao denoise",
                                               {uniform_entry(), read_entry(1, kUnfilterable),
                                                read_entry(8, kUnfilterable),
                                                read_entry(10, TextureSampleType::Float),
                                                write_entry(11, TextureFormat::Rgba16Float)}});
  // Here 9 is the smoothed output and 10 the raw term; in "ao main" 9 is the raw term itself.
  l.smooth = device.create_bind_group_layout(
      {"ao smooth",
       {uniform_entry(), write_entry(9, TextureFormat::Rgba8Unorm), read_entry(10, TextureSampleType::Float)}});
  return l;
}

ov_gpu::Buffer make_uniform(const ov_gpu::Device& device) {
  return device.create_buffer({"ao", kGtaoBytes, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
}

void new_targets(std::optional<AoTargets>& state, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                 std::vector<std::uint16_t>& fill, const Layouts& layouts,
                 const ov_gpu::Buffer& uniform, const ov_gpu::TextureView& scene_depth, std::uint32_t width,
                 std::uint32_t height, float scale) {
  // Everything is built in a local value, so `state` keeps its old targets until the new set is
  // complete.
  AoTargets t;
  t.width = std::max(width, 1u);
  t.height = std::max(height, 1u);
  t.scale = scale;
  const Size a = t.ao_size();
  // Each target can be copied from, so that its pass can be read back on its own.
  constexpr TextureUsage kStorage = TextureUsage::TextureBinding | TextureUsage::StorageBinding | TextureUsage::CopySrc;
  // Five mips need a longest side of at least 16 (16, 8, 4, 2, 1); an AO size of 5 × 5 would allow
  // only three.
  t.depths = make_texture(device, "ao depths",
                          {std::max(a.first, kLeastPyramidSide), std::max(a.second, kLeastPyramidSide)}, kMips,
                          TextureFormat::R32Float, kStorage);
  // A storage binding writes a single level, and separate views also let the mip 4 pass read level
  // 3 while it writes level 4 of the same texture.
  for (std::uint32_t m = 0; m < kMips; ++m) {
    t.depth_mips[m] = t.depths.create_view({.label = "ao depths", .base_mip_level = m, .mip_level_count = 1});
  }
  t.depths_all = t.depths.create_view({.label = "ao depths"});
  t.term = make_texture(device, "ao term", a, 1, TextureFormat::Rgba8Unorm, kStorage);
  t.term_view = t.term.create_view();
  // The sizes are compared, not the scale: a 1 × 1 render at scale 0.5 still has a 1 × 1 term and
  // needs no smoothing.
  if (a != Size{t.width, t.height}) {
    t.smoothed = make_texture(device, "ao smoothed", a, 1, TextureFormat::Rgba8Unorm, kStorage);
    t.smoothed_view = t.smoothed->create_view();
  }
  t.ao = make_texture(device, "ao", {t.width, t.height}, 1, TextureFormat::Rgba16Float,
                      TextureUsage::CopyDst | kStorage);
  t.ao_view = t.ao.create_view();
  write_open_sky(queue, fill, t.ao, t.width, t.height);

  // Each layout starts with the uniform block at 0, so it is added here. The groups refer to this
  // very buffer, and a new buffer would need new groups.
  const auto group = [&](const ov_gpu::BindGroupLayout& layout, std::vector<ov_gpu::BindGroupEntry> entries) {
    entries.insert(entries.begin(), ov_gpu::BindGroupEntry{.binding = 0, .buffer = uniform});
    return device.create_bind_group({"ao", layout, std::move(entries)});
  };
  // Without "ao smoothed" its view is never created, so the denoise group must then read the raw
  // term. With it, the smooth pass has to run between main and denoise.
  const ov_gpu::TextureView& read_term = t.smoothed ? t.smoothed_view : t.term_view;
  t.groups[0] = group(layouts.prefilter, {{.binding = 1, .view = scene_depth},
                                          {.binding = 2, .view = t.depth_mips[0]},
                                          {.binding = 3, .view = t.depth_mips[1]},
                                          {.binding = 4, .view = t.depth_mips[2]},
                                          {.binding = 5, .view = t.depth_mips[3]}});
  t.groups[1] = group(layouts.mip4, {{.binding = 6, .view = t.depth_mips[3]}, {.binding = 7, .view = t.depth_mips[4]}});
  t.groups[2] = group(layouts.main, {{.binding = 8, .view = t.depths_all}, {.binding = 9, .view = t.term_view}});
  t.groups[3] = group(layouts.denoise, {{.binding = 1, .view = scene_depth},
                                        {.binding = 8, .view = t.depths_all},
                                        {.binding = 10, .view = read_term},
                                        {.binding = 11, .view = t.ao_view}});
  if (t.smoothed) {
    t.smooth_group =
        group(layouts.smooth, {{.binding = 9, .view = t.smoothed_view}, {.binding = 10, .view = t.term_view}});
  }
  state = std::move(t);
}

// Without a jitter period the index stays 0, which keeps the noise the same from frame to frame.
std::uint32_t noise_index(const Frame& frame) { return frame.jitter_period ? frame.frame_counter % 64 : 0; }

std::array<std::byte, kGtaoBytes> gtao_bytes(const Frame& frame) {
  // The matrix is column-major, so row r is spread over elements r, 4 + r and 8 + r. A rotation
  // does not change a row's length, so the length gives the projection's scale whichever way the
  // camera looks; the fourth column, with the translation, is left out.
  const auto row_length = [&frame](int r) {
    const Mat4& m = frame.view_proj;
    const float x = m[0 * 4 + r], y = m[1 * 4 + r], z = m[2 * 4 + r];
    // The lower bound keeps the divisions by p00 and p11 finite for an all-zero matrix.
    return std::max(std::sqrt(x * x + y * y + z * z), 1e-6f);
  };
  const float w = static_cast<float>(std::max(frame.render.first, 1u));
  const float h = static_cast<float>(std::max(frame.render.second, 1u));
  // Taken from this frame's render size, which may be smaller than the targets, so the passes
  // cover only the part in use.
  const Size a = ao_size(frame.render, frame.scale);
  const float aw = static_cast<float>(a.first);
  const float ah = static_cast<float>(a.second);
  const float p00 = row_length(0);
  const float p11 = row_length(1);
  // The order is the shader block's. The unproject numbers scale and shift uv into view x and y at
  // distance 1, with the jitter taken out: for p00 = 2 and jitter x 0.25, u = 0.625 gives 0.625 ×
  // 1 - 0.625 = 0, the centre of the unjittered view.
  const std::array<float, 16> values = {w,
                                        h,
                                        1.0f / w,
                                        1.0f / h,
                                        aw,
                                        ah,
                                        w / aw,
                                        h / ah,
                                        2.0f / p00,
                                        -2.0f / p11,
                                        -(1.0f + frame.jitter[0]) / p00,
                                        (1.0f - frame.jitter[1]) / p11,
                                        frame.near,
                                        kEffectRadius,
                                        static_cast<float>(frame.slices),
                                        static_cast<float>(noise_index(frame))};
  std::array<std::byte, kGtaoBytes> bytes{};
  // Sixteen floats of 4 bytes fill the 64 exactly; a further value needs `kGtaoBytes` and the
  // shader's block to grow with it.
  std::memcpy(bytes.data(), values.data(), kGtaoBytes);
  return bytes;
}

}  // namespace ov_render::ao
