// This file defines the trade talk: the parameter its systems share (`TalkParam`), the one way a person says a
// line (`say_line`), the talk context a line is picked and filled with (`build_talk_context`, `set_topic`), how
// freely a person talks with a player (`talk_mode_of`), and the two systems: `trade_talk`, which answers the
// asks of the players' talk input (set `PlayerItems`), and `tend_keepers`, which answers knocks at shut shop
// doors and ends talks whose player walked away (set `WorldState`).
//
// Opening a talk when the player presses interact at a keeper is the keeper talks' business
// ("ov_sim/systems/trade/sites/keeper_talks.hpp"); they use `talk_mode_of` and `say_line` too.
//
// Names: the talk context is the talk table's `ov_rules::talk::converse::TalkContext`: its `variables` are the
// topics, `woman` the person's class byte, `keeper` the keeps-shop byte, `tip` the stolen-goods flag,
// `attitude` the talk's mode, `life_stage` the age class and `speaker_id` the person's seed. The people's
// "away" flag is `Person::gone`; their standing map is read through `People::standing_of`, a heed record's
// first and second values are `HeedMemory::offence` and `fear`; the law's marks are `LawWord::wanted` and
// its theft set `LawWord::alert`; districts are the law's towns (`LawWord::towns`); a landmark is a realm
// site (`ov_realm::RealmSite`, its description `text_c`); a knock at a shut door is `events::DoorBarred`.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/talk/converse.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/people_orders.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace ov_sim::systems::trade::talk {

// The parameter shared by the talk systems: ten resources read, then five written. Every field is required.
struct TalkParam {
  ov_ecs::Res<SimClock> clock;
  ov_ecs::Res<DayClock> day;
  ov_ecs::Res<WorldOptions> options;
  ov_ecs::Res<WorldSeed> seed;
  ov_ecs::Res<world_data::Realm> realm;
  ov_ecs::Res<sites::TradeData> data;
  ov_ecs::Res<people::People> people;
  ov_ecs::Res<law_word::LawWord> law;
  ov_ecs::Res<foes::camps::Camps> camps;
  ov_ecs::Res<combat::status::PlayWeather> weather;
  ov_ecs::ResMut<Trade> trade;
  ov_ecs::ResMut<events::Events> events;
  ov_ecs::ResMut<people::PeopleOrders> orders;
  ov_ecs::ResMut<world_data::Found> found;
  ov_ecs::ResMut<postings::Postings> postings;
  ov_ecs::ResMut<shop::Shops> shops;  // a trade opened in talk opens the player's shop visit
  using ecs_params =
      ov_ecs::Fields<&TalkParam::clock, &TalkParam::day, &TalkParam::options, &TalkParam::seed, &TalkParam::realm,
                     &TalkParam::data, &TalkParam::people, &TalkParam::law, &TalkParam::camps, &TalkParam::weather,
                     &TalkParam::trade, &TalkParam::events, &TalkParam::orders, &TalkParam::found,
                     &TalkParam::postings, &TalkParam::shops>;
};

// The players the talk systems serve.
using TalkPlayers = ov_ecs::Query<const components::Id&, const components::Body&, const fighting::Combat&,
                                  fighting::Gear&, ov_ecs::Option<const riding::Rider&>, components::Health&,
                                  fighting::Vitals&, ov_ecs::With<components::Player>>;

using TalkContext = ov_rules::talk::converse::TalkContext;

// Sets topic `name` of `context` to `value`: replaced in place when the topic is there, else appended.
void set_topic(TalkContext& context, std::string_view name, std::string value);

// The value of topic `name`; null when absent.
const std::string* topic_of(const TalkContext& context, std::string_view name);

// The talk context of realm person `person` speaking with a player who carries `gear`, in talk mode `mode`.
// A person past the realm's persons, or one whose place is past the places, stops the program.
TalkContext build_talk_context(const TalkParam& param, const sites::TradeTables& tables, std::uint32_t person,
                               const fighting::Gear& gear, std::uint8_t mode);

// The far phrase from one point to another: the compass word ("north" ... "north-west") and the walk ("a short
// walk" below 900 m ... "a long day's walk").
struct FarPhrase {
  std::string_view direction;
  std::string_view distance;
};
FarPhrase far_phrase(double from_x, double from_z, double to_x, double to_z);

// Has the talk's person say a line under `key` to `player`: picks and fills it, remembers it in `talk.said`,
// offers the reply choices and sends `TalkLine`; face to face (`unseen` 0) also `events::PersonCall` kind 3,
// and while the talk is not through a door an order that the person attend to the player for 12 s.
void say_line(TalkParam& param, const sites::TradeTables& tables, std::uint32_t player, Talk& talk, TalkKey key,
              const TalkContext& context, TalkMode talk_mode, std::uint8_t rumour, std::uint32_t landmark,
              std::uint8_t unseen);

// The roll `say_line` picks a line with: a hash of the player, the person's seed, a counter and the key's name,
// in [0, 1).
double line_roll(std::uint32_t player, std::uint32_t seed, std::uint32_t counter, std::string_view key_name);

// How many rumours a person of `role` (its role text) and age class `age` knows: 4 for a hermit, hunter,
// porter, merchant or ferryman, 6 for an innkeeper, 3 for the old (class 3), 1 for a child (class 0), and
// otherwise floor(2.5 × `talk_factor`) + 1, a negative factor read as 0. The factor is the realm person's
// (`ov_rules::people::fields::talk_factor`).
std::uint32_t rumours_known(std::string_view role, std::uint8_t age, double talk_factor);

// Whether the law wants `player` in realm place `place`: owing 10 gold there, 30 in its town or 100 anywhere
// (the law's notoriety rule).
bool wanted_in(const law_word::LawWord& law, std::uint32_t player, std::uint32_t place);

// How freely realm person `person` talks with `player`: `kTalkOpen`, `kTalkCold` or `kTalkAfraid` (guards and
// watchmen are at worst cold). Without trade tables, or for a person past the realm's persons, it stops.
std::uint8_t talk_mode_of(const TalkParam& param, std::uint32_t person, std::uint32_t player);

// Answers the asks of the players' talk input, one line per player and tick, in ascending player id.
void trade_talk(TalkParam param, ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids,
                TalkPlayers players);

// Answers this tick's knocks at shut shop doors, then ends the talks of players who left, went down, or whose
// person went away.
void tend_keepers(TalkParam param, ov_ecs::Res<ids::Ids> ids, TalkPlayers players);

}  // namespace ov_sim::systems::trade::talk
