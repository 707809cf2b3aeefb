/*
 * Carries out one build step per call, chosen by `in.step`. Where a step has both resources and a
 * system, the resources go in first, so the system finds them on its first run; a step without air
 * work changes nothing.
 */
#include "ov_app/present/air/install.hpp"

#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/cave_haze.hpp"
#include "ov_app/present/air/mist.hpp"
#include "ov_app/present/air/trails.hpp"
#include "ov_world/settle.hpp"

namespace ov_app::present::air {

void install(const Installing& in) {
  switch (in.step) {
    case BuildStep::Trails:
      trails::init_trails(in.world);
      return;
    case BuildStep::Sky:
      ov_app::air::init_air_resources(in.world);
      in.schedule.add_systems(ov_ecs::system<ov_app::air::update_air>());
      return;
    case BuildStep::CaveHazeAndMist:
      // A CaveHaze already in the world is kept with its state instead of being overwritten.
      if (in.world.get_resource<cave_haze::CaveHaze>() == nullptr) in.world.insert_resource(cave_haze::CaveHaze{});
      in.schedule.add_systems(ov_ecs::system<cave_haze::update_cave_haze>().after(&ov_world::settle::count_pending));
      if (in.world.get_resource<mist::MistState>() == nullptr) in.world.insert_resource(mist::MistState{});
      in.schedule.add_systems(ov_ecs::system<mist::update_mist>().after(&ov_world::settle::count_pending));
      return;
    default:
      return;
  }
}

}  // namespace ov_app::present::air
