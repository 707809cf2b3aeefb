/*
 * Acts at the `Places` build step alone, so `open_reader` is not called at any other step.
 */
#include "ov_app/present/places/install.hpp"

#include "ov_app/present/places/places.hpp"

namespace ov_app::present::places {

void install(const Installing& in) {
  if (in.step == BuildStep::Places) ov_app::places::install(in.world, in.schedule, in.open_reader());
}

}  // namespace ov_app::present::places
