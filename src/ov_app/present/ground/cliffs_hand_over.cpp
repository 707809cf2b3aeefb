/*
 * Gathers what the cliff pass draws in a frame into one `HandOver` record kept in the play world.
 * `hand_over_cliff_chunks` refills the face list each call, first from the near chunks and then
 * from the middle-distance meshes, and places every face relative to the render origin. Faces
 * point at vertex bytes and do not own them. The cliff pictures travel in the same record, once,
 * when their loader has finished.
 */
#include "ov_app/present/ground/cliffs_hand_over.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_app/present/ground/middle_cliffs.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace ov_app::cliffs {
namespace {

ov_render::cliffs::FaceRecord face_of(std::uint64_t key, std::uint32_t version, const cliffs::CliffMesh& mesh,
                                      const ov_render::Vec3& place) {
  ov_render::cliffs::FaceRecord out;
  out.key = key;
  out.version = version;
  out.place = place;
  // A view of the mesh's own storage, 20 bytes a vertex, with no copy made: the mesh must stay
  // alive and unchanged for as long as the record is read.
  out.vertices = std::as_bytes(std::span(mesh.vertices));
  out.vertex_count = static_cast<std::uint32_t>(mesh.vertices.size());
  out.box_min = {mesh.min[0], mesh.min[1], mesh.min[2]};
  out.box_max = {mesh.max[0], mesh.max[1], mesh.max[2]};
  out.shadow = mesh.shadow;
  out.pass = mesh.pass;
  return out;
}

// Resource of the play world: the step's record, its faces' storage kept between frames.
struct CliffFaces {
  ov_render::cliffs::HandOver hand;
};

}  // namespace

std::uint64_t middle_cliff_key(std::int32_t x, std::int32_t z) {
  // Unsigned from the start: z × 65536 of a negative z would be a signed shift out of range.
  const std::uint32_t halves = (static_cast<std::uint32_t>(z) << 16) | (static_cast<std::uint32_t>(x) & 0xFFFFu);
  // The flip of both top bits equals adding 32768 to each half: (−1, 2) gives 0x0002FFFF, then
  // 0x80027FFF. Chunks 65536 apart share a key. The top byte 0xFA marks the key as a
  // middle-distance one.
  return (std::uint64_t{0xFA} << 56) | std::uint64_t{halves ^ 0x80008000u};
}

ov_render::cliffs::HandOver& hand_over_cliff_chunks(ov_ecs::World& play_world) {
  const std::array<double, 3> origin = game::resource_render_origin(play_world).origin;
  ov_render::cliffs::HandOver& hand = play_world.init_resource<CliffFaces>().hand;
  std::vector<ov_render::cliffs::FaceRecord>& faces = hand.faces;
  // Drops the last call's records, whose vertex views may point at meshes replaced since; the
  // capacity is kept.
  faces.clear();
  // Nothing in the walk reaches the world's resources: the held state is used where it lies.
  sync_scratch::held_state<ov_ecs::Entity, const ov_world::streaming::Chunk&, const cliffs::CliffMeshes&>(play_world)
      .query(play_world)
      .each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk, const cliffs::CliffMeshes& meshes) {
        const ov_render::Vec3 place{static_cast<float>(static_cast<double>(chunk.coord.i) * 64.0 - origin[0]),
                                    static_cast<float>(0.0 - origin[1]),
                                    static_cast<float>(static_cast<double>(chunk.coord.j) * 64.0 - origin[2])};
        // Keyed by the entity and not by the chunk's place, so a chunk spawned anew comes in under
        // another key.
        faces.push_back(face_of(entity.to_bits(), meshes.version, *meshes.mesh, place));
      });
  // The middle-distance meshes, each from its chunk's corner; a mesh of no vertices is not drawn.
  if (const auto* middle = play_world.get_resource<middle_cliffs::MiddleCliffState>(); middle != nullptr) {
    for (const auto& [chunk, built] : middle->built) {
      if (!built.mesh || built.mesh->vertices.empty()) continue;
      const ov_render::Vec3 place{static_cast<float>(static_cast<double>(chunk.first) * 64.0 - origin[0]),
                                  static_cast<float>(0.0 - origin[1]),
                                  static_cast<float>(static_cast<double>(chunk.second) * 64.0 - origin[2])};
      // The build's serial serves as the version here, in the place where near faces use their
      // mesh version.
      faces.push_back(face_of(middle_cliff_key(chunk.first, chunk.second), built.serial, *built.mesh, place));
    }
  }
  // Set even when no face was added, so an empty list still counts as handed over.
  hand.faces_handed = true;
  if (auto* pictures = play_world.get_resource_mut<cliffs::CliffTextures>(); pictures != nullptr) {
    hand_over_cliff_pictures(*pictures, hand);
  }
  return hand;
}

void hand_over_cliff_pictures(CliffTextures& pictures, ov_render::cliffs::HandOver& hand) {
  // While the loader is still working nothing changes and a later call tries again; after the
  // upload this returns at once.
  if (pictures.uploaded || !pictures.loader.finished()) return;
  // A slot without a picture leaves its field as it was. `uploaded` is set all the same, so a
  // missing picture is not asked for again.
  if (auto paint = textures::slot_picture(pictures.loader, 0)) hand.paint = std::move(paint);
  if (auto stones = textures::slot_picture(pictures.loader, 1)) hand.stone_maps = std::move(stones);
  pictures.uploaded = true;
  // Has to follow the two reads above, since it replaces the loader their slots belong to.
  pictures.loader = textures::texture_loader("", {});
}

}  // namespace ov_app::cliffs
