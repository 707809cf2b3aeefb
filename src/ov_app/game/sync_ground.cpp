/*
 * Updates the terrain for one frame in four calls that alternate between presenter and renderer.
 */
#include "ov_app/game/sync_ground.hpp"

#include "ov_app/present/ground/terrain_hand_over.hpp"
#include "ov_render/face/ground.hpp"

namespace ov_app::game {

void sync_terrain_step(ov_ecs::World& play_world, ov_render::Renderer& renderer) {
  // Held by reference, so the three calls below share one record.
  ov_render::terrain::HandOver& hand = sync_terrain(play_world, ov_render::terrain_table(renderer));
  ov_render::place_chunks(renderer, hand);
  sync_terrain_meshes(play_world, hand);
  ov_render::prepare_terrain(renderer, hand);
}

}  // namespace ov_app::game
