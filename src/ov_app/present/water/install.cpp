/*
 * Each call does the work of one build step, so the water is complete once the caller has passed
 * all three steps handled here. A reader is opened just for the two steps that load files.
 */
#include "ov_app/present/water/install.hpp"

#include "ov_app/present/water/chunks.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_app/present/water/ice.hpp"

namespace ov_app::present::water {

void install(const Installing& in) {
  switch (in.step) {
    case BuildStep::LightsAndPresenters:
      ice::init(in.world);
      return;
    case BuildStep::Water:
      ov_app::water::install(in.world, in.schedule, in.open_reader());
      return;
    case BuildStep::FallsAndPaving:
      falls::install(in.world, in.schedule, in.open_reader());
      return;
    default:
      return;
  }
}

}  // namespace ov_app::present::water
