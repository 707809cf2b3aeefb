// This file defines who the creatures live around: `Watchers`, the players who are up this tick, with where
// each stands and which way each faces, rebuilt first in the `Life` set by `watchers_system`; and `LifeIds`,
// the counter from which every farm beast and wild animal takes its id (`take_life_id`). The beasts and
// wildlife systems (`systems/life/`) spawn, step and retire their creatures around the watchers.
//
// Life ids count up from 2^31, so they never meet the ids of persons, players and horses, which
// `ids::Ids` hands out from 1.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::residency {

// One player who is up, as the creatures see it. The height of the body is not kept.
struct Watcher {
  double x = 0.0;         // the body's position, metres
  double z = 0.0;
  double facing_x = 0.0;  // −sin heading: with `facing_z` the unit vector the player faces on the ground
  double facing_z = 0.0;  // −cos heading
  std::uint32_t id = 0;   // the player's `components::Id`

  friend bool operator==(const Watcher&, const Watcher&) = default;
};

// The players who are up this tick, in ascending id order. Rebuilt in full every tick; the list keeps its
// storage, so a steady world allocates nothing.
struct Watchers {
  std::vector<Watcher> list;

  friend bool operator==(const Watchers&, const Watchers&) = default;
};

// The first life id, 2^31.
inline constexpr std::uint32_t kFirstLifeId = 0x80000000u;

// The next life id to hand out; always within 2^31 ..= 2^32 − 1.
struct LifeIds {
  std::uint32_t next = kFirstLifeId;

  friend bool operator==(const LifeIds&, const LifeIds&) = default;
};

// Hands out the next life id and moves the counter on; after 2^32 − 1 it wraps back to 2^31. A counter of 0
// is a broken invariant and stops the program with "ids past zero".
std::uint32_t take_life_id(LifeIds& ids);

// The players the watchers are made of.
using WatcherPlayers = ov_ecs::Query<const components::Id&, const components::Body&, const fighting::Combat&,
                                     ov_ecs::With<components::Player>>;

// The last fight state of a player who is up: 11 is down, 13 dead, and the states between are not up either.
inline constexpr std::uint8_t kLastUpState = 10;

// Rebuilds the watchers from the players in the id map, smallest id first, leaving out the players who are
// down, dead or otherwise past state 10, and ids whose entity is gone.
void rebuild_watchers(const ids::Ids& ids, const WatcherPlayers& players, Watchers& watchers);

// The watchers system, row 1 of `SimSet::Life`.
void watchers_system(ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<Watchers> watchers, WatcherPlayers players);

}  // namespace ov_sim::residency
