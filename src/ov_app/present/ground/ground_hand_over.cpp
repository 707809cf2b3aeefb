#include "ov_app/present/ground/ground_hand_over.hpp"

#include "ov_base/log.hpp"
#include "ov_render/passes/ground/paving.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_world/region_map_set.hpp"

#include <cstddef>
#include <optional>
#include <span>

namespace ov_app::terrain {
namespace {

void hand_over(const textures::TextureLoader& loader, ov_render::terrain::GroundPictures& pictures,
               const ov_gpu::Device& device, const ov_gpu::Queue& queue) {
  const auto colour = textures::slot_picture(loader, 0);
  const auto relief = textures::slot_picture(loader, 1);
  if (colour && relief) ov_render::paving::set_cobble(pictures, device, queue, *colour, *relief);
  if (const auto snow = textures::slot_picture(loader, 2)) ov_render::paving::set_snow(pictures, device, queue, *snow);
  std::array<ov_render::PictureLevels, 14> layers;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    auto picture = textures::slot_picture(loader, 3 + l);
    if (!picture) {
      ov_base::log(ov_base::LogLevel::Warn, kPavingLogTarget, "a ground layer is missing; the layers keep their mean colours");
      return;
    }
    layers[l] = std::move(*picture);
  }
  ov_render::paving::set_layers(pictures, device, queue, std::span<const ov_render::PictureLevels, 14>(layers));
}

}  // namespace

std::array<std::uint32_t, 4> ground_seeds(std::uint32_t seed) { return {seed + 1793u, seed + 1794u, 0u, 0u}; }

void hand_over_ground_textures(textures::TextureSet& set, const ov_world::regions::RegionMap* regions,
                          ov_render::terrain::GroundPictures& pictures, const ov_gpu::Device& device,
                          const ov_gpu::Queue& queue) {
  if (!set.synced && regions != nullptr) {
    const std::array<std::uint32_t, 4> seeds = ground_seeds(regions->seed);
    ov_render::timing::write_buffer(queue, pictures.ground, 0, std::as_bytes(std::span(seeds)));
    set.synced = true;
  }
  if (set.handed_over || !set.loader.finished()) return;
  hand_over(set.loader, pictures, device, queue);
  set.handed_over = true;
  set.loader = textures::texture_loader("", {});
}

void hand_over_ground_textures(ov_ecs::World& play_world, const ov_render::terrain::HandOver& hand) {
  auto* set = play_world.get_resource_mut<textures::TextureSet>();
  // Once the seeds are written and the pictures handed over (every frame of play after the load) nothing is
  // left to do: the region map is not asked for.
  if (set == nullptr || (set->synced && set->handed_over)) return;
  const auto* regions = play_world.get_resource<ov_world::regions::RegionMapSet>();
  hand_over_ground_textures(*set, regions != nullptr ? regions->map() : nullptr, hand.pass.pictures, hand.device,
                            hand.queue);
}

}  // namespace ov_app::terrain
