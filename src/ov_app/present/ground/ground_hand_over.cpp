#include "ov_app/present/ground/ground_hand_over.hpp"

#include "ov_base/log.hpp"
#include "ov_world/region_map_set.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace ov_app::terrain {
namespace {

// The set's pictures in slot order; the layers only when all fourteen are there (else the warning).
ov_render::terrain::GroundPictureSet pictures_of(const textures::TextureLoader& loader) {
  ov_render::terrain::GroundPictureSet out;
  auto colour = textures::slot_picture(loader, 0);
  auto relief = textures::slot_picture(loader, 1);
  if (colour && relief) {
    out.cobble_colour = std::move(colour);
    out.cobble_relief = std::move(relief);
  }
  out.snow = textures::slot_picture(loader, 2);
  std::array<ov_render::PictureLevels, 14> layers;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    auto picture = textures::slot_picture(loader, 3 + l);
    if (!picture) {
      ov_base::log(ov_base::LogLevel::Warn, kPavingLogTarget, "a ground layer is missing; the layers keep their mean colours");
      return out;
    }
    layers[l] = std::move(*picture);
  }
  out.layers = std::move(layers);
  return out;
}

}  // namespace

std::array<std::uint32_t, 4> ground_seeds(std::uint32_t seed) { return {seed + 1793u, seed + 1794u, 0u, 0u}; }

void hand_over_ground_textures(textures::TextureSet& set, const ov_world::regions::RegionMap* regions,
                               ov_render::terrain::PicturesHandOver& hand) {
  if (!set.synced && regions != nullptr) {
    hand.seeds = ground_seeds(regions->seed);
    set.synced = true;
  }
  if (set.handed_over || !set.loader.finished()) return;
  hand.pictures = pictures_of(set.loader);
  set.handed_over = true;
  set.loader = textures::texture_loader("", {});
}

void hand_over_ground_textures(ov_ecs::World& play_world, ov_render::terrain::PicturesHandOver& hand) {
  auto* set = play_world.get_resource_mut<textures::TextureSet>();
  // Once the seeds are written and the pictures handed over (every frame of play after the load) nothing is
  // left to do: the region map is not asked for.
  if (set == nullptr || (set->synced && set->handed_over)) return;
  const auto* regions = play_world.get_resource<ov_world::regions::RegionMapSet>();
  hand_over_ground_textures(*set, regions != nullptr ? regions->map() : nullptr, hand);
}

}  // namespace ov_app::terrain
