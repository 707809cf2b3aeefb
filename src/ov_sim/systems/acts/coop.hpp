// This file defines the co-op system `coop_system`: what players do for each other when one of them falls. A
// player on his feet holding interact beside a downed teammate revives him over `revive_time`; a downed player
// nobody revives bleeds out after `bleed_out` and dies (taken off his boat); when nobody is left standing the
// party's defeat is announced once. It also defines `nearest_downed`, the revive-target search the use system
// shares, and the events `Revived`, `BledOut` and `PartyDefeated`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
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

// A fallen or downed player got up: raised by a scroll (`scroll` 1) or revived by a teammate (0).
struct Revived {
  static constexpr std::uint8_t kKind = 0x2e;
  static constexpr std::string_view kName = "revived";
  std::uint32_t player = 0;
  std::uint32_t reviver = 0;
  std::uint8_t scroll = 0;
  friend bool operator==(const Revived&, const Revived&) = default;
};

// A downed player bled out; the death event follows.
struct BledOut {
  static constexpr std::uint8_t kKind = 0x36;
  static constexpr std::string_view kName = "bledOut";
  std::uint32_t player = 0;
  friend bool operator==(const BledOut&, const BledOut&) = default;
};

// Nobody of the party is left standing.
struct PartyDefeated {
  static constexpr std::uint8_t kKind = 0x38;
  static constexpr std::string_view kName = "partyDefeated";
  std::uint32_t wave = 0;  // the wave reached; 0 outside the attack-waves game
  friend bool operator==(const PartyDefeated&, const PartyDefeated&) = default;
};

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
