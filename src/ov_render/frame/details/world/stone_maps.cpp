/*
 * Builds the rock picture's bind group with the shared picture helpers. `make_stone_maps` creates
 * the layout and the sampler first, because `stone_maps` needs both to make a group; a later
 * picture can go through `stone_maps` with the same two.
 */
#include "ov_render/frame/details/world/stone_maps.hpp"

#include "ov_render/core/pictures.hpp"
#include "ov_render/frame/details/world/passes.hpp"

namespace ov_render::world {

PictureLevels stone_placeholder() { return one_texel(128, 128, 128, 255, false); }

ov_gpu::BindGroup stone_maps(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                             const ov_gpu::BindGroupLayout& layout, const ov_gpu::Sampler& sampler,
                             const PictureLevels& picture) {
  return picture_group(device, queue, layout, sampler, picture, "stone maps");
}

StoneMaps make_stone_maps(const ov_gpu::Device& device, const ov_gpu::Queue& queue, terrain::GroundDetail detail) {
  StoneMaps out;
  out.layout = picture_layout(device, "stone maps");
  out.sampler = picture_sampler(device, "stone maps", terrain::picture_anisotropy(detail));
  // The group is filled from the start, so the passes have something to bind before a picture is
  // loaded.
  out.group = stone_maps(device, queue, out.layout, out.sampler, stone_placeholder());
  return out;
}

}  // namespace ov_render::world
