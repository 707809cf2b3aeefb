// This file defines `set_up_trader`, the system that stands the world's one travelling trader at its place
// once the realm and the ground around the realm's centre are there, keeps its open flag, and renews its stock
// on the timer in the exploration game. `trader_stand_spot` is where it wants to stand, public for its tests.
//
// The realm's frame is read from its header: `centre_point` (the centre, when given), `centre` (the
// whole-metre coordinate used for both centre coordinates otherwise), `extra_value` (the radius, metres: the
// radius of the world's play circle, not the square's `half_extent`) and `extra_point` (the frame's second
// point, away from which the trader stands).
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/world_data.hpp"

#include <vector>

namespace ov_sim::systems::trader {

// Where the trader wants to stand and where its search for a free spot starts.
struct StandSpot {
  double centre_x = 0.0;  // the realm's centre
  double centre_z = 0.0;
  double x = 0.0;  // the wanted spot
  double z = 0.0;
  double start_angle = 0.0;  // radians: atan2 of the spot's x and z offsets from the centre
};

// The trader stands max(0.85 × the frame radius, 3.5) m from the realm's centre, on the side away from the
// frame's second point; when that point is the centre itself, on the side of -z.
StandSpot trader_stand_spot(const ov_realm::RealmHeader& frame);

// The trader waits for the world to be loaded this far round the centre, metres on each side.
inline constexpr double kLoadedReach = 8.0;
// The trader stands at least this far from the centre, metres.
inline constexpr double kLeastStandDistance = 3.5;
// The share of the frame radius the trader stands from the centre.
inline constexpr double kStandShare = 0.85;

// The scratch of the free-spot search, kept between runs.
struct TraderScratch {
  std::vector<ground::Solid> solids{};
};

// The set-up system. Place: set `WorldState`, before the keepers. Once set up: in a waves game open exactly
// while no wave is under way; otherwise open, and restocked when the clock reaches `next_restock`.
void set_up_trader(ov_ecs::Res<SimClock> clock, ov_ecs::Res<world_data::Realm> realm,
                   ov_ecs::Res<ground::Ground> ground, ov_ecs::Option<ov_ecs::Res<WaveState>> waves,
                   ov_ecs::ResMut<Trader> trader, ov_ecs::ResMut<SimRng> rng, ov_ecs::ResMut<events::Events> events,
                   ov_ecs::Local<TraderScratch> scratch);

}  // namespace ov_sim::systems::trader
