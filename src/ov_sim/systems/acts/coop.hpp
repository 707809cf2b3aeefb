// This file defines the co-op system `coop_system`: what players do for each other when one of them falls. A
// player on his feet holding interact beside a downed teammate revives him over `revive_time`; a downed player
// nobody revives bleeds out after `bleed_out` and dies (taken off his boat); when nobody is left standing the
// party's defeat is announced once. Its revive-target search, `nearest_downed`, which the use system shares,
// and its events `Revived`, `BledOut` and `PartyDefeated` are declared below the systems, where the
// presentation reads them: records/revive.hpp and records/act_events.hpp.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/revive.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/coop.hpp"
#include "ov_sim/tuning.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::acts {

// A player who bleeds out aboard is set down his own radius, then the hull's half-width 0.6841, then 0.2 of
// water from the boat's centre, metres, added in that order.
inline constexpr double kHullHalfWidth = 0.6841;
inline constexpr double kBesideHull = 0.2;

using CoopPlayers =
    ov_ecs::Query<const components::Id&, components::Body&, components::Health&, fighting::Combat&,
                  belongings::Mortal&, ov_ecs::Option<const riding::Rider&>, ov_ecs::Option<boating::Aboard&>,
                  ov_ecs::With<components::Player>>;

// The players, their snapshots and the revived of a run; kept between runs for their storage.
struct CoopScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> players{};
  std::vector<CoopSnapshot> snapshots{};
  std::vector<std::uint32_t> revived{};
};

// The co-op system.
void coop_system(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<resources::Inputs> inputs,
                 ov_ecs::Res<ids::Ids> ids, ov_ecs::Option<ov_ecs::Res<WaveState>> waves,
                 ov_ecs::ResMut<coop::Coop> coop, ov_ecs::ResMut<boating::Boats> boats,
                 ov_ecs::ResMut<events::Events> events, CoopPlayers players, ov_ecs::Local<CoopScratch> scratch);

}  // namespace ov_sim::systems::acts
