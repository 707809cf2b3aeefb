/*
 * Maps build steps to the ground presenters' own installers. The build calls `install` with a
 * step, and the switch adds just that step's resources and systems, so the order between
 * presenters is set by the caller's order of steps. Within a step, order at run time comes from
 * the `after` links given to the schedule.
 */
#include "ov_app/present/ground/install.hpp"

#include "ov_app/present/air/air.hpp"
#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_app/present/ground/cover.hpp"
#include "ov_app/present/ground/cover_grow.hpp"
#include "ov_app/present/ground/cover_stones.hpp"
#include "ov_app/present/ground/ground_jobs.hpp"
#include "ov_app/present/ground/middle_cliffs.hpp"
#include "ov_app/present/ground/paved.hpp"
#include "ov_app/present/ground/stones.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_app/present/ground/terrain_light.hpp"
#include "ov_world/settle.hpp"

namespace ov_app::present::ground {

void install(const Installing& in) {
  switch (in.step) {
    case BuildStep::GroundJobs:
      terrain::init_ground_jobs(in.world);
      return;
    case BuildStep::TerrainAndModels:
      terrain::install(in.world, in.schedule);
      return;
    case BuildStep::Cliffs:
      cliffs::install(in.world, in.schedule, in.root);
      // Each `open_reader()` call hands its result to one installer, so presenters do not take
      // each other's file replies.
      middle_cliffs::install(in.world, in.schedule, in.open_reader());
      return;
    case BuildStep::CoverInputs:
      cover::install(in.world, in.schedule, in.open_reader());
      cover::install_growth(in.world, in.schedule, in.open_reader());
      return;
    case BuildStep::Sky:
      // Right after the air's system, which the land light reads.
      in.world.init_resource<terrain_light::LandLight>();
      in.schedule.add_systems(ov_ecs::system<terrain_light::update_land_light>().after(&ov_app::air::update_air));
      in.schedule.add_systems(
          ov_ecs::system<terrain_light::settle_land_light>().after(&terrain_light::update_land_light));
      return;
    case BuildStep::FallsAndPaving:
      paved::install(in.world, in.schedule, in.open_reader());
      return;
    case BuildStep::CaveHazeAndMist:
      // A stone state or cover stone state already in the world is kept; a fresh one goes in only
      // where there is none.
      if (in.world.get_resource<stones::StoneState>() == nullptr) in.world.insert_resource(stones::StoneState{});
      if (in.world.get_resource<cover_stones::CoverStones>() == nullptr) {
        in.world.insert_resource(cover_stones::CoverStones{});
      }
      in.schedule.add_systems(ov_ecs::system<stones::update_stones>().after(&ov_world::settle::count_pending));
      return;
    // Steps without a ground share add nothing.
    default:
      return;
  }
}

}  // namespace ov_app::present::ground
