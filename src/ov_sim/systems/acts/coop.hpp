// This file defines the co-op system `coop_system`: what players do for each other when one of them falls. A
// player on his feet holding interact beside a downed teammate revives him over `revive_time`; a downed player
// nobody revives bleeds out after `bleed_out` and dies (taken off his boat); when nobody is left standing the
// party's defeat is announced once. It also defines `nearest_downed`, the revive-target search the use system
// shares, and the events `Revived`, `BledOut` and `PartyDefeated`.
// The events named here are declared in records/act_events.hpp, below the systems, where the presentation reads them.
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

// A reviver and a downed player may differ this much in height, metres.
inline constexpr double kReviveHeight = 1.5;
// A player who bleeds out aboard is set down this far beyond his own radius from the boat's centre, metres.
inline constexpr double kBesideBoat = 0.6841 + 0.2;

// A player as the co-op system saw him before any change of the tick.
struct CoopSnapshot {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  std::uint32_t id = 0;
  std::uint8_t state = 0;
  bool on_horse = false;
};

// The id of the downed player (state 11, not `searcher` himself) nearest to `searcher` on the ground plane,
// within `reach` plus the searcher's radius and 1.5 m of height; of equally near ones the later in `players`.
// 0 when there is none.
std::uint32_t nearest_downed(double reach, const CoopSnapshot& searcher, std::span<const CoopSnapshot> players);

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
