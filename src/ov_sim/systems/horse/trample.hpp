// This file defines `trample`, the system by which a horse ridden by a player at 7 m/s or more strikes the
// players (with friendly fire), the foes of kinds 2 and 5 and the wild animals standing in front of it and
// touching it, at most once every 2 s per victim, in the rider's name; and `animals_near`, the strikable wild
// animals around a point.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace ov_sim::systems::horse {

// One target a horse strikes this tick.
struct TrampleHit {
  ov_ecs::Entity entity;
  std::uint32_t id = 0;
  bool player = false;
};

// A player or foe a horse might run into, with where it stands (nothing in this system moves it).
struct TrampleCandidate {
  ov_ecs::Entity entity;
  std::uint32_t id = 0;
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  bool player = false;
};

// The lists the trampling reuses between runs.
struct TrampleScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> ids;
  std::vector<TrampleCandidate> candidates;  // in id order
  std::vector<TrampleHit> hits;
  std::vector<std::uint32_t> animals;
};

using TramplingHorses = ov_ecs::Query<const components::Body&, ::ov_sim::riding::Horse&,
                                      ov_ecs::Without<components::Player>, ov_ecs::Without<fighting::Foe>>;
// The players' seats: a mounted player is never run down. Bodies, fight states and foes are read through the
// fight parameter's own queries, which the blows write.
using TrampleSeats = ov_ecs::Query<const ::ov_sim::riding::Rider&, ov_ecs::With<components::Player>>;

// Fills `out` with the ids, ascending, of the wild animals that blows may hurt within `radius` of (x, z).
void animals_near(const Wildlife& wildlife, double x, double z, double radius, std::vector<std::uint32_t>& out);

// Place: set `Separate`, sixth and last. The blows are the fighting code's: a player is struck as by another
// player, a foe takes a plain blow, a wild animal a plain strike.
void trample(combat::FightParam fight, ov_ecs::Option<ov_ecs::ResMut<Wildlife>> wildlife, TramplingHorses horses,
             TrampleSeats seats, ov_ecs::Local<TrampleScratch> scratch);

}  // namespace ov_sim::systems::horse
