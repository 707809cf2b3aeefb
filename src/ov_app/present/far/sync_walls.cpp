/*
 * Passes the settlements' walls and the building kit from the play world to the renderer's
 * records. The kit goes over only when its load level passes the stage already handed, first with
 * atlas colours and later with layer pictures if they all fit together. The chunk list is instead
 * rebuilt from nothing on every call, as views into meshes the world still owns, and the renderer
 * tells from key, version and offset what has changed.
 */
#include "ov_app/present/far/sync_walls.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/far/buildings.hpp"
#include "ov_base/fatal.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>
#include <optional>
#include <span>
#include <utility>
#include <variant>

namespace ov_app::walls {
namespace {

using WallsHeld = sync_scratch::Held<ov_ecs::Entity, const ov_world::streaming::Chunk&, const walls::Walls&>;

// Compares what all layers of one texture array must share. For the mip levels only their number
// counts, not their contents.
bool same_shape(const ov_render::PictureLevels& a, const ov_render::PictureLevels& b) {
  return a.width == b.width && a.height == b.height && a.kind == b.kind && a.levels.size() == b.levels.size();
}

}  // namespace

// The record is emptied first, so a frame with nothing new carries no kit. The stage then jumps
// straight to the level found: a kit at level 2 with stage 0 is handed over once, not twice.
void hand_over_kit(ov_ecs::World& play_world, ov_render::walls::KitHandOver& kit_record) {
  kit_record.kit.reset();
  walls::WallKit* kit = play_world.get_resource_mut<walls::WallKit>();
  if (kit == nullptr) return;
  const std::uint8_t level = walls::kit_level(*kit);
  if (level <= kit->stage) return;
  std::optional<KitPictures> pictures;
  if (level == 2 && kit->textures) pictures = kit_pictures(*kit->textures, kit->surfaces->layers.size());
  // A level past the stage presupposes that the surfaces and the atlas are loaded, as both are
  // dereferenced here.
  kit_record.kit = kit_surfaces(*kit->surfaces, *kit->atlas, std::move(pictures));
  kit->stage = level;
  kit->handovers += 1;
  // The loader is replaced only after `kit_pictures` has read its slots, and also when that gave
  // no pictures.
  if (level == 2) kit->textures = textures::texture_loader({}, {});
}

ov_render::walls::MeshView mesh_view(const walls::WallMeshes& meshes) {
  return {.walls = meshes.walls,
          .flat = meshes.chunk_walls,
          .glass = meshes.surface21_walls,
          .pieces = meshes.parts,
          .piece_ranges = meshes.part_ranges,
          .flag = meshes.flag};
}

std::optional<KitPictures> kit_pictures(const textures::TextureLoader& loader, std::size_t layers) {
  // Three layers need slots 0 to 5; slots beyond those are ignored.
  if (layers == 0 || loader.slots.size() < 2 * layers) return std::nullopt;
  // A slot that is still loading and one that failed look the same here: neither holds `Ready`.
  const auto picture = [&](std::size_t slot) -> std::optional<ov_render::PictureLevels> {
    const auto* ready = std::get_if<textures::Ready>(&loader.slots[slot]);
    if (ready == nullptr) return std::nullopt;
    return textures::picture_levels(ready->picture);
  };
  KitPictures pictures;
  for (std::size_t layer = 0; layer < layers; ++layer) {
    std::optional<ov_render::PictureLevels> paint = picture(2 * layer);
    std::optional<ov_render::PictureLevels> relief = picture(2 * layer + 1);
    // One unfit layer discards the whole set, since a surface's layer number is an index into the
    // full arrays.
    if (!paint || !relief || paint->width != relief->width || paint->height != relief->height) return std::nullopt;
    // Each set is one texture array, shaped by its first picture. The reliefs are an array of their own, so
    // they may be in another format than the paints (a two-channel one for the normals).
    if (layer > 0 && (!same_shape(*paint, pictures.paints.front()) || !same_shape(*relief, pictures.reliefs.front()))) {
      return std::nullopt;
    }
    // Layer 0 is stored without a shape check and becomes the `front()` that later layers are
    // measured against.
    pictures.paints.push_back(std::move(*paint));
    pictures.reliefs.push_back(std::move(*relief));
  }
  return pictures;
}

ov_render::KitSurfaces kit_surfaces(const walls::KitSurfaces& surfaces, const walls::KitAtlas& atlas,
                                    std::optional<KitPictures> pictures) {
  ov_render::KitSurfaces kit;
  kit.layers.reserve(surfaces.surfaces.size());
  for (const walls::WallSurface& s : surfaces.surfaces) {
    // A layer number past the paints leaves the surface unpainted: with 4 paints, layer 3 is the
    // last that counts.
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
    // The pictures are moved out only after the loop, which still needs the number of paints.
    kit.paints = std::move(pictures->paints);
    kit.reliefs = std::move(pictures->reliefs);
  }
  return kit;
}

void hand_over_walls(ov_ecs::World& play_world, ov_render::walls::HandOver& walls_record) {
  const std::array<double, 3> origin = game::resource_render_origin(play_world).origin;
  // The far buildings' shells share the map: their keys are named here, once a frame, so that the walls keep
  // them (the far buildings step after this one fills the shells themselves).
  walls_record.shell_keys = far_buildings::kFarBuildingKeys;
  std::vector<ov_render::walls::ChunkSource>& chunks = walls_record.chunks;
  chunks.clear();
  // Nothing in the walk reaches the world's resources: the held state is used where it lies.
  sync_scratch::held_state<ov_ecs::Entity, const ov_world::streaming::Chunk&, const walls::Walls&>(play_world)
      .query(play_world)
      .each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk, const walls::Walls& built) {
        // The origin is taken off in double and only the small difference becomes a float. At x =
        // 6,400,000 m a float moves in steps of 0.5 m, so narrowing first would make far chunks
        // jump.
        const double x = static_cast<double>(chunk.coord.i) * 64.0;
        const double z = static_cast<double>(chunk.coord.j) * 64.0;
        // `corner` stays in world metres and doesn't change when the origin moves; `offset` does.
        // A chunk whose walls have no meshes still gets an entry, so its key stays in the list.
        chunks.push_back({.key = entity.to_bits(),
                          .version = static_cast<std::int32_t>(built.version),
                          .offset = {static_cast<float>(x - origin[0]), static_cast<float>(0.0 - origin[1]),
                                     static_cast<float>(z - origin[2])},
                          .corner = {static_cast<float>(x), static_cast<float>(z)},
                          .meshes = built.meshes ? std::optional(mesh_view(*built.meshes)) : std::nullopt});
      });
  if (!play_world.contains_resource<WallsHeld>()) ov_base::fatal("Resource must exist");
}

}  // namespace ov_app::walls
