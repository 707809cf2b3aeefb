// This file defines the social acts players show each other (waving, cheering, pointing, saluting, sitting,
// dancing, laughing, bowing) and the two systems that run them on a player's `belongings::Social`:
//
// - `hold_for_social_acts` (set `PlayerItems`, after travel) wipes the movement of a player on foot while an
//   act holds him, and turns the end of a seat into one second of getting up;
// - `social_acts_system` (set `PlayerMove`, last) ends acts that ran out or were broken, starts the act chosen
//   on the emote wheel under the rate limit, and raises `SocialActStarted`.
//
// Acts change nothing but `Social`; figures and sounds follow the event.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::acts {

// The acts, by their code in `Social::act`.
enum class Act : std::uint8_t { Wave = 0, Cheer = 1, Point = 2, Salute = 3, Sit = 4, Dance = 5, Laugh = 6, Bow = 7 };

// One act as the emote wheel offers it.
struct ActRow {
  std::string_view name;        // the wheel's label
  std::optional<double> lasts;  // seconds after which it ends by itself; none for acts that last until broken
  bool in_saddle;               // may be shown on horseback
};

// The acts in code order.
inline constexpr std::array<ActRow, 8> kActs = {{
    {"Wave", 2.4, true},
    {"Cheer", 2.6, true},
    {"Point", 2.6, true},
    {"Salute", 2.2, true},
    {"Sit", std::nullopt, false},
    {"Dance", std::nullopt, false},
    {"Laugh", 2.8, true},
    {"Bow", 2.4, false},
}};

// The fewest ticks between two act starts; the token count of a first act, the most tokens, and the seconds
// in which one token grows back.
inline constexpr std::uint64_t kActGap = 15;
inline constexpr double kFirstTokens = 3.0;
inline constexpr double kMostTokens = 4.0;
inline constexpr double kTokenSeconds = 3.0;
// Ticks of getting up after a seat.
inline constexpr std::uint64_t kRisingTicks = 30;

// A player started an act.
struct SocialActStarted {
  static constexpr std::uint8_t kKind = 0x2b;
  static constexpr std::string_view kName = "socialActStarted";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t player = 0;
  std::uint8_t act = 0;
  friend bool operator==(const SocialActStarted&, const SocialActStarted&) = default;
};

using ActingPlayers =
    ov_ecs::Query<const components::Id&, const components::Body&, const components::Health&,
                  const fighting::Combat&, belongings::Social&, ov_ecs::Option<const riding::Rider&>,
                  ov_ecs::With<components::Player>>;

// The players of a run in ascending id order; kept between runs for its storage.
struct ActScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> list{};
};

// The social acts system.
void social_acts_system(ov_ecs::Res<SimClock> clock, ov_ecs::Res<resources::Inputs> inputs,
                        ov_ecs::ResMut<events::Events> events, ov_ecs::Res<ids::Ids> ids, ActingPlayers players,
                        ov_ecs::Local<ActScratch> scratch);

// The social-act hold.
void hold_for_social_acts(ov_ecs::Res<SimClock> clock, ov_ecs::ResMut<resources::Inputs> inputs,
                          ActingPlayers players);

}  // namespace ov_sim::systems::acts
