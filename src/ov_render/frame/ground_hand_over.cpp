#include "ov_render/frame/ground_hand_over.hpp"

#include "ov_render/frame/renderer.hpp"
#include "ov_render/frame/world.hpp"
#include "ov_render/frame/world/passes.hpp"
#include "ov_render/frame/world/stone_maps.hpp"
#include "ov_render/passes/ground/far_prepare.hpp"
#include "ov_render/passes/ground/walls_prepare.hpp"

namespace ov_render {

terrain::HandOver terrain_hand_over(Renderer& renderer) {
  return {renderer.device, renderer.queue, renderer.world.passes().terrain};
}

cliffs::HandOver cliffs_hand_over(Renderer& renderer) {
  Renderer* owner = &renderer;
  return {.device = renderer.device,
          .queue = renderer.queue,
          .faces = renderer.world.passes().cliff_faces,
          .set_paint =
              [owner](const PictureLevels& paint) {
                world::set_cliff_paint(owner->world.passes(), owner->device, owner->queue, paint);
              },
          .set_stone_maps =
              [owner](const PictureLevels& stones) {
                owner->stones.group = world::stone_maps(owner->device, owner->queue, owner->stones.layout,
                                                        owner->stones.sampler, stones);
                share_stone_maps(*owner);
              }};
}

cover::HandOver cover_hand_over(Renderer& renderer) {
  return {renderer.device, renderer.queue, renderer.world.passes().cover};
}

walls::HandOver& walls_hand_over(Renderer& renderer) {
  static_cast<void>(renderer.world.passes());  // the world's message before the passes are in
  return renderer.world.walls_handed;
}

void prepare_walls(Renderer& renderer) {
  world::WorldPasses& passes = renderer.world.passes();
  walls::HandOver& handed = renderer.world.walls_handed;
  if (handed.kit) {
    walls::set_kit(passes.wall_draws, renderer.device, renderer.queue, *handed.kit);
    handed.kit.reset();
  }
  walls::prepare_chunks(passes.walls, renderer.device, renderer.queue, handed);
  // The insides' pieces of the interiors shown, as the interiors presenter left them in the world record this
  // frame (its step runs before this one). Compared every frame, so passes built anew get them too.
  walls::set_shown(passes.wall_draws, renderer.world.interiors);
}

far::HandOver& far_hand_over(Renderer& renderer) {
  static_cast<void>(renderer.world.passes());  // the world's message before the passes are in
  return renderer.world.far_handed;
}

void prepare_far(Renderer& renderer) {
  far::prepare(renderer.world.passes().far, renderer.device, renderer.queue, renderer.world.far_handed);
}

}  // namespace ov_render
