// This file defines `trample`, the system by which a horse ridden by a player at 7 m/s or more strikes the
// players (with friendly fire), the foes of kinds 2 and 5 and the wild animals standing in front of it and
// touching it, at most once every 2 s per victim, in the rider's name.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/horse/least_blows.hpp"
#include "ov_sim/tuning.hpp"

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
// Whom a horse may run into: players and foes, with what the tests of reach and side read.
using TrampleTargets =
    ov_ecs::Query<const components::Body&, ov_ecs::Option<const components::Kind&>,
                  ov_ecs::Option<const fighting::Foe&>, ov_ecs::Option<const ::ov_sim::riding::Rider&>,
                  ov_ecs::Has<components::Player>>;

// Place: set `Separate`, sixth and last.
void trample(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<SimClock> clock,
             ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
             ov_ecs::Option<ov_ecs::ResMut<fighting::StandInWildlife>> wildlife, TramplingHorses horses,
             TrampleTargets targets, fighting::BlowTargets blows, ov_ecs::Local<TrampleScratch> scratch);

}  // namespace ov_sim::systems::horse
