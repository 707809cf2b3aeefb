/*
 * Adds each group of figure records to the world at its own build step and does nothing at the
 * others.
 */
#include "ov_app/present/figures/install.hpp"

#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/figures/presenter.hpp"

namespace ov_app::present::figures {

void install(const Installing& in) {
  if (in.step == BuildStep::Party) in.world.insert_resource(bubbles::Bubbles{});
  // The Party step also returns here, so it adds the bubbles alone.
  if (in.step != BuildStep::Figures) return;
  ov_app::figures::init_figures(in.world);
  animals::init_animals(in.world);
  carts::insert_carts(in.world);
}

}  // namespace ov_app::present::figures
