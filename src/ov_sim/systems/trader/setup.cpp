/*
 * Sets the trader up once, then keeps its open flag and its timed stock current. While there is no
 * record, each run tries the set-up, which waits for the realm and for loaded ground round its
 * centre. The new record is placed, stocked and only then stored, and the same run goes on to the
 * upkeep below. The upkeep follows the wave state when there is one and the clock otherwise.
 */
#include "ov_sim/systems/trader/setup.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/rules/free_spot.hpp"
#include "ov_sim/systems/trader/restock.hpp"

#include <cmath>
#include <optional>

namespace ov_sim::systems::trader {

namespace {

ov_realm::Point frame_centre(const ov_realm::RealmHeader& frame) {
  if (frame.centre_point) return *frame.centre_point;
  const double c = static_cast<double>(frame.centre);
  return {c, c};
}

// Builds the record without wares, so the caller has to `restock` it before storing it. Progress
// starts at 0, which gives the first stock the lowest odds for good gear.
TraderRecord new_trader(const ground::WorldAccess& ground, const ov_realm::RealmHeader& frame,
                        std::vector<ground::Solid>& solids) {
  const StandSpot spot = trader_stand_spot(frame);
  // No other stand is ever occupied, so the search only looks at the ground.
  namespace free_spot = ov_sim::rules::free_spot;
  // When the search finds nothing the wanted spot is used as it is, so a trader is set up in
  // either case.
  const free_spot::Spot stand = free_spot::find_free_spot(ground, spot.x, spot.z, spot.start_angle, solids)
                                    .value_or(free_spot::Spot{spot.x, spot.z});
  // The heading is taken from the spot found, not the wanted one, and points away from the centre.
  return TraderRecord{
      .x = stand.x,
      .z = stand.z,
      .heading = ov_base::atan2(stand.x - spot.centre_x, stand.z - spot.centre_z),
      .next_restock = 0,
      .stock = 0,
      .progress = 0,
      .open = true,
  };
}

}  // namespace

StandSpot trader_stand_spot(const ov_realm::RealmHeader& frame) {
  const ov_realm::Point centre = frame_centre(frame);
  const double distance = ov_base::max_num(kStandShare * frame.extra_value, kLeastStandDistance);
  const double vx = frame.extra_point.x - centre.x;
  const double vz = frame.extra_point.z - centre.z;
  const double length = std::hypot(vx, vz);
  // This direction stays when the second point lies on the centre, where dividing by the length
  // would be a division by zero.
  double dx = 0.0;
  double dz = 1.0;
  if (length > 0.0) {
    dx = vx / length;
    dz = vz / length;
  }
  // With the centre at 0, radius 10 and second point (-3, -4), the direction is (-0.6, -0.8) and
  // the distance 8.5, which gives (5.1, 6.8).
  const double x = centre.x - distance * dx;
  const double z = centre.z - distance * dz;
  return {.centre_x = centre.x,
          .centre_z = centre.z,
          .x = x,
          .z = z,
          .start_angle = ov_base::atan2(x - centre.x, z - centre.z)};
}

void set_up_trader(ov_ecs::Res<SimClock> clock, ov_ecs::Res<world_data::Realm> realm,
                   ov_ecs::Res<ground::Ground> ground, ov_ecs::Option<ov_ecs::Res<WaveState>> waves,
                   ov_ecs::ResMut<Trader> trader, ov_ecs::ResMut<SimRng> rng, ov_ecs::ResMut<events::Events> events,
                   ov_ecs::Local<TraderScratch> scratch) {
  if (!trader.read().trader) {
    if (!*realm) return;
    const ov_realm::RealmHeader& frame = (*realm)->header;
    const ov_realm::Point centre = frame_centre(frame);
    if (!(*ground)->area_loaded(centre.x - kLoadedReach, centre.z - kLoadedReach, centre.x + kLoadedReach,
                                centre.z + kLoadedReach)) {
      return;
    }
    TraderRecord record = new_trader(**ground, frame, scratch->solids);
    // This also moves `next_restock` 9000 ticks ahead, so the timer check at the end does not draw
    // a second stock in the same run.
    restock(record, *rng, clock->ticks, *events);
    trader->trader = std::move(record);
  }
  // Written only when something changes, so that a quiet tick leaves the trader unmarked.
  const TraderRecord& now = *trader.read().trader;
  // A waves game returns before the timer, so `next_restock` has no effect there and stocks change
  // through `tick_trader`.
  if (waves) {
    const bool open = !waves->in_wave;
    if (now.open != open) trader->trader->open = open;
    return;
  }
  if (!now.open) trader->trader->open = true;
  if (clock->ticks >= now.next_restock) restock(*trader->trader, *rng, clock->ticks, *events);
}

}  // namespace ov_sim::systems::trader
