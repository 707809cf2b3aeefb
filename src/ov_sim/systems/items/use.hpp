// This file defines the use system `use_system`, which turns each player's interact press into at most one act
// on the world, and the decision it shares with the item view of the simulation interface, `use_target`: what
// a press by this player would do now. The order of precedence is the design:
//
//   fallen player            -> nothing
//   downed teammate near     -> Revive        (the co-op system revives; nothing here)
//   aboard a boat            -> BoatAct       (land, or stranded), and nothing else
//   free horse faced         -> HorseAct      (even when no act applies to it)
//   -- a player with a horse skips to the trader check --
//   loot, forage, chest      -> PickUp, Forage, OpenChest
//   free boat seat           -> BoatAct       (embark); a swimmer skips the trade rules
//   notice board, keeper     -> NoticeBoard, Keeper (queued in `UseFor`, served later in the set)
//   door or container near   -> nothing       (the press belongs to the doors and containers system)
//   travelling trader        -> TraderNear    (the application opens its screen)
//   partner to tend          -> Tend
//   any horse                -> HorseAct      (`Release` for a player who has one)
//
// Every press that finds a target of any kind lists the player in `UseTaken` before the act runs, so the
// later systems of the `Interact` set leave it alone. Players act one after another in ascending id order and
// see what earlier players did in the same tick. The loot, sack, forage and chest acts are in taking.hpp, the
// horse and boat acts in systems/horse/acts.hpp; tending and the two trade requests are here.
// The events named here are declared in records/use_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/records/trade_use_for.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/records/use_events.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/systems/horse/acts.hpp"
#include "ov_sim/systems/items/taking.hpp"
#include "ov_sim/systems/items/use_taken.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/chunk_solids.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::items {

// What a press applies to, by the kind byte the item view shows.
enum class UseKind : std::uint8_t {
  Revive = 0,
  PickUp = 1,
  Forage = 2,
  OpenChest = 3,
  Tend = 4,
  HorseAct = 5,
  BoatAct = 6,
  NoticeBoard = 7,
  Keeper = 8,
  TraderNear = 9,
  Nothing = 255,
};

// What a press on a horse or at a boat does (`Stranded`: aboard, but no landing place found).
using HorseActKind = horse::HorseAct;
using BoatActKind = horse::BoatAct;
// The acting player and the horses as the searches see them.
using horse::Actor;
using horse::HorseEntry;

// The result of `use_target`: the kind and its payload. Fields a kind does not use stay 0.
struct UseTarget {
  UseKind kind = UseKind::Nothing;
  // The one id of the kind: the downed teammate, the loot, the chest, the partner, the horse (0 for
  // `Release`), the boat's index, or the keeper person.
  std::uint32_t id = 0;
  std::uint64_t board = 0;  // `NoticeBoard`: the board's index in the trade tables
  std::uint8_t act = 0;     // `HorseAct` and `BoatAct`: the act's code; `TraderNear`: the trader's state byte
  std::uint8_t seat = 0;    // `BoatAct`: the seat (0 steers)
  ForageSpot spot{};        // `Forage`: the spot to pick

  static UseTarget nothing() { return {}; }
  static UseTarget revive(std::uint32_t player) { return {.kind = UseKind::Revive, .id = player}; }
  static UseTarget pick_up(std::uint32_t loot) { return {.kind = UseKind::PickUp, .id = loot}; }
  static UseTarget forage(const ForageSpot& spot) { return {.kind = UseKind::Forage, .spot = spot}; }
  static UseTarget open_chest(std::uint32_t chest) { return {.kind = UseKind::OpenChest, .id = chest}; }
  static UseTarget tend(std::uint32_t partner) { return {.kind = UseKind::Tend, .id = partner}; }
  static UseTarget horse(HorseActKind act, std::uint32_t horse) {
    return {.kind = UseKind::HorseAct, .id = horse, .act = static_cast<std::uint8_t>(act)};
  }
  static UseTarget boat(BoatActKind act, std::uint8_t seat, std::uint32_t boat) {
    return {.kind = UseKind::BoatAct, .id = boat, .act = static_cast<std::uint8_t>(act), .seat = seat};
  }
  static UseTarget notice_board(std::uint64_t index) { return {.kind = UseKind::NoticeBoard, .board = index}; }
  static UseTarget keeper(std::uint32_t person) { return {.kind = UseKind::Keeper, .id = person}; }
  static UseTarget trader_near(std::uint8_t state) { return {.kind = UseKind::TraderNear, .act = state}; }

  HorseActKind horse_act() const { return static_cast<HorseActKind>(act); }
  BoatActKind boat_act() const { return static_cast<BoatActKind>(act); }
  friend bool operator==(const UseTarget&, const UseTarget&) = default;
};

// A press target as text for messages and test names ("PickUp 12").
std::string use_target_text(const UseTarget& target);

// The acting player as every finder sees it: the co-op snapshot each player gets (position, radius, id,
// combat state, whether he has a horse) and the body's heading, which the board, keeper and partner searches
// face along.
struct PlayerSummary {
  acts::CoopSnapshot at{};
  double heading = 0.0;
};

// Everything the finders read, borrowed for one decision.
struct UseContext {
  bool revives = true;
  bool fun_mode = true;
  double revive_reach = 1.6;
  double horse_reach = 2.2;
  double ride_along_max_speed = 2.2;
  std::span<const acts::CoopSnapshot> players{};  // every player in ascending id order
  std::span<HorseEntry> horses{};
  const belongings::Loot* loot = nullptr;
  const belongings::Chests* chests = nullptr;
  const world_data::Props* props = nullptr;
  const belongings::Picked* picked = nullptr;
  std::uint64_t tick = 0;
  const ground::WorldAccess* ground = nullptr;
  const boating::Boats* boats = nullptr;
  const people::People* people = nullptr;
  const trade::sites::TradeTables* trade = nullptr;  // null while no trade data is loaded
  const trader::Trader* trader = nullptr;
};

// The context of a decision over the simulation's resources as they stand, with every player and horse as the
// caller gathered them. The use system and the use target view both build it here, so that a prompt always
// matches the press.
UseContext use_context_from(const Tuning& tuning, const WorldOptions& options, const SimClock& clock,
                            const belongings::Loot& loot, const belongings::Chests& chests,
                            const world_data::Props& props, const belongings::Picked& picked,
                            const ground::Ground& ground, const boating::Boats& boats, const people::People& people,
                            const trade::sites::TradeData& trade, const trader::Trader& trader,
                            std::span<const acts::CoopSnapshot> players, std::span<HorseEntry> horses);

// The scratch lists a decision fills; kept by the system so that steady ticks allocate nothing.
struct UseScratch {
  std::vector<ForageSpot> forage{};                // forage spots near the player
  std::vector<horse::GatheredHorse> gathered{};    // free horses for the facing pick
  std::vector<ground::Solid> solids{};             // solids around a landing place
  std::vector<ground::DoorHit> doors{};            // doors near the player
  std::vector<ground::Chest> containers{};         // household containers near the player
};

// The press's one target for the player `summary`/`actor`, with a copy of his `Aboard` when he has one. Changes
// nothing but `scratch`.
UseTarget use_target(const UseContext& context, const PlayerSummary& summary, const Actor& actor,
                     std::optional<boating::Aboard> aboard, UseScratch& scratch);

// The travelling trader's state byte (1 trading, 0 closed) when the player at (x, z) on foot stands within
// 3.0 m of it; 2 when he has a horse, when there is no trader or when it is farther. The play flow calls it
// every frame to close the trader's screen.
std::uint8_t trader_in_reach(const trader::Trader& trader, double x, double z, bool has_horse);

// The trader state byte `trader_in_reach` gives for "out of reach".
inline constexpr std::uint8_t kTraderOutOfReach = 2;

// The notice board the player at (x, z) faces along `heading` within 2.6 m: the lowest (distance - facing)
// wins, the first on a tie. Its index in `boards`.
std::optional<std::uint64_t> find_board(std::span<const trade::sites::Board> boards, double x, double z,
                                        double heading);

// The person the player faces within reach: 3.4 m for the keeper of a site with a building, 2.6 m for anyone
// else; the lowest (distance - 1.2 × facing) wins, the first on a tie. Persons out of play, held, or out for a
// step at a spot are passed over, and those whose floor lies more than 1.6 m from `y`. Null when none.
const people::Person* find_keeper(const people::People& people, const trade::sites::TradeTables& tables,
                                  double x, double y, double z, double heading);

// The nearest other player on his feet and on foot whose body, less both radii, lies within 0.9 m and 1 m of
// height, and whom the actor faces (facing at least 0.6) unless they stand on the same spot; none unless the
// actor stands idle or walks (state 0 or 3) on foot.
std::optional<std::uint32_t> find_partner(const PlayerSummary& actor, std::span<const acts::CoopSnapshot> players);

// Ticks between two tendings of one player (12 s), and the most health one tending gives.
inline constexpr std::uint64_t kTendCooldown = 360;
inline constexpr double kTendHealth = 25.0;

using UsePlayers =
    ov_ecs::Query<const components::Id&, components::Body&, components::Health&, fighting::Combat&, fighting::Gear&,
                  belongings::Social&, ov_ecs::Option<const belongings::Knight&>, riding::Rider&,
                  collision::Footing&, ov_ecs::Option<climb::Climber&>, ov_ecs::Option<boating::Aboard&>,
                  ov_ecs::With<components::Player>>;

using UseHorses = ov_ecs::Query<const components::Id&, components::Body&, riding::Horse&, collision::Footing&,
                                ov_ecs::Without<components::Player>>;

// The actor and his partner tend each other: each heals up to 25 points, both wait 12 s before the next, and
// `PartnersTended` is sent. Nothing happens when either is no player or either still waits.
void tend_partner(std::uint64_t tick, const ids::Ids& ids, events::Events& events, UsePlayers& players,
                  std::uint32_t actor, std::uint32_t partner);

// The lists the use system keeps between runs for their storage; they hold nothing from one tick to the next.
struct UseLists {
  std::vector<std::pair<std::uint32_t, ov_ecs::Entity>> pressing{};  // the players of the run, by id
  std::vector<acts::CoopSnapshot> summaries{};
  std::vector<HorseEntry> horses{};
  std::vector<NamedPlayer> named{};  // the players' knight names, for finding a sack's owner
  UseScratch scratch{};
};

// What the use system reads and writes besides its queries.
struct UseResources {
  ov_ecs::Res<Tuning> tuning;
  ov_ecs::Res<WorldOptions> options;
  ov_ecs::Res<SimClock> clock;
  ov_ecs::Res<resources::Inputs> inputs;
  ov_ecs::Res<ground::Ground> ground;
  ov_ecs::Res<world_data::Props> props;
  ov_ecs::ResMut<boating::Boats> boats;
  ov_ecs::Res<people::People> people;
  ov_ecs::Res<trade::sites::TradeData> trade;
  ov_ecs::Res<trader::Trader> trader;
  ov_ecs::ResMut<trade::UseFor> use_for;
  ov_ecs::ResMut<SimRng> rng;
  ov_ecs::ResMut<ids::Ids> ids;
  ov_ecs::ResMut<events::Events> events;
  ov_ecs::ResMut<belongings::Loot> loot;
  ov_ecs::ResMut<belongings::Chests> chests;
  ov_ecs::ResMut<belongings::Picked> picked;
  ov_ecs::ResMut<belongings::Sacks> sacks;
  ov_ecs::ResMut<UseTaken> taken;

  using ecs_params =
      ov_ecs::Fields<&UseResources::tuning, &UseResources::options, &UseResources::clock, &UseResources::inputs,
                     &UseResources::ground, &UseResources::props, &UseResources::boats, &UseResources::people,
                     &UseResources::trade, &UseResources::trader, &UseResources::use_for, &UseResources::rng,
                     &UseResources::ids, &UseResources::events, &UseResources::loot, &UseResources::chests,
                     &UseResources::picked, &UseResources::sacks, &UseResources::taken>;
};

// The use system. Place: set `Interact`, second (after the trade tables, before robbing, keeper talks, board
// reading and the doors and containers, which all read `UseTaken` or the queued requests).
void use_system(UseResources res, UsePlayers players, UseHorses horses, ov_ecs::Local<UseLists> lists);

}  // namespace ov_sim::systems::items
