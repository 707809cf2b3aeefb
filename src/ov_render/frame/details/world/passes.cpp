#include "ov_render/frame/details/world/passes.hpp"

#include "ov_render/core/pictures.hpp"

namespace ov_render::world {

ov_gpu::BindGroupLayout picture_layout(const ov_gpu::Device& device, std::string label) {
  using ov_gpu::BindingType;
  return device.create_bind_group_layout(
      {std::move(label),
       {{.binding = 0, .visibility = ov_gpu::ShaderStage::Fragment, .type = BindingType::SampledTexture},
        {.binding = 1, .visibility = ov_gpu::ShaderStage::Fragment, .type = BindingType::Sampler}}});
}

CliffPaint cliff_paint(const ov_gpu::Device& device, const ov_gpu::Queue& queue, terrain::GroundDetail ground) {
  CliffPaint out;
  out.sampler = picture_sampler(device, "cliff paint", terrain::picture_anisotropy(ground));
  out.layout = picture_layout(device, "cliff paint");
  out.group = picture_group(device, queue, out.layout, out.sampler, one_texel(128, 0, 0, 128, false), "cliff paint");
  return out;
}

void set_cliff_paint(WorldPasses& passes, const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                     const PictureLevels& picture) {
  passes.cliffs.group = picture_group(device, queue, passes.cliffs.layout, passes.cliffs.sampler, picture, "cliff paint");
  passes.cliff_faces.paint_group = passes.cliffs.group;
}

WorldPasses build_world_passes(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const SharedLayouts& layouts,
                               terrain::GroundDetail ground, const WorldParts& parts) {
  WorldPasses w;
  // Step 1: the cliffs' paint, whose layout the terrain binds as group 3.
  w.cliffs = cliff_paint(device, queue, ground);
  // Steps 2, 3, 5 (the terrain's shadow pipeline) and 6; the solids of steps 4 and 5 follow the cliffs.
  if (parts.terrain || parts.solids) {
    w.terrain = terrain::build(device, queue, layouts.view, layouts.shadow_view, w.cliffs.layout, ground);
  }
  if (parts.cliff_faces) {
    w.cliff_faces = cliffs::build(device, w.cliffs.group);
    cliffs::build_pipelines(w.cliff_faces, device, layouts.view, layouts.shadow_view, w.cliffs.layout,
                            picture_layout(device, "stone maps"));
  }
  // Steps 4 and 5: the solids, on the terrain's chunk layout, on every GPU: a chunk's solids are a few hundred
  // triangles, shaded only where the depth prepass left them in front.
  if (parts.solids) {
    const ov_gpu::PipelineLayout solids_layout = device.create_pipeline_layout(
        {"solids", {layouts.view, w.terrain.chunk_layout, picture_layout(device, "stone maps")}});
    w.solids.main = solids::pipeline(device, ov_gpu::TextureFormat::Rgba16Float, solids_layout, solids::Variant::Main);
    w.solids.depth = solids::pipeline(device, ov_gpu::TextureFormat::Rgba16Float, solids_layout, solids::Variant::Depth);
    w.solids.equal = solids::pipeline(device, ov_gpu::TextureFormat::Rgba16Float, solids_layout, solids::Variant::Equal);
    w.terrain.solids_shadow = solids::shadow_pipeline(
        device, device.create_pipeline_layout({"terrain shadow", {layouts.shadow_view, w.terrain.chunk_layout}}));
  }
  // Step 7: the walls' chunk map and lists.
  if (parts.walls) {
    w.walls = walls::walls_state(device);
    walls::build_pipelines(w.wall_draws, device, layouts.view, layouts.shadow_view, w.walls.chunk_layout, layouts.kit,
                           ground);
  }
  // Step 8: far tiles.
  if (parts.far) {
    w.far = far::build(device, queue);
    far::build_pipelines(w.far, device, layouts.view, w.cliffs.layout, ground);
  }
  // Step 9: the ground cover's layouts, sampler, wind buffers and pipelines.
  if (parts.cover) w.cover = cover::build(device, queue, layouts.view, ov_gpu::TextureFormat::Rgba16Float);
  // Step 10: pools, then falls.
  if (parts.pools) w.pools = pools::pools_pass(device, layouts.view, ov_gpu::TextureFormat::Rgba16Float);
  if (parts.falls) w.falls = falls::falls_pass(device, layouts.view, ov_gpu::TextureFormat::Rgba16Float);
  // Step 11: water.
  if (parts.water) w.water = water::water_pass(device, layouts.view, layouts.third);
  // Step 12: the hull mask.
  if (parts.hull_mask) w.hull_mask = hull_mask::hull_mask_pass(device, layouts.view);
  // Step 13: the light shafts' pipelines and buffers; their groups come with the world targets.
  if (parts.rays) w.rays = rays::rays_pass(device, layouts.view);
  // Step 14: the cave haze; its group binds the scene depth and comes with the world targets.
  if (parts.cave_haze) w.cave_haze = cave_haze::cave_haze_pass(device);
  // Steps 15 and 16: mist, rain and the rain shafts.
  if (parts.weather) w.weather = weather::weather_passes(device, layouts.view, layouts.third);
  return w;
}

}  // namespace ov_render::world
