#include "ov_render/world/passes.hpp"

#include "ov_render/pictures.hpp"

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

WorldPasses build_world_passes(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const SharedLayouts& layouts,
                               terrain::GroundDetail ground) {
  // Step 1: the cliffs' paint, whose layout the terrain binds as group 3.
  CliffPaint cliffs = cliff_paint(device, queue, ground);
  // Steps 2, 3, 5 (the terrain's shadow pipeline) and 6; the solids of steps 4 and 5 follow the cliffs.
  terrain::TerrainPass terrain = terrain::build(device, queue, layouts.view, layouts.shadow_view, cliffs.layout, ground);
  cliffs::CliffsPass cliff_faces = cliffs::build(device, cliffs.group);
  cliffs::build_pipelines(cliff_faces, device, layouts.view, layouts.shadow_view, cliffs.layout,
                          picture_layout(device, "stone maps"));
  // Steps 4 and 5: the solids, on the terrain's chunk layout. A software GPU (the flat ground) makes none:
  // there the chunks' solids are not drawn until their cost on one is measured.
  solids::SolidsPass solids;
  if (ground != terrain::GroundDetail::Flat) {
    const ov_gpu::PipelineLayout solids_layout = device.create_pipeline_layout(
        {"solids", {layouts.view, terrain.chunk_layout, picture_layout(device, "stone maps")}});
    solids.main = solids::pipeline(device, ov_gpu::TextureFormat::Rgba16Float, solids_layout, solids::Variant::Main);
    solids.depth = solids::pipeline(device, ov_gpu::TextureFormat::Rgba16Float, solids_layout, solids::Variant::Depth);
    solids.equal = solids::pipeline(device, ov_gpu::TextureFormat::Rgba16Float, solids_layout, solids::Variant::Equal);
    terrain.solids_shadow = solids::shadow_pipeline(
        device, device.create_pipeline_layout({"terrain shadow", {layouts.shadow_view, terrain.chunk_layout}}));
  }
  // Step 7: the walls' chunk map and lists.
  walls::WallsState walls = walls::walls_state(device);
  walls::WallsPass wall_draws;
  walls::build_pipelines(wall_draws, device, queue, layouts.view, layouts.shadow_view, walls.chunk_layout, ground);
  // Step 8: far tiles.
  far::FarPass far = far::build(device, queue);
  far::build_pipelines(far, device, layouts.view, cliffs.layout, ground);
  // The light shafts' pipelines and buffers; their groups come with the world targets.
  rays::RaysPass rays = rays::rays_pass(device, layouts.view);
  weather::WeatherPasses weather = weather::weather_passes(device, layouts.view, layouts.third);
  // Step 9: the ground cover's layouts, sampler, wind buffers and pipelines.
  cover::CoverPass cover = cover::build(device, queue, layouts.view, ov_gpu::TextureFormat::Rgba16Float);
  // Step 10: pools, then falls.
  pools::PoolsPass pools = pools::pools_pass(device, layouts.view, ov_gpu::TextureFormat::Rgba16Float);
  falls::FallsPass falls = falls::falls_pass(device, layouts.view, ov_gpu::TextureFormat::Rgba16Float);
  // Step 10: water.
  water::WaterPass water = water::water_pass(device, layouts.view, layouts.third);
  // Step 12: the hull mask.
  hull_mask::HullMaskPass hull_mask = hull_mask::hull_mask_pass(device, layouts.view);
  cave_haze::CaveHazePass cave_haze = cave_haze::cave_haze_pass(device);
  return WorldPasses{std::move(cliffs),      std::move(terrain), std::move(rays),       std::move(weather),
                     std::move(cliff_faces), std::move(walls),   std::move(wall_draws), std::move(far),
                     std::move(cover),       std::move(water),   std::move(cave_haze),
                     std::move(solids),      std::move(hull_mask), std::move(pools), std::move(falls)};
}

}  // namespace ov_render::world
