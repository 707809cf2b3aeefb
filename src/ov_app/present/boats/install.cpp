/*
 * Hands the world, the schedule and a freshly opened reader to `init_boats` during
 * `BuildStep::Boats`.
 */
#include "ov_app/present/boats/install.hpp"

#include "ov_app/present/boats/boats.hpp"

namespace ov_app::present::boats {

void install(const Installing& in) {
  if (in.step == BuildStep::Boats) ov_app::boats::init_boats(in.world, in.schedule, in.open_reader());
}

}  // namespace ov_app::present::boats
