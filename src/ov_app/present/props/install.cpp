/*
 * Creates the loot, chest, arrow and grave state during the lights-and-presenters step and ignores
 * other build steps.
 */
#include "ov_app/present/props/install.hpp"

#include "ov_app/present/props/graves.hpp"
#include "ov_app/present/props/props.hpp"

namespace ov_app::present::props {

void install(const Installing& in) {
  if (in.step != BuildStep::LightsAndPresenters) return;
  presenters::init_presenters(in.world);
  graves::init_graves(in.world);
}

}  // namespace ov_app::present::props
