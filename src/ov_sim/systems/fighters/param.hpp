// This file defines `FightersParam`, the one system parameter of the three fighter systems of the `Foes` set
// (carrying out fight orders, the main fighter system and the mounted riders), `PendingFighter`, a fighter
// enlisted but not yet spawned, and `PlayerView` with `collect_player_views`, the players as the fighters look
// at them each run. Each holding system has its own command queue and its own map of pending fighters; the
// resources are shared. Blows and their resources are reached through `combat::FightParam` beside it.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/people_orders.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/fighters/mounted/way.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace ov_sim::systems::fighters {

// The components of a fighter that is enlisted but not yet spawned; `spawn_pending_fighters` (enlist.hpp)
// makes them a being.
struct PendingFighter {
  PersonFight fight{};
  fighting::Foe foe{};
  components::Body body{};
  components::Health health{};
  components::Id id{};  // the fresh simulation id
  friend bool operator==(const PendingFighter&, const PendingFighter&) = default;
};

// A holding system's pending fighters by person id.
using PendingFighters = std::map<std::uint32_t, PendingFighter>;

// The horses the fighters ride and release: beings with a horse's records that are neither foes nor players.
using HorsesQuery = ov_ecs::Query<components::Body&, riding::Horse&, riding::Reins&, ov_ecs::Without<fighting::Foe>,
                                  ov_ecs::Without<components::Player>>;
using RidersQuery = ov_ecs::Query<const riding::Rider&, ov_ecs::With<components::Player>>;
using FootingsQuery = ov_ecs::Query<const collision::Footing&>;
using WaysQuery = ov_ecs::Query<mounted::RiderWay&>;

// The fighters' parameter. Resources marked "write" in the description are `ResMut`.
struct FightersParam {
  ov_ecs::Commands commands;
  ov_ecs::ResMut<Fights> st;
  ov_ecs::ResMut<FightOrders> orders;
  ov_ecs::ResMut<Strikes> strikes;
  ov_ecs::ResMut<law::LawNotes> notes;
  ov_ecs::Res<people::People> people;
  ov_ecs::ResMut<people::PeopleOrders> porders;
  ov_ecs::ResMut<law::Law> law;
  ov_ecs::Res<world_data::Realm> realm;
  ov_ecs::Res<WorldOptions> options;
  ov_ecs::Res<DayClock> day;
  RidersQuery riders;
  FootingsQuery footings;
  HorsesQuery horses;
  WaysQuery ways;
  ov_ecs::Local<PendingFighters> pending;

  using ecs_params = ov_ecs::Fields<&FightersParam::commands, &FightersParam::st, &FightersParam::orders,
                                    &FightersParam::strikes, &FightersParam::notes, &FightersParam::people,
                                    &FightersParam::porders, &FightersParam::law, &FightersParam::realm,
                                    &FightersParam::options, &FightersParam::day, &FightersParam::riders,
                                    &FightersParam::footings, &FightersParam::horses, &FightersParam::ways,
                                    &FightersParam::pending>;
};

// A player as the fighters see it in one run.
struct PlayerView {
  double vx = 0.0;  // horizontal velocity: of its horse while it rides one the horses query knows
  double vz = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;  // radians
  double radius = 0.0;
  ov_ecs::Entity entity{};
  std::uint32_t id = 0;       // simulation id
  std::uint8_t footing = 0;   // its `Footing::in_cave`; 0 without a `Footing`
  std::uint8_t combat = 0;    // its `Combat::state`; at most 10
  std::uint8_t riding = 0;    // 1 when its `Rider` names a horse, known or not
  friend bool operator==(const PlayerView&, const PlayerView&) = default;
};

// Fills `out` (cleared first, storage kept) with one view per player whose combat state is at most 10, in
// ascending player id.
void collect_player_views(FightersParam& fp, combat::FightParam& fight, std::vector<PlayerView>& out);

// The view of player `id` in `views` (ascending id), or null.
const PlayerView* find_view(const std::vector<PlayerView>& views, std::uint32_t id);

// The person's record in `People` (sorted by realm index), or null when it has none.
const people::Person* find_person(const people::People& people, std::uint32_t person);

}  // namespace ov_sim::systems::fighters
