/*
 * Works out the sizes of the world's offscreen targets and creates their textures and views on the
 * device. Both size functions share one helper that scales and clamps a side, and `size_targets`
 * compares their results with the textures already held to decide what to remake. The file also
 * holds the fatal stop behind `WorldRecord::passes()`.
 */
#include "ov_render/frame/details/world/record.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>

namespace ov_render::world {

namespace {

std::uint32_t scaled(std::uint32_t side, float scale, bool up) {
  // A double holds every 32-bit side exactly, so large sides lose nothing before the rounding.
  const double product = static_cast<double>(side) * static_cast<double>(scale);
  // 100 by a third is about 33.33, which gives 33 rounded and 34 with `up`. The floor of 1 keeps a
  // zero side from reaching texture creation.
  return std::max(ov_base::saturating_cast<std::uint32_t>(up ? std::ceil(product) : std::round(product)), 1u);
}

ov_gpu::Texture target(const ov_gpu::Device& device, std::string label, Size size, ov_gpu::TextureFormat format,
                       ov_gpu::TextureUsage usage) {
  return device.create_texture({std::move(label), {size.first, size.second, 1}, 1, 1, format, usage});
}

// Validity is tested first, so a target that was never made counts as another size and the first
// call creates it.
bool same_size(const ov_gpu::Texture& texture, Size size) {
  return texture.valid() && texture.size().width == size.first && texture.size().height == size.second;
}

}  // namespace

Size rays_size(Size render, float effects_scale) {
  return {scaled(render.first, effects_scale, false), scaled(render.second, effects_scale, false)};
}

Size mirror_size(Size render, float mirror_scale) {
  return {scaled(render.first, mirror_scale, true), scaled(render.second, mirror_scale, true)};
}

void size_targets(WorldTargets& t, const ov_gpu::Device& device, Size render, float effects_scale, float mirror_scale) {
  using ov_gpu::TextureFormat;
  using ov_gpu::TextureUsage;
  const TextureUsage drawn = TextureUsage::TextureBinding | TextureUsage::RenderAttachment;
  const Size rays = rays_size(render, effects_scale);
  t.rays_raw = target(device, "rays raw", rays, TextureFormat::Rg16Float, drawn);
  t.rays_blurred = target(device, "rays blurred", rays, TextureFormat::Rg16Float, drawn);
  t.rays_raw_view = t.rays_raw.create_view();
  t.rays_blurred_view = t.rays_blurred.create_view();
  t.rays_made += 1;
  // Clamped before the comparison: a render side of 0 is held as 1, and comparing the raw 0 would
  // remake the texture on every call.
  const Size below{std::max(render.first, 1u), std::max(render.second, 1u)};
  if (!same_size(t.water_below, below)) {
    t.water_below = target(device, "water below", below, TextureFormat::Rgba16Float,
                           TextureUsage::TextureBinding | TextureUsage::CopyDst);
    t.water_below_view = t.water_below.create_view();
  }
  const Size mirror = mirror_size(render, mirror_scale);
  // Only the colour texture is compared, so colour and depth must be remade together to stay the
  // same size.
  if (!same_size(t.water_mirror, mirror)) {
    t.water_mirror = target(device, "water mirror", mirror, TextureFormat::Rgba16Float, drawn | TextureUsage::CopySrc);
    t.water_mirror_depth = target(device, "water mirror depth", mirror, TextureFormat::Depth32Float, drawn);
    t.water_mirror_view = t.water_mirror.create_view();
    t.water_mirror_depth_view = t.water_mirror_depth.create_view();
  }
}

void WorldRecord::read_early() {
  ov_base::fatal("a pass of the world's read before it was made (Renderer::world_ready)");
}

}  // namespace ov_render::world
