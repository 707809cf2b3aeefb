/*
 * Puts the `Interiors` state into the world during one build step and registers the index system
 * during another, ordered after `count_pending`; other steps add nothing here.
 */
#include "ov_app/present/interiors/install.hpp"

#include "ov_app/present/interiors/index.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_world/settle.hpp"

namespace ov_app::present::interiors {

void install(const Installing& in) {
  if (in.step == BuildStep::LightsAndPresenters) in.world.insert_resource(ov_app::interiors::Interiors{});
  if (in.step == BuildStep::CoverClears) {
    in.schedule.add_systems(ov_ecs::system<ov_app::interiors::index_interiors>().after(&ov_world::settle::count_pending));
  }
}

}  // namespace ov_app::present::interiors
