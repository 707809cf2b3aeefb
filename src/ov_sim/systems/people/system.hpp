// This file defines the people system (`people_system`), the one system that creates, steps and removes
// the persons of the realm, in row 3 of `SimSet::Life`. Each tick it follows a realm change (new views),
// files finished route searches, follows the people's day clock (a jump of more than a quarter hour
// removes the calm persons, to be set up again where the new hour puts them), gathers the players as the
// persons see them, asks for the day plans round where each player is coming (the waystone it travels to,
// the spot it wakes or is carried to, so that the persons there are ready when it arrives), runs day set-up
// (a full pass after the players changed, else one of 15 slices), marks the active persons, and steps every
// person in realm-index order.
//
// Orders to persons are applied before day set-up, each person heeds the nearest player (greets, warns,
// confronts, flees) within its step, and the crowd pass follows the step.
//
// What the neighbours give the step: the rain the persons shelter from (the weather timeline, blended as the
// people feel it, `rain_now`), the sky of the play weather, the places where players are outlaws (the law's
// bounties, `outlaw_places`) and the persons that the law, the fights and the funerals drive this tick
// (`busy_persons`), which day set-up leaves alone and the activity pass keeps pinned.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/records/doors.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/graves.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/systems/law/building_index.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/systems/people/day_plan.hpp"
#include "ov_sim/systems/people/orders.hpp"
#include "ov_sim/systems/people/route.hpp"
#include "ov_sim/systems/travel.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::people {

// The players as the people system reads them: where they stand and face, whether a weapon is out or a
// blow under way, whether they ride, the room they are in, and what tells where they are coming
// (`travel::coming_position`).
using PeoplePlayers =
    ov_ecs::Query<const components::Id&, ov_ecs::Mut<components::Body>, const fighting::Combat&,
                  ov_ecs::Option<const riding::Rider&>, ov_ecs::Option<const doors::Indoors&>,
                  ov_ecs::Option<const travel::Journey&>, ov_ecs::Option<const belongings::Mortal&>,
                  ov_ecs::Option<const save::Wake&>, ov_ecs::With<components::Player>>;

// Lists the system keeps from tick to tick.
struct PeopleScratch {
  std::vector<ground::Solid> solids;
  std::vector<std::pair<double, std::uint32_t>> near;  // (squared distance, person index) round a player
  std::vector<PersonOrder> orders;                     // this tick's orders, drained from `PeopleOrders`
  std::vector<std::uint32_t> busy;                     // `busy_persons` of the tick
  law::BuildingIndexCache buildings;                   // the law's building index of the realm, for sight
  std::vector<std::pair<std::uint32_t, std::int32_t>> outlaw_places;  // `outlaw_places` of the tick
};

// The rain as the persons feel it at tick `now`: the timeline's rain of the segment in force, blended in
// from the one before it without the flutter of the play weather, and while it eases the rain it eases from
// and the seconds since it began to ease. Dry in the clear climate. May grow the timeline.
RainNow rain_now(ov_rules::weather::WeatherTimeline& timeline, std::int64_t now, double hour_seconds);

// Fills `out` with (body, place) for every sighted player and realm place where the player is an outlaw:
// owing 1 or more there, 30 or more in the place's town, or 100 or more in all. Sightings in order, places
// ascending.
void outlaw_places(const law::Law& law, const People& people, std::uint32_t place_count,
                   std::vector<std::pair<std::uint32_t, std::int32_t>>& out);

// Fills `out` with the realm indices, ascending and each once, of the persons that other systems drive this
// tick: every person a fight has taken up, the watch taking part in a law record's hunt, stop or escort, and
// the dead and the mourners of the funerals.
void busy_persons(const law::Law& law, const fighters::Fights& fights, const graves::Graves& graves,
                  std::vector<std::uint32_t>& out);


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
                   ov_ecs::ResMut<events::Events> events, ov_ecs::Res<combat::status::PlayWeather> weather,
                   ov_ecs::ResMut<ov_rules::weather::WeatherTimeline> timeline, ov_ecs::Res<law::Law> law,
                   ov_ecs::Res<fighters::Fights> fights, ov_ecs::Res<graves::Graves> graves, PeoplePlayers players,
                   ov_ecs::Local<PeopleScratch> scratch);

}  // namespace ov_sim::systems::people
