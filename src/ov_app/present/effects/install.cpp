/*
 * Sets up the effects' state at the LightsAndPresenters build step and ignores other steps.
 */
#include "ov_app/present/effects/install.hpp"

#include "ov_app/present/effects/effects.hpp"

namespace ov_app::present::effects {

void install(const Installing& in) {
  if (in.step == BuildStep::LightsAndPresenters) ov_app::effects::init(in.world);
}

}  // namespace ov_app::present::effects
