// This file defines the people system (`people_system`), the one system that creates, steps and removes
// the persons of the realm, in row 3 of `SimSet::Life`. Each tick it follows a realm change (new views),
// files finished route searches, follows the people's day clock (a jump of more than a quarter hour
// removes the calm persons, to be set up again where the new hour puts them), gathers the players as the
// persons see them, runs day set-up (a full pass after the players changed, else one of 15 slices), marks
// the active persons, and steps every person in realm-index order.
//
// Orders to persons are applied before day set-up, each person heeds the nearest player (greets, warns,
// confronts, flees) within its step, and the crowd pass follows the step.
//
// Not here yet: law and fights (outlaw places, the busy set), weather (rain counts as 0, the sky is clear),
// the players' drawn weapons and rooms, and the players' coming positions.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/people/day_plan.hpp"
#include "ov_sim/systems/people/orders.hpp"
#include "ov_sim/systems/people/people.hpp"
#include "ov_sim/systems/people/route.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <vector>

namespace ov_sim::systems::people {

// The players as the people system reads them.
using PeoplePlayers =
    ov_ecs::Query<const components::Id&, ov_ecs::Mut<components::Body>, const fighting::Combat&,
                  ov_ecs::Option<const riding::Rider&>, ov_ecs::With<components::Player>>;

// Lists the system keeps from tick to tick.
struct PeopleScratch {
  std::vector<ground::Solid> solids;
  std::vector<std::pair<double, std::uint32_t>> near;  // (squared distance, person index) round a player
  std::vector<PersonOrder> orders;                     // this tick's orders, drained from `PeopleOrders`
};

// Follows the people's day clock: drops past days' plans when the day changed and tells whether the hour
// moved on by more than a quarter hour within one tick (counted across days), which removes the calm
// persons. The first call never tells a jump.
bool follow_clock(People& people, plans::Days& days, const DayClock& clock);

// The people system. Does nothing while the simulation has no realm.
void people_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<Tuning> tuning,
                   ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<world_data::Realm> realm, ov_ecs::Res<DayClock> day_clock, ov_ecs::Res<ids::Ids> ids,
                   ov_ecs::ResMut<ground::OpenDoors> open_doors, ov_ecs::ResMut<People> people,
                   ov_ecs::ResMut<ov_sim::plans::Plans> plans, ov_ecs::ResMut<plans::Days> days,
                   ov_ecs::ResMut<route::PathJobs> path_jobs, ov_ecs::ResMut<PeopleOrders> orders,
                   ov_ecs::ResMut<events::Events> events, PeoplePlayers players, ov_ecs::Local<PeopleScratch> scratch);

}  // namespace ov_sim::systems::people
