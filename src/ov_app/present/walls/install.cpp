/*
 * Forwards the walls build step to the walls module's own `install`; other steps add nothing.
 */
#include "ov_app/present/walls/install.hpp"

#include "ov_app/present/walls/building_walls.hpp"

namespace ov_app::present::walls {

void install(const Installing& in) {
  if (in.step == BuildStep::Walls) ov_app::walls::install(in.world, in.schedule, in.root);
}

}  // namespace ov_app::present::walls
