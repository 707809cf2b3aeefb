#include "ov_app/present/ground/cliffs_hand_over.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_app/present/ground/middle_cliffs.hpp"
#include "ov_render/passes/ground/cliffs.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <utility>

namespace ov_app::cliffs {
namespace {

ov_render::cliffs::CliffMesh upload_of(const cliffs::CliffMesh& mesh) {
  ov_render::cliffs::CliffMesh out;
  out.vertices = std::as_bytes(std::span(mesh.vertices));
  out.vertex_count = static_cast<std::uint32_t>(mesh.vertices.size());
  out.box_min = {mesh.min[0], mesh.min[1], mesh.min[2]};
  out.box_max = {mesh.max[0], mesh.max[1], mesh.max[2]};
  out.shadow = mesh.shadow;
  out.pass = mesh.pass;
  return out;
}

}  // namespace

std::uint64_t middle_cliff_key(std::int32_t x, std::int32_t z) {
  return (std::uint64_t{0xFA} << 56) | (std::uint64_t{static_cast<std::uint32_t>(z) & 0xFFFFFFu} << 24) |
         std::uint64_t{static_cast<std::uint32_t>(x) & 0xFFFFFFu};
}

void hand_over_cliff_chunks(ov_ecs::World& play_world, const ov_render::cliffs::HandOver& handed) {
  const std::array<double, 3> origin = game::resource_render_origin(play_world).origin;
  ov_render::cliffs::CliffsPass& pass = handed.faces;
  // Meshes of this frame's chunks and middle cliffs that the pass holds after the walk: when they are all it
  // holds, none left and no set of alive keys is needed (a steady frame builds none).
  std::size_t kept = 0;
  const auto hand = [&](std::uint64_t key, std::uint32_t version, const cliffs::CliffMesh& mesh,
                        const ov_render::Vec3& place) {
    const auto found = pass.chunks.find(key);
    if (found != pass.chunks.end() && found->second.version == version) {
      ov_render::cliffs::move_chunk(pass, handed.queue, key, place);
      ++kept;
      return;
    }
    ov_render::cliffs::set_chunk(pass, handed.device, handed.queue, key, upload_of(mesh), place);
    if (const auto made = pass.chunks.find(key); made != pass.chunks.end()) {
      made->second.version = version;
      ++kept;
    }
  };
  // Nothing in either walk reaches the world's resources: the held state is used where it lies.
  const auto walk = [&](auto&& visit) {
    sync_scratch::held_state<ov_ecs::Entity, const ov_world::streaming::Chunk&, const cliffs::CliffMeshes&>(play_world)
        .query(play_world)
        .each(visit);
  };
  walk([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk, const cliffs::CliffMeshes& meshes) {
    const ov_render::Vec3 place{static_cast<float>(static_cast<double>(chunk.coord.i) * 64.0 - origin[0]),
                                static_cast<float>(0.0 - origin[1]),
                                static_cast<float>(static_cast<double>(chunk.coord.j) * 64.0 - origin[2])};
    hand(entity.to_bits(), meshes.version, *meshes.mesh, place);
  });
  // The middle-distance meshes, each from its chunk's corner; a mesh of no vertices is not drawn.
  const auto* middle = play_world.get_resource<middle_cliffs::MiddleCliffState>();
  if (middle != nullptr) {
    for (const auto& [chunk, built] : middle->built) {
      if (!built.mesh || built.mesh->vertices.empty()) continue;
      const ov_render::Vec3 place{static_cast<float>(static_cast<double>(chunk.first) * 64.0 - origin[0]),
                                  static_cast<float>(0.0 - origin[1]),
                                  static_cast<float>(static_cast<double>(chunk.second) * 64.0 - origin[2])};
      hand(middle_cliff_key(chunk.first, chunk.second), built.serial, *built.mesh, place);
    }
  }
  std::size_t removed = 0;
  if (pass.chunks.size() != kept) [[unlikely]] {
    // Some chunk left: the keys of this frame, then every mesh without one goes.
    sync_scratch::KeySet alive = sync_scratch::take_alive_keys(play_world);
    walk([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk&, const cliffs::CliffMeshes&) {
      alive.insert(entity.to_bits());
    });
    if (middle != nullptr) {
      for (const auto& [chunk, built] : middle->built) {
        if (built.mesh && !built.mesh->vertices.empty()) alive.insert(middle_cliff_key(chunk.first, chunk.second));
      }
    }
    for (auto it = pass.chunks.begin(); it != pass.chunks.end();) {
      if (alive.contains(it->first)) {
        ++it;
        continue;
      }
      ov_render::cliffs::set_box(pass.boxes, it->first, nullptr);
      it = pass.chunks.erase(it);
      ++removed;
    }
    sync_scratch::put_alive_keys(play_world, std::move(alive));
  }
  if (removed > 0) pass.changes += 1;
  if (auto* pictures = play_world.get_resource_mut<cliffs::CliffTextures>(); pictures != nullptr) {
    hand_over_cliff_pictures(*pictures, handed);
  }
}

void hand_over_cliff_pictures(CliffTextures& pictures, const ov_render::cliffs::HandOver& handed) {
  if (pictures.uploaded || !pictures.loader.finished()) return;
  if (const auto paint = textures::slot_picture(pictures.loader, 0)) handed.set_paint(*paint);
  if (const auto stones = textures::slot_picture(pictures.loader, 1)) handed.set_stone_maps(*stones);
  pictures.uploaded = true;
  pictures.loader = textures::texture_loader("", {});
}

}  // namespace ov_app::cliffs
