#include "ov_app/testing/townsfolk_scene.hpp"

#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/present/walls/building_walls.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_app/testing/kit_walls.hpp"
#include "ov_app/testing/sample_scene.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_sim/ground.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <utility>

namespace ov_app::testing {

TownsfolkShot draw_sample_townsfolk(ov_render::Renderer& renderer, bool folk, bool houses) {
  TownsfolkShot shot;
  ov_render::shots::ensure_world(renderer, ov_render::world::WorldParts{.terrain = true, .walls = houses});
  play::sim_host::SimHost host = sample_town_game(30);
  const ov_sim::ground::WorldAccess& ground = *host.sim.world.resource<ov_sim::ground::Ground>();

  // The ground of the chunks (−2, −1) to (1, 1): the houses' row along z = 70, the knight's start north of it
  // and the land beyond as far as the view reaches.
  renderer.world.passes().terrain.chunks.clear();
  ov_render::shots::add_ground(renderer, -128.0f, -64.0f, 4, 3, [&](float x, float z) {
    ov_render::shots::GroundSample s = ov_render::shots::plain_grass();
    s.height = static_cast<float>(ground.height_at(x, z));
    return s;
  });

  // The knight's eyes at his start, looking south over the houses' row and a little down; with the houses,
  // 8 m higher, looking down over their roofs into the yards before them.
  const auto knight = host.current.entities.front().pos;
  const ov_render::Vec3 eye{static_cast<float>(knight[0]), static_cast<float>(knight[1]) + (houses ? 9.6f : 1.6f),
                            static_cast<float>(knight[2])};
  const ov_render::Vec3 target{static_cast<float>(sample::kPeopleStartX), eye[1] - (houses ? 10.0f : 2.5f), 66.0f};

  ov_render::renderer_models(renderer);
  ov_ecs::World world;
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.spawn(ov_world::WorldPos{knight[0], knight[1], knight[2]}, ov_world::streaming::StreamFocus{});
  if (houses) {
    world.insert_resource(loaded_sample_kit());
    for (std::int32_t j = -1; j <= 1; ++j) {
      for (std::int32_t i = -2; i <= 1; ++i) {
        ov_world::streaming::Chunk chunk;
        chunk.coord = {i, j};
        world.spawn(std::move(chunk), walls::Walls{sample_walls({i, j}), 1});
      }
    }
    hand_over_scene_walls(world, renderer);
  }
  for (const ov_sim::view::PersonView& p : host.current.people) shot.persons.push_back({p.x, p.y, p.z});
  if (!folk) {
    host.current.people.clear();
    host.previous.people.clear();
  }
  world.insert_resource(std::move(host));
  sync_figures_span(world, renderer);
  for (const auto& figure : renderer.figures.frame.instances)
    shot.pushed += figure.sheet == people::kMannequinSheet ? 1 : 0;

  shot.input = daylight_view(renderer, eye, target, 1.0f);
  draw_twice(renderer, shot.input);
  return shot;
}

}  // namespace ov_app::testing
