/*
 * Passes the terrain-and-models build step on to the models' installer, opening a reader only
 * then.
 */
#include "ov_app/present/models/install.hpp"

#include "ov_app/present/models/loading.hpp"

namespace ov_app::present::models {

void install(const Installing& in) {
  if (in.step == BuildStep::TerrainAndModels) ov_app::models::install(in.world, in.schedule, in.open_reader());
}

}  // namespace ov_app::present::models
