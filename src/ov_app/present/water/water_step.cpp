#include "ov_app/present/water/water_step.hpp"

#include "ov_app/present/boats/boats.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_app/present/water/falls_mesh.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/present/water/wakes_sync.hpp"
#include "ov_app/present/water/chunks.hpp"
#include "ov_app/present/water/sync.hpp"
#include "ov_sim/view/interpolate.hpp"

namespace ov_app::water {

void hand_over_falls(ov_ecs::World& play_world, ov_render::water::HandOver& passes) {
  if (play_world.contains_resource<falls::Falls>()) falls::sync_falls(play_world, passes);
}

void hand_over_water(ov_ecs::World& play_world, ov_render::wakes::HandOver& every_frame,
                     std::optional<ov_render::water::HandOver>& passes,
                     ov_render::models::MovingHandOver& models, BoatsFrame boats) {
  const bool ready = passes.has_value();
  const bool software = every_frame.software;
  if (ready && play_world.get_resource<water::WaterJobs>() != nullptr) {
    sync_water(play_world, *passes);
  }
  // When the boats' step runs below, the frame's boats are blended once, into its view, for the wakes too:
  // each blended the same snapshots at the same alpha for itself.
  const auto* host = ready ? play_world.get_resource<play::sim_host::SimHost>() : nullptr;
  boats::BoatsView* boats_view = host != nullptr ? play_world.get_resource_mut<boats::BoatsView>() : nullptr;
  if (boats_view != nullptr) {
    ov_sim::view::interpolate_boat_views(host->previous.boats, host->current.boats, host->alpha, boats_view->boats);
  }
  // The wakes: their ground follows the focus whether or not the world passes are in. On a software GPU the
  // default window's 512 × 512 cells took about 0.3 s a frame for the forces and 0.17 s a step: there they
  // run lean, on a 32 m window and one step a frame.
  if (play_world.contains_resource<wakes::WakeInputs>()) {
    if (boats_view != nullptr) {
      wakes::sync_wakes(play_world, every_frame, software, boats_view->boats);
    } else {
      wakes::sync_wakes(play_world, every_frame, software);
    }
  }
  if (!ready) return;
  // The menus' backdrop has water but no simulation: no waves to fold into a block and nothing afloat, so its
  // water keeps the pass's resting block. A world with a simulation host is a game, whose boats and waves the
  // boats step needs (it stops without either, naming the missing resource).
  if (host == nullptr) return;
  // The boats, whose first step is the waves they bob on, for the water shader.
  boats::sync_boats(play_world, passes, models, boats.own_id, boats.view_mode);
}

}  // namespace ov_app::water
