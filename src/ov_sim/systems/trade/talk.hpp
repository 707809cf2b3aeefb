// This file defines the trade talk's shared parameter groups (`TalkReadings`, `TalkWritings`) and the three
// calls through which a keeper's talk is opened: `keeper_attitude`, `keeper_facts` and `open_talk`.
//
// These are the talk's least forms, enough for the keeper talks to open and continue a talk: the attitude
// is always the plain one, the facts name only the keeper's first shop, and the opening says the shop's
// title with no choices. The full talk (topics, choices, news and hours lines) replaces them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/combat/status.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/people/orders.hpp"
#include "ov_sim/systems/people/people.hpp"
#include "ov_sim/systems/postings/postings.hpp"
#include "ov_sim/systems/trade/sites/tables.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::trade::talk {

// What the trade talk reads. Every field is required.
struct TalkReadings {
  ov_ecs::Res<SimClock> clock;
  ov_ecs::Res<WorldOptions> options;
  ov_ecs::Res<world_data::Realm> realm;
  ov_ecs::Res<sites::TradeData> trade_data;
  ov_ecs::Res<people::People> people;
  ov_ecs::Res<law_word::LawWord> law_word;
  ov_ecs::Res<foes::camps::Camps> camps;
  ov_ecs::Res<combat::status::PlayWeather> weather;
  ov_ecs::Res<WorldSeed> seed;
  ov_ecs::Res<DayClock> day;
  using ecs_params = ov_ecs::Fields<&TalkReadings::clock, &TalkReadings::options, &TalkReadings::realm,
                                    &TalkReadings::trade_data, &TalkReadings::people, &TalkReadings::law_word,
                                    &TalkReadings::camps, &TalkReadings::weather, &TalkReadings::seed,
                                    &TalkReadings::day>;
};

// What the trade talk writes. Every field is required.
struct TalkWritings {
  ov_ecs::ResMut<Trade> trade;
  ov_ecs::ResMut<events::Events> events;
  ov_ecs::ResMut<people::PeopleOrders> orders;
  ov_ecs::ResMut<world_data::Found> found;
  ov_ecs::ResMut<postings::Postings> postings;
  using ecs_params = ov_ecs::Fields<&TalkWritings::trade, &TalkWritings::events, &TalkWritings::orders,
                                    &TalkWritings::found, &TalkWritings::postings>;
};

// The plain attitude: a keeper who is neither guard nor watchman.
inline constexpr std::uint8_t kPlainAttitude = 2;
// The greeting, the topic a talk opens with.
inline constexpr std::uint8_t kGreeting = 0;

// The keeper's attitude towards the player: 0, 1 or 2.
std::uint8_t keeper_attitude(std::uint32_t keeper, std::uint32_t player);

// What a keeper can speak of.
struct KeeperFacts {
  std::optional<std::uint32_t> place;       // the place of the keeper's first shop
  std::optional<std::uint8_t> shop_kind;    // its trade kind
  std::optional<std::uint32_t> site_id;
  std::uint8_t attitude = kPlainAttitude;
};

KeeperFacts keeper_facts(const TalkReadings& readings, const sites::TradeTables& tables, std::uint32_t keeper,
                         const fighting::Gear& gear, std::uint8_t attitude);

// Speaks topic `topic` in `state`: counts the keeper's turn, notes the topic as said and sends the keeper's
// words (`KeeperSaid`) to player `player`.
void open_talk(const std::vector<people::Person>& persons, const TalkReadings& readings, TalkWritings& writings,
               const sites::TradeTables& tables, std::uint32_t player, TalkState& state, std::uint8_t topic,
               const KeeperFacts& facts, std::uint8_t mode, std::optional<std::uint32_t> number, std::uint8_t flag);

}  // namespace ov_sim::systems::trade::talk
