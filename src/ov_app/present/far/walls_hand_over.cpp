#include "ov_app/present/far/walls_hand_over.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/far/buildings.hpp"
#include "ov_base/fatal.hpp"
#include "ov_render/passes/ground/walls_draw.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <variant>

namespace ov_app::walls {
namespace {

using WallsHeld = sync_scratch::Held<ov_ecs::Entity, const ov_world::streaming::Chunk&, const walls::Walls&>;

bool same_shape(const ov_render::PictureLevels& a, const ov_render::PictureLevels& b) {
  return a.width == b.width && a.height == b.height && a.kind == b.kind && a.levels.size() == b.levels.size();
}

void hand_over_kit(ov_ecs::World& play_world, const ov_render::walls::HandOver& hand) {
  walls::WallKit* kit = play_world.get_resource_mut<walls::WallKit>();
  if (kit == nullptr) return;
  const std::uint8_t level = walls::kit_level(*kit);
  if (level <= kit->stage) return;
  std::optional<KitPictures> pictures;
  if (level == 2 && kit->textures) pictures = kit_pictures(*kit->textures, kit->surfaces->layers.size());
  ov_render::walls::set_kit(hand.draws, hand.device, hand.queue,
                            kit_surfaces(*kit->surfaces, *kit->atlas, std::move(pictures)));
  kit->stage = level;
  kit->handovers += 1;
  if (level == 2) kit->textures = textures::texture_loader({}, {});
}

}  // namespace

ov_render::walls::WallsMesh walls_mesh(const walls::WallMeshes& meshes) {
  ov_render::walls::WallsMesh mesh;
  mesh.walls = meshes.walls;
  mesh.flat = meshes.chunk_walls;
  mesh.glass = meshes.surface21_walls;
  mesh.pieces = meshes.parts;
  mesh.piece_ranges.reserve(meshes.part_ranges.size());
  for (const std::array<std::uint32_t, 3>& range : meshes.part_ranges) {
    mesh.piece_ranges.push_back({range[0], range[1], range[2]});
  }
  mesh.flag = meshes.flag;
  return mesh;
}

std::optional<KitPictures> kit_pictures(const textures::TextureLoader& loader, std::size_t layers) {
  if (layers == 0 || loader.slots.size() < 2 * layers) return std::nullopt;
  KitPictures pictures;
  for (std::size_t slot = 0; slot < 2 * layers; ++slot) {
    const auto* ready = std::get_if<textures::Ready>(&loader.slots[slot]);
    if (ready == nullptr) return std::nullopt;
    std::optional<ov_render::PictureLevels> levels = textures::picture_levels(ready->picture);
    if (!levels || (!pictures.paints.empty() && !same_shape(*levels, pictures.paints.front()))) return std::nullopt;
    (slot % 2 == 0 ? pictures.paints : pictures.reliefs).push_back(std::move(*levels));
  }
  return pictures;
}

ov_render::KitSurfaces kit_surfaces(const walls::KitSurfaces& surfaces, const walls::KitAtlas& atlas,
                                    std::optional<KitPictures> pictures) {
  ov_render::KitSurfaces kit;
  kit.layers.reserve(surfaces.surfaces.size());
  for (const walls::WallSurface& s : surfaces.surfaces) {
    const bool painted = pictures && s.has_layer != 0 && s.layer < pictures->paints.size();
    kit.layers.push_back({.name = s.name,
                          .paint = painted ? std::optional<std::uint32_t>(s.layer) : std::nullopt,
                          .span = s.span,
                          .relief_depth = s.depth,
                          .tint = {s.tint[0], s.tint[1], s.tint[2]},
                          .turned = s.turned});
  }
  kit.atlas = {atlas.width, atlas.height, atlas.pixels};
  if (pictures) {
    kit.paints = std::move(pictures->paints);
    kit.reliefs = std::move(pictures->reliefs);
  }
  return kit;
}

void hand_over_walls(ov_ecs::World& play_world, const ov_render::walls::HandOver& hand) {
  hand_over_kit(play_world, hand);
  const std::array<double, 3> origin = game::resource_render_origin(play_world).origin;
  ov_render::walls::WallsState& state = hand.chunks;
  // The chunks of this frame that the map holds after the walk: when they are all its chunks (the far tiles'
  // shells aside), none left and no set of alive keys is needed (a steady frame builds none).
  std::size_t kept = 0;
  // Nothing in the walk reaches the world's resources: the held state is used where it lies.
  const auto walk = [&](auto&& visit) {
    sync_scratch::held_state<ov_ecs::Entity, const ov_world::streaming::Chunk&, const walls::Walls&>(play_world)
        .query(play_world)
        .each(visit);
  };
  walk([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk, const walls::Walls& built) {
    const std::uint64_t key = entity.to_bits();
    const double x = static_cast<double>(chunk.coord.i) * 64.0;
    const double z = static_cast<double>(chunk.coord.j) * 64.0;
    const ov_render::Vec3 place{static_cast<float>(x - origin[0]), static_cast<float>(0.0 - origin[1]),
                                static_cast<float>(z - origin[2])};
    const std::array<float, 2> corner{static_cast<float>(x), static_cast<float>(z)};
    const auto version = static_cast<std::int32_t>(built.version);
    const auto found = state.chunks.find(key);
    if (found != state.chunks.end() && found->second.version == version) {
      ov_render::walls::place_chunk(state, hand.queue, key, place, corner);
      if (!far_buildings::is_far_building_key(key)) ++kept;
      return;
    }
    if (!built.meshes) {
      if (state.chunks.erase(key) > 0) state.changes += 1;
      return;
    }
    ov_render::walls::set_chunk(state, hand.device, key, version, walls_mesh(*built.meshes), place, corner);
    if (state.chunks.contains(key) && !far_buildings::is_far_building_key(key)) ++kept;
  });
  // The far tiles' shells in the same map are the far buildings step's: their keys lie in one run of the
  // sorted map, and the chunks' keys on either side of it. The run is counted, not the chunks around it (a
  // map is counted by walking it, and the near chunks are the many).
  const auto far_from = state.chunks.lower_bound(far_buildings::kFarBuildingKeys.first);
  const auto far_to = state.chunks.lower_bound(far_buildings::kFarBuildingKeys.second);
  const std::size_t chunk_entries = state.chunks.size() - static_cast<std::size_t>(std::distance(far_from, far_to));
  if (chunk_entries != kept) [[unlikely]] {
    // Some chunk left: the keys of this frame, then every chunk without one goes.
    sync_scratch::KeySet alive = sync_scratch::take_alive_keys(play_world);
    walk([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk&, const walls::Walls&) {
      alive.insert(entity.to_bits());
    });
    const auto gone = [&](const auto& entry) {
      return !alive.contains(entry.first) && !far_buildings::is_far_building_key(entry.first);
    };
    if (std::erase_if(state.chunks, gone) > 0) {
      state.changes += 1;
    }
    sync_scratch::put_alive_keys(play_world, std::move(alive));
  }
  if (!play_world.contains_resource<WallsHeld>()) ov_base::fatal("Resource must exist");
  // The insides' pieces of the interiors shown, as the interiors presenter left them in the world record this
  // frame (its step runs before this one). Compared every frame, so passes built anew get them too.
  ov_render::walls::set_shown(hand.draws, hand.interiors);
}

}  // namespace ov_app::walls
