// This file defines the shops: `Shops`, the resource of every player's shop visit, each site's stored stock,
// the day's haggles, the coins dealt and the inn's lodgers; the price rules (`standing_factor`, `buy_price`,
// `sell_offer`, `haggled_discount`); the stock view of a site (`stock_of_site`, `available`, `take_one`,
// `bring`); the keeper's haggling stance (`haggle_stance`); and `shop_system`, which carries out the players'
// shop actions (buy, sell, rent a room, haggle, leave) in the tick and the paused schedule.
//
// Prices and stock are pure functions of the trade tables, the day and the stored records: the shop view of the
// simulation interface calls them with a `ShopView` and changes nothing. The system alone writes `Shops`.
//
// Names: the shop's records live in `Shops` rather than in the trade talk's `Trade`; its events are the ones the
// player-items systems already send: "ShopShut" is `trader::TraderAway`, "ShopBought" `trader::BoughtFromTrader`,
// "ShopTooDear" `trader::TooPoorToBuy`, "ShopSold" `trader::SoldToTrader`, "PackFull" `items::PackFull`,
// "ActRefused" `items::ItemRefused`, a keeper's spoken line ("LawSaid") `events::PersonCall`, and a room taken
// `life::InnNight`. A shop site is a `sites::TradeSite` (its `flag0` marks it always open); a place's
// "cheap kinds" are its wares' `makes`, its "dear kinds" their `needs`, its class its `categories` entry.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/trade/haggle.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/items/at_hand.hpp"
#include "ov_sim/systems/life/inns.hpp"
#include "ov_sim/systems/trader/dealings.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ov_sim::systems::trade::shop {

using ov_rules::items::ItemKind;

// The shop's events under the names the player-items systems gave them.
using ShopShut = trader::TraderAway;
using ShopBought = trader::BoughtFromTrader;
using ShopTooDear = trader::TooPoorToBuy;
using ShopSold = trader::SoldToTrader;
using PackFull = items::PackFull;
using ActRefused = items::ItemRefused;
using InnNight = life::InnNight;

// The shop actions of a player's input record (`PlayerInput::command`); p1 is the argument byte, bit 0 of p2 the
// whole-stack flag of a sale.
enum class ShopAction : std::uint8_t {
  Buy = 8,     // p1 item kind
  Sell = 9,    // p1 inventory slot, p2 bit 0 the whole stack
  Room = 10,   // none
  Haggle = 11, // p1 the haggle step
  Leave = 12,  // none
};

// A player's visit to a shop, opened by the trade talk when the player starts trading at a site.
struct ShopVisit {
  std::optional<std::uint32_t> site{};  // the site id the player trades at
  bool open = false;                    // the visit is live; cleared by leaving and by taking a room
  bool after_hours = false;             // let in outside the hours: no hours check, dearer buying, no haggling
  std::uint8_t haggle_mood = 0;         // not 0: the keeper will not haggle with this player
  friend bool operator==(const ShopVisit&, const ShopVisit&) = default;
};

// A site's stock for one day: the assortment rolled for its restock period, less what players bought and
// not yet restocked, plus what players sold to it and not yet gone.
struct ShopStock {
  std::vector<std::pair<ItemKind, std::uint32_t>> full{};  // each kind at most once
  std::map<ItemKind, std::uint32_t> sold{};                // units taken out of the full count; never 0
  std::map<ItemKind, std::uint32_t> bought{};              // units sold to the shop, on offer; never 0, at most 9
  std::uint32_t period = 0;                                // the restock period `full` was rolled for
  std::uint32_t day = 0;                                   // the day `sold` and `bought` are aged to
  friend bool operator==(const ShopStock&, const ShopStock&) = default;
};

// A haggle step, the argument byte of the haggle action; the names are the roll texts.
enum class HaggleStep : std::uint8_t { Start = 0, Little = 1, Hard = 2, Take = 3, Leave = 4 };

// Where a day's haggle stands (`HaggleState::state`).
enum class HaggleStanding : std::uint8_t { Open = 0, LastWord = 1, Settled = 2, Ended = 3, Refused = 4 };

// The `last_line` of a closed exchange asked to start again.
inline constexpr std::uint8_t kRepeatLine = 9;

// One day's exchange between a player and a shop site. Discounts are fractions in whole hundredths.
struct HaggleState {
  std::vector<std::string> reasons{};  // the keeper's reasons for the day, strongest first
  std::string line{};                  // the keeper's latest line
  double offer = 0.0;                  // the discount the keeper offers now
  double asked = 0.0;                  // the discount the player asked for last
  double settled = 0.0;                // the agreed discount; 0 until a deal, and after no deal
  double limit = 0.0;                  // the most the keeper gives today, 0 to 0.25
  std::uint32_t rounds = 0;            // asks turned down so far
  std::int32_t patience = 0;           // pushes the keeper bears before a last word
  std::uint8_t state = 0;              // a `HaggleStanding`
  std::uint8_t last_line = 0;          // an `ov_rules::trade::haggle::HaggleSituation`, or kRepeatLine
  friend bool operator==(const HaggleState&, const HaggleState&) = default;
};

// A haggle with the day it belongs to; an entry of another day counts as absent.
struct HaggleEntry {
  std::uint32_t day = 0;
  HaggleState state{};
  friend bool operator==(const HaggleEntry&, const HaggleEntry&) = default;
};

// The keeper's stance towards a player for a day's haggle.
struct HaggleStance {
  std::vector<std::string> reasons{};  // strongest first
  double limit = 0.0;                  // 0 to 0.25, whole hundredths
  std::uint32_t patience = 0;          // 1 to 4; 0 when refusing
  bool refuses = false;
  friend bool operator==(const HaggleStance&, const HaggleStance&) = default;
};

// What a shop says to goods a player offers it.
struct SellOffer {
  enum class Answer : std::uint8_t { Taken = 0, Refused = 1, StolenHere = 2 };
  Answer answer = Answer::Refused;
  std::uint32_t price = 0;  // the unit price of taken goods, at least 1; 0 otherwise
  static SellOffer taken(std::uint32_t price) { return {Answer::Taken, price}; }
  static SellOffer refused() { return {Answer::Refused, 0}; }
  static SellOffer stolen_here() { return {Answer::StolenHere, 0}; }
  friend bool operator==(const SellOffer&, const SellOffer&) = default;
};

// The shops' lasting state. Maps are ordered and walked in key order.
struct Shops {
  std::map<std::uint32_t, ShopVisit> visits{};  // by player id
  std::map<std::uint32_t, ShopStock> stocks{};  // by site id; sites ever traded with
  std::map<std::pair<std::uint32_t, std::uint32_t>, HaggleEntry> haggles{};  // (player, site)
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> dealt{};  // (player, site) -> coins, saturated
  std::map<std::uint32_t, std::uint64_t> lodgers{};  // player id -> tick the lodging lasts until
  friend bool operator==(const Shops&, const Shops&) = default;
};

// The players the shop system collected this run, and the awake players of an inn night; kept between runs so
// that a steady tick allocates nothing.
struct ShopScratch {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> players{};
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> awake{};
};

// What the price, stock and stance rules read; borrowed for one call.
struct ShopView {
  const sites::TradeTables& tables;
  const people::People& people;
  const law_word::LawWord& law_word;
  double hour = 0.0;         // the people's hour, 4 <= hour < 28
  std::uint32_t seed = 0;    // the world seed
  std::uint32_t day = 0;     // the people's day number
};

// The players the shop reaches: their id, body, combat state, gear, rider, health and vitals.
using ShopPlayers =
    ov_ecs::Query<const components::Id&, const components::Body&, const fighting::Combat&, ov_ecs::Mut<fighting::Gear>,
                  ov_ecs::Option<const riding::Rider&>, ov_ecs::Mut<components::Health>, ov_ecs::Mut<fighting::Vitals>,
                  ov_ecs::With<components::Player>>;

// Everything one shop action works with; borrowed for one run of the system.
struct ShopContext {
  ShopView view;
  Shops& shops;
  events::Events& events;
  SimClock& clock;
  const ShopPlayers& players;
  std::span<const std::pair<std::uint32_t, ov_ecs::Entity>> collected;  // this run's players, by id
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>>& awake;        // scratch of the inn night
  const ids::Ids& ids;
  ov_ecs::Commands& commands;  // gives a renter the room's `belongings::AtInn`
  double hour_seconds = 0.0;   // seconds of a game hour
};

// ---- Prices ----

// The most a sum of coins holds; sums past it stay there.
inline constexpr std::uint32_t kMostCoins = 0xFFFFFFFFu;

// `a` + `b` summed in 64 bits and held at 2^32 − 1.
std::uint32_t add_coins(std::uint32_t a, std::uint64_t b);

// What a shop asks for one unit of `kind` at `place`: the kind's value (`trader::item_value`), 0.7 times at a
// place that makes it, else 1.5 times at a place that needs it; 1.25 times after hours; less the discount and
// rounded half up, at least 1; then, for a factor above 1, the factor times that, rounded up. A place past the
// tables stops the program.
std::uint32_t buy_price(const sites::TradeTables& tables, std::uint32_t place, ItemKind kind, bool after_hours,
                        double discount, double factor);

// What a shop of trade kind `trade_kind` at `place` pays for one unit of `kind`, or why it refuses. `stolen` is
// the slot's theft marks (place, town) when the goods are stolen. A place past the tables stops the program.
SellOffer sell_offer(const sites::TradeTables& tables, const law_word::TownMap* towns, std::uint32_t place,
                     std::uint8_t trade_kind, ItemKind kind, std::optional<std::pair<std::uint32_t, std::uint32_t>> stolen,
                     double discount);

// How much more a player pays at `place`: 1 to 1.75 by the lower of the people's regard and the town's standing,
// times 1.25 when notorious there, to hundredths half up.
double standing_factor(const people::People& people, const law_word::LawWord& law_word, std::uint32_t player,
                       std::uint32_t place);

// The law's notoriety rule: owing 10 at the place, 30 in its town or 100 in all.
using law_word::notorious;

// The theft marks (place, town) of a carried stack that is not the carrier's own (bound to its owner), none for
// the carrier's own goods: what `sell_offer` takes as `stolen`.
std::optional<std::pair<std::uint32_t, std::uint32_t>> stolen_marks(const ov_rules::items::ItemStack& stack);

// Today's settled haggle discount of the player at the site; 0 at an inn, at a fence, or without a deal today.
double haggled_discount(const std::map<std::pair<std::uint32_t, std::uint32_t>, HaggleEntry>& haggles,
                        std::uint32_t day, std::uint32_t player, std::uint32_t site, std::uint8_t trade_kind);

// ---- Stock ----

// The restock period of site `site` on day `day`: (day + site mod 3) / 3.
std::uint32_t restock_period(std::uint32_t site, std::uint32_t day);

// The site's stock today: its stored record, rerolled for today's period and aged to today; the plain roll when
// the site was never traded with. Reads `shops.stocks`, never writes it.
ShopStock stock_of_site(const ShopView& view, const Shops& shops, const sites::TradeSite& site);

// Units of `kind` for sale.
std::uint32_t available(const ShopStock& stock, ItemKind kind);

// Records one unit of `kind` sold to a player: units players brought go first.
void take_one(ShopStock& stock, ItemKind kind);

// Records `count` units of `kind` sold to the shop; at most 9 such units of a kind stay on offer.
void bring(ShopStock& stock, ItemKind kind, std::uint32_t count);

// ---- Haggling ----

// A number in [0, 1) from a, b, c and the UTF-16 units of `text`; the trade talk rolls with it too.
double text_roll(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::string_view text);

// The keeper's stance towards `player` at `site` today: the reasons, the most it gives and its patience. Reads
// the keeper's temper, the regard, the coins dealt, the hour, the stock's fullness and the carried `slots`;
// changes nothing. A keeper past the realm's persons stops the program.
HaggleStance haggle_stance(const ShopView& view, const Shops& shops, std::uint32_t player,
                           std::span<const ov_rules::items::ItemStack> slots, std::uint8_t haggle_mood,
                           const sites::TradeSite& site);

// Whether the site's keeper haggles with a player on `visit` at all: never at an inn or a fence, nor with a
// player let in after hours.
bool haggles_here(const sites::TradeSite& site, const ShopVisit& visit);

// The keeper's opening offer for a day's `limit`: 0.35 of it in whole hundredths, at least 0.01 when the limit
// is above 0.015.
double opening_offer(double limit);

// Carries out one haggle step of `player` at `site`: a fresh exchange takes the day's stance, a running one
// goes on; the keeper's answer goes out as a `PersonCall` of voice 3.
void haggle(ShopContext& ctx, std::uint32_t player, ov_ecs::Entity entity, std::uint8_t haggle_mood,
            const sites::TradeSite& site, HaggleStep step);

// ---- Buying, selling and the inn ----

// Buys one unit of `kind` for the player, if the shop has it and the player can pay and carry it.
void buy_one(ShopContext& ctx, std::uint32_t player, ov_ecs::Entity entity, const sites::TradeSite& site,
             bool after_hours, ItemKind kind, double factor);

// Sells one unit, or the whole stack, of inventory slot `slot` to the shop, if it takes them.
void sell_from_slot(ShopContext& ctx, std::uint32_t player, ov_ecs::Entity entity, const sites::TradeSite& site,
                    std::uint8_t slot, bool whole_stack, double factor);

// The price of a room at an inn of `place`: 12, 8 or 6 by the place's class, raised by a factor above 1.
std::uint32_t room_price(const sites::TradeTables& tables, std::uint32_t place, double factor);

// The ticks a lodging lasts: three game hours of `hour_seconds`, rounded half up.
std::uint64_t lodging_ticks(double hour_seconds);

// Rents the player a room at an inn site: pays, lodges the player, gives the player the room's
// `belongings::AtInn` for as long as the lodging lasts and closes the visit.
void rent_room(ShopContext& ctx, std::uint32_t player, ov_ecs::Entity entity, const sites::TradeSite& site,
               double factor);

// Lodges the player for three game hours; when no able player is left up the night passes for all of them.
void inn_night(ShopContext& ctx, std::uint32_t player, const sites::TradeSite& site);

// The players holding a room, for the shop system to take it back when its time is over.
using Lodged = ov_ecs::Query<const belongings::AtInn&, ov_ecs::With<components::Player>>;

// The shop system: each player's shop action, in ascending id order, after taking back the rooms whose time is
// over.
void shop_system(ov_ecs::Res<DayClock> day, ov_ecs::Res<WorldOptions> options, ov_ecs::Res<WorldSeed> seed,
                 ov_ecs::Res<sites::TradeData> trade_data, ov_ecs::Res<people::People> people,
                 ov_ecs::Res<law_word::LawWord> law_word, ov_ecs::ResMut<SimClock> clock,
                 ov_ecs::ResMut<Shops> shops, ov_ecs::ResMut<events::Events> events,
                 ov_ecs::Res<resources::Inputs> inputs, ov_ecs::Res<ids::Ids> ids, ShopPlayers players,
                 Lodged lodged, ov_ecs::Commands commands, ov_ecs::Local<ShopScratch> scratch);

}  // namespace ov_sim::systems::trade::shop
