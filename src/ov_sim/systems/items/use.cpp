/*
 * Settles what an interact press does for the player who made it, then carries it out. For each
 * player who pressed, `use_system` takes fresh snapshots of players and horses, lets `use_target`
 * pick a single target, notes the player in `taken` and hands the target to `carry_out`. Picking
 * writes to nothing but scratch lists, and the order of its checks is the order of priority.
 * Carrying out calls the taking, horse, boat or tending code, or queues a board or keeper request.
 * Acts run one player after another, so a later player meets the world as the earlier one left it.
 */
#include "ov_sim/systems/items/use.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/acts/internal/tick.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_sim::systems::items {

// File-local helpers, in a named namespace so that they cannot meet another file's in a unity build.
namespace use_detail {

// Reaches and bands of the searches, metres.
constexpr double kUseHeight = 1.5;         // loot and chests: most height difference
// Reaches are horizontal; height is a separate band. The facing constants are cosines, so 0.3,
// 0.45 and 0.6 allow about 73, 63 and 53 degrees to either side.
constexpr double kLootReach = 1.6;
constexpr double kChestReach = 2.0;
constexpr double kBoardReach = 2.6;
constexpr double kBoardTouch = 0.5;        // nearer than this a board counts as faced
constexpr double kBoardFacing = 0.3;
constexpr double kKeeperReach = 2.6;
constexpr double kKeeperFarReach = 3.4;
constexpr double kKeeperTouch = 0.6;
constexpr double kKeeperFacing = 0.45;
constexpr double kKeeperFacingWeight = 1.2;
constexpr double kKeeperHeight = 1.6;
constexpr double kDoorReach = 1.9;
constexpr double kContainerReach = 1.4;
constexpr double kTraderReach = 3.0;
// Measured between the edges of the two bodies, with both radii taken off: with radii of 0.4 each
// the centres may be 1.7 m apart.
constexpr double kPartnerGap = 0.9;
constexpr double kPartnerHeight = 1.0;
constexpr double kPartnerFacing = 0.6;

// The heed modes in which a keeper takes no notice of a press.
constexpr std::uint8_t kHeedIgnoresA = 3;
constexpr std::uint8_t kHeedIgnoresB = 6;

// Combat states in which a player may board, take the reins or tend: idle and walking.
constexpr bool use_free_state(std::uint8_t state) { return state == 0 || state == 3; }

// Cosine between the heading `h` and the ground direction (dx, dz) of length d > 0.
double facing_value(double h, double dx, double dz, double d) {
  // A heading h looks along (-sin h, -cos h). With h = 0 a thing at (0, -2) gives 2 / 2 = 1, dead
  // ahead, and one at (0, 2) gives -1, behind. Callers handle very small distances themselves,
  // since d = 0 would divide by zero.
  return (-ov_base::sin(h) * dx - ov_base::cos(h) * dz) / d;
}

// Finds the nearest loot within reach. `best_d` starts at the reach itself, so one comparison
// serves both as the limit (exactly 1.6 m still counts) and as the search for the minimum. Records
// with id 0 are passed over.
std::optional<std::uint32_t> find_loot(const belongings::Loot& loot, double x, double y, double z) {
  std::optional<std::uint32_t> best;
  double best_d = kLootReach;
  for (const belongings::LootDrop& drop : loot.list) {
    if (drop.id == 0 || std::fabs(drop.y - y) > kUseHeight) continue;
    const double d = std::hypot(drop.x - x, drop.z - z);
    if (d <= best_d) {  // a later record wins a tie
      best_d = d;
      best = drop.id;
    }
  }
  return best;
}

std::optional<std::uint32_t> find_chest(const belongings::Chests& chests, double x, double y, double z) {
  std::optional<std::uint32_t> best;
  double best_d = kChestReach;
  for (const belongings::Chest& chest : chests.list) {
    // An opened chest stays in the list with `taken` set; without this test it could hide a closed
    // one farther off.
    if (chest.taken || std::fabs(chest.y - y) > kUseHeight) continue;
    const double d = std::hypot(chest.x - x, chest.z - z);
    if (d <= best_d) {
      best_d = d;
      best = chest.id;
    }
  }
  return best;
}

// Whether a door or, when none, a household container near the player claims the press for the doors and
// containers system.
bool fixture_near(const ground::WorldAccess& ground, double x, double y, double z, UseScratch& scratch) {
  ground.doors_near(x, y, z, kDoorReach, scratch.doors);
  if (!scratch.doors.empty()) return true;
  // Reached when no door is near. With a door found, `scratch.containers` keeps whatever an
  // earlier call left there.
  ground.chests_near(x, y, z, kContainerReach, scratch.containers);
  return !scratch.containers.empty();
}

}  // namespace use_detail

// Prints a target with the fields its kind uses: a forage target gives its spot's id, a board its
// index, a trader the open flag held in `act`. A kind added to the enum needs a case here, or it
// ends in the fatal call.
std::string use_target_text(const UseTarget& target) {
  switch (target.kind) {
    case UseKind::Revive: return fmt::format("Revive {}", target.id);
    case UseKind::PickUp: return fmt::format("PickUp {}", target.id);
    case UseKind::Forage: return fmt::format("Forage {}", target.spot.id);
    case UseKind::OpenChest: return fmt::format("OpenChest {}", target.id);
    case UseKind::Tend: return fmt::format("Tend {}", target.id);
    case UseKind::HorseAct: return fmt::format("HorseAct {} {}", target.act, target.id);
    case UseKind::BoatAct: return fmt::format("BoatAct {} {} {}", target.act, target.seat, target.id);
    case UseKind::NoticeBoard: return fmt::format("NoticeBoard {}", target.board);
    case UseKind::Keeper: return fmt::format("Keeper {}", target.id);
    case UseKind::TraderNear: return fmt::format("TraderNear {}", target.act);
    case UseKind::Nothing: return "Nothing";
  }
  ov_base::fatal("use target kind {} has no text", static_cast<unsigned>(target.kind));
}

// Gives 1 for an open trader in reach, 0 for a closed one, and `kTraderOutOfReach` for an absent
// or distant one or when the player rides. Height and facing play no part.
std::uint8_t trader_in_reach(const trader::Trader& trader, double x, double z, bool has_horse) {
  using namespace use_detail;
  if (has_horse || !trader.trader) return kTraderOutOfReach;
  if (std::hypot(trader.trader->x - x, trader.trader->z - z) > kTraderReach) return kTraderOutOfReach;
  return trader.trader->open ? 1 : 0;
}

// Picks the board with the lowest score, distance minus facing, and returns its index in `boards`.
// A board 2.0 m dead ahead scores 2.0 - 1.0 = 1.0 and beats one at 1.5 m with facing 0.4, which
// scores 1.1. On a tie the earlier board stays.
std::optional<std::uint64_t> find_board(std::span<const trade::sites::Board> boards, double x, double z,
                                        double heading) {
  using namespace use_detail;
  std::optional<std::uint64_t> best;
  double best_score = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const double dx = boards[i].x - x;
    const double dz = boards[i].z - z;
    if (std::fabs(dx) > kBoardReach || std::fabs(dz) > kBoardReach) continue;
    const double d = std::hypot(dx, dz);
    if (d > kBoardReach) continue;
    // Right at the board the direction means little, and at distance 0 it is undefined, so the
    // board counts as squarely faced.
    const double facing = d < kBoardTouch ? 1.0 : facing_value(heading, dx, dz, d);
    if (facing < kBoardFacing) continue;
    const double score = d - facing;
    if (score < best_score) {
      best_score = score;
      best = i;
    }
  }
  return best;
}

// Scores like the board search, but with facing weighed by 1.2: a keeper 2.0 m dead ahead scores
// 0.8 and beats one at 1.5 m with facing 0.5, who scores 0.9. The result points into
// `people.persons`, so it holds good only until that list changes.
const people::Person* find_keeper(const people::People& people, const trade::sites::TradeTables& tables,
                                  double x, double y, double z, double heading) {
  using namespace use_detail;
  const people::Person* best = nullptr;
  double best_score = std::numeric_limits<double>::infinity();
  for (const people::Person& person : people.persons) {
    // A person out of play, held by another system, or settled at an indoor spot is nobody to talk to.
    if (person.at_spot != 0 || person.gone != 0 || person.held != 0) continue;
    // A person without a known ground height passes the height test.
    if (person.ground_y && std::fabs(*person.ground_y - y) > kKeeperHeight) continue;
    const trade::sites::TradeSite* site = tables.keeper_site(person.realm_index);
    const double reach = site != nullptr && site->building ? kKeeperFarReach : kKeeperReach;
    const double dx = person.x - x;
    const double dz = person.z - z;
    const double d = std::hypot(dx, dz);
    if (d > reach) continue;
    const double facing = d < kKeeperTouch ? 1.0 : facing_value(heading, dx, dz, d);
    if (facing < kKeeperFacing) continue;
    const double score = d - kKeeperFacingWeight * facing;
    if (score < best_score) {
      best_score = score;
      best = &person;
    }
  }
  return best;
}

std::optional<std::uint32_t> find_partner(const PlayerSummary& actor, std::span<const acts::CoopSnapshot> players) {
  using namespace use_detail;
  const acts::CoopSnapshot& me = actor.at;
  if (!use_free_state(me.state) || me.on_horse) return std::nullopt;
  std::optional<std::uint32_t> best;
  double best_t = std::numeric_limits<double>::infinity();
  for (const acts::CoopSnapshot& other : players) {
    // The list holds the actor too, so he is skipped by id. The partner may be in any state up to
    // knocked down, which is looser than what is asked of the actor.
    if (other.id == me.id || other.state > fighting::kCombatKnockedDown || other.on_horse) continue;
    const double dx = other.x - me.x;
    const double dz = other.z - me.z;
    const double t = std::hypot(dx, dz);
    if (t - me.radius - other.radius > kPartnerGap || std::fabs(other.y - me.y) > kPartnerHeight) continue;
    // Two bodies on the same spot have no direction between them, so the facing test is left out
    // there, which also avoids a division by zero. The partner need not face back.
    if (t >= 1e-6 && facing_value(actor.heading, dx, dz, t) < kPartnerFacing) continue;
    if (t < best_t) {
      best_t = t;
      best = other.id;
    }
  }
  return best;
}

UseContext use_context_from(const Tuning& tuning, const WorldOptions& options, const SimClock& clock,
                            const belongings::Loot& loot, const belongings::Chests& chests,
                            const world_data::Props& props, const belongings::Picked& picked,
                            const ground::Ground& ground, const boating::Boats& boats, const people::People& people,
                            const trade::sites::TradeData& trade, const trader::Trader& trader,
                            std::span<const acts::CoopSnapshot> players, std::span<HorseEntry> horses) {
  // The context copies the settings but points at the resources and lists, so it must not outlive
  // them or a refill of `players` and `horses`. `trade` is null when no tables are held, which
  // `use_target` checks before it looks for boards or keepers.
  return UseContext{.revives = options.revives,
                    .fun_mode = options.funMode,
                    .revive_reach = tuning.revive_reach,
                    .horse_reach = tuning.horse_reach,
                    .ride_along_max_speed = tuning.ride_along_max_speed,
                    .players = players,
                    .horses = horses,
                    .loot = &loot,
                    .chests = &chests,
                    .props = &props,
                    .picked = &picked,
                    .tick = clock.ticks,
                    .ground = &*ground,
                    .boats = &boats,
                    .people = &people,
                    .trade = trade.tables.get(),
                    .trader = &trader};
}

// Runs down the possible targets and returns at the first that fits, so moving a block changes
// what a press does when two things are near. The player comes in twice, as `summary` and as
// `actor`; both must be taken at the same moment or the checks would disagree about where he
// stands.
UseTarget use_target(const UseContext& context, const PlayerSummary& summary, const Actor& actor,
                     std::optional<boating::Aboard> aboard, UseScratch& scratch) {
  using namespace use_detail;
  const acts::CoopSnapshot& me = summary.at;
  if (me.state > fighting::kCombatKnockedDown) return UseTarget::nothing();

  // Reviving comes before the boat check, so it is open to a player aboard as well, though not to
  // a rider.
  if (!me.on_horse && context.revives) {
    const std::uint32_t downed = acts::nearest_downed(context.revive_reach, me, context.players);
    if (downed != 0) return UseTarget::revive(downed);
  }

  // Nothing but landing applies to a player aboard.
  if (aboard && aboard->aboard != 0) {
    // `boat` is used as an index into the boat list, so a number past its end is refused before
    // the landing search.
    if (aboard->boat >= context.boats->list.size()) return UseTarget::nothing();
    const bool landing = horse::find_landing(*context.ground, *context.boats, aboard->boat, aboard->seat,
                                             me.radius, scratch.solids)
                             .has_value();
    // A player with nowhere to land still gets a target, so the press is used up and `carry_out`
    // sends the stranded event.
    return UseTarget::boat(landing ? BoatActKind::Disembark : BoatActKind::Stranded, aboard->seat, aboard->boat);
  }

  // A horse the player faces goes before loot at his feet. The second horse search, at the end,
  // runs when nothing else in the order fits.
  if (actor.horse == 0 && actor.state <= fighting::kCombatDodge && !actor.in_water) {
    if (auto choice = horse::faced_horse(context.horse_reach, context.ride_along_max_speed, actor, context.horses,
                                         scratch.gathered)) {
      return UseTarget::horse(choice->act, choice->horse);
    }
  }

  if (!me.on_horse) {
    // Loot, forage spot and chest are tried in this order whatever their distances: loot 1.5 m
    // away wins over a chest 0.5 m away.
    if (auto loot = find_loot(*context.loot, me.x, me.y, me.z)) return UseTarget::pick_up(*loot);
    if (auto spot = find_forage(*context.ground, *context.props, *context.picked, context.tick, actor.x, actor.y,
                                actor.z, scratch.forage)) {
      return UseTarget::forage(*spot);
    }
    if (auto chest = find_chest(*context.chests, me.x, me.y, me.z)) return UseTarget::open_chest(*chest);
    if ((actor.in_water || actor.grounded) && use_free_state(me.state)) {
      if (auto seat = horse::find_seat(actor.x, actor.y, actor.z, *context.boats)) {
        return UseTarget::boat(BoatActKind::Embark, seat->seat, seat->boat);
      }
    }
    // A swimmer reads no boards and talks to no keeper.
    if (!actor.in_water && context.trade) {
      if (auto board = find_board(context.trade->boards, me.x, me.z, summary.heading)) {
        return UseTarget::notice_board(*board);
      }
      const people::Person* keeper = find_keeper(*context.people, *context.trade, me.x, me.y, me.z, summary.heading);
      // A keeper who takes no notice lets the press fall through to the checks below; the next
      // best keeper is not tried.
      if (keeper != nullptr && keeper->mode != kHeedIgnoresA && keeper->mode != kHeedIgnoresB) {
        return UseTarget::keeper(keeper->realm_index);
      }
    }
    // Returning Nothing keeps the player out of `taken`, and it also stops the trader, the partner
    // and the last horse search from getting a press that belongs to a door or container.
    if (fixture_near(*context.ground, me.x, me.y, me.z, scratch)) return UseTarget::nothing();
  }

  const std::uint8_t trader = trader_in_reach(*context.trader, me.x, me.z, me.on_horse);
  // A closed trader gives 0, which is not out of reach, so he takes the press too and the target
  // carries the 0.
  if (trader != kTraderOutOfReach) return UseTarget::trader_near(trader);

  if (context.fun_mode) {
    if (auto partner = find_partner(summary, context.players)) return UseTarget::tend(*partner);
  }

  // A rider who is not aboard a boat passes each earlier check, since they ask for a player on
  // foot, so this is where his press can find a horse act.
  if (auto choice = horse::horse_target(context.horse_reach, context.ride_along_max_speed, actor, context.horses,
                                       scratch.gathered)) {
    return UseTarget::horse(choice->act, choice->horse);
  }
  return UseTarget::nothing();
}

void tend_partner(std::uint64_t tick, const ids::Ids& ids, events::Events& events, UsePlayers& players,
                  std::uint32_t actor, std::uint32_t partner) {
  const auto actor_it = ids.map.find(actor);
  const auto partner_it = ids.map.find(partner);
  if (actor_it == ids.map.end() || partner_it == ids.map.end()) return;
  auto a = players.get(actor_it->second);
  auto b = players.get(partner_it->second);
  if (!a || !b) return;
  // The numbers are the query's columns counted from 0: 1 is the body, 2 the health, 5 the social
  // state. A column put in between would shift them.
  belongings::Social& a_social = std::get<5>(*a);
  belongings::Social& b_social = std::get<5>(*b);
  // One player still waiting stops the act for both, with no event. Otherwise the wait is set for
  // both, even when neither needs healing.
  if (a_social.tend_ready > tick || b_social.tend_ready > tick) return;
  a_social.tend_ready = tick + kTendCooldown;
  b_social.tend_ready = tick + kTendCooldown;

  const auto heal = [](components::Health& health) {
    // Heals what is lacking, up to `kTendHealth`: at 95 of 100 no more than 5. The floor of 0
    // matters when health stands above its maximum, where the difference is negative and would
    // take health away.
    const double healed = ov_base::max_num(ov_base::min_num(health.maximum - health.current, kTendHealth), 0.0);
    health.current += healed;
    return healed;
  };
  const double a_healed = heal(std::get<2>(*a));
  const double b_healed = heal(std::get<2>(*b));
  const components::Body& a_body = std::get<1>(*a);
  const components::Body& b_body = std::get<1>(*b);
  events::send(events, PartnersTended{.healed = a_healed,
                                      .partner_healed = b_healed,
                                      .x = (a_body.x + b_body.x) * 0.5,
                                      .y = ov_base::max_num(a_body.y, b_body.y),
                                      .z = (a_body.z + b_body.z) * 0.5,
                                      .player = actor,
                                      .partner = partner});
}

}  // namespace ov_sim::systems::items

namespace ov_sim::systems::items {

namespace use_detail {

// The co-op snapshot of one player of the query as it stands now.
acts::CoopSnapshot snapshot_of(const UsePlayers::Item& item) {
  // The binding names all eleven columns in the query's order, here and in the functions below, so
  // a change to `UsePlayers` has to be followed in each of them.
  const auto& [id, body, health, combat, gear, social, knight, rider, footing, climber, aboard] = item;
  return {.x = body.x, .y = body.y, .z = body.z, .radius = body.radius, .id = id.value, .state = combat.state,
          .on_horse = rider.horse != 0};
}

// `summaries` and `horses` must be filled before this call, because the context keeps spans over
// them.
UseContext use_context(UseResources& res, UseLists& lists) {
  return use_context_from(*res.tuning, *res.options, *res.clock, res.loot.read(), res.chests.read(), *res.props,
                          res.picked.read(), *res.ground, res.boats.read(), *res.people, *res.trade, *res.trader,
                          lists.summaries, lists.horses);
}

// Lists every horse with the views the horse finders and acts use.
void gather_horses(const ids::Ids& ids, UsePlayers& players, UseHorses& horses, std::vector<HorseEntry>& out) {
  out.clear();
  for (auto [id, body, horse, footing] : horses) {
    // A rider id alone does not make the horse held: the id must be in the map and its entity must
    // be one the player query finds. A rider who has left, or who is no player, leaves this false.
    bool held = false;
    if (horse.rider != 0) {
      const auto it = ids.map.find(horse.rider);
      held = it != ids.map.end() && players.get(it->second).has_value();
    }
    out.push_back({.body = &body, .horse = &horse, .id = id.value, .in_water = footing.swimming,
                   .held_by_player = held});
  }
}

TakeContext take_context(UseResources& res) {
  return TakeContext{.ids = *res.ids,
                     .loot = *res.loot,
                     .sacks = *res.sacks,
                     .chests = *res.chests,
                     .picked = *res.picked,
                     .events = *res.events,
                     .rng = *res.rng,
                     .ground = **res.ground,
                     .tuning = *res.tuning,
                     .preset = res.options->preset,
                     .tick = res.clock->ticks};
}

// Takes loot or a sack for `player`: the sack's owner is looked up among the players first.
void take_for(UseResources& res, UsePlayers& players, UseLists& lists, ov_ecs::Entity entity, std::uint32_t loot) {
  // `pressing` holds all the players found, not just those who pressed, so an owner who pressed
  // nothing is found as well. Its order is kept, since `sack_owner` settles a shared name by the
  // first in the list.
  lists.named.clear();
  for (const auto& [id, other] : lists.pressing) {
    if (auto item = players.get(other)) lists.named.push_back({.id = id, .knight = std::get<6>(*item)});
  }
  const std::uint32_t owner = sack_owner(res.sacks.read(), loot, lists.named);
  auto item = players.get(entity);
  if (!item) return;
  const auto& [id, body, health, combat, gear, social, knight, rider, footing, climber, aboard] = *item;
  TakeContext context = take_context(res);
  Taker taker{.id = id.value, .x = body.x, .y = body.y, .z = body.z, .gear = gear, .knight = knight};
  take_loot(context, loot, taker, owner);
}

void forage_for(UseResources& res, UsePlayers& players, ov_ecs::Entity entity, const ForageSpot& spot) {
  auto item = players.get(entity);
  if (!item) return;
  const auto& [id, body, health, combat, gear, social, knight, rider, footing, climber, aboard] = *item;
  TakeContext context = take_context(res);
  Taker taker{.id = id.value, .x = body.x, .y = body.y, .z = body.z, .gear = gear, .knight = knight};
  pick_forage(context, spot, taker);
}

horse::RidingPerson riding_person(const UsePlayers::Item& item) {
  const auto& [id, body, health, combat, gear, social, knight, rider, footing, climber, aboard] = item;
  return {.id = id.value, .body = &body, .rider = &rider, .combat = &combat, .climber = climber};
}

// The horse with id `id` as the acts take it, or none when it is gone.
std::optional<horse::RiddenHorse> ridden_horse(const ids::Ids& ids, UseHorses& horses, std::uint32_t id) {
  // None comes about in two ways: the id is not in the map, or its entity does not match the horse
  // query.
  const auto it = ids.map.find(id);
  if (it == ids.map.end()) return std::nullopt;
  auto item = horses.get(it->second);
  if (!item) return std::nullopt;
  auto& [horse_id, body, horse, footing] = *item;
  return horse::RiddenHorse{.id = horse_id.value, .body = &body, .horse = &horse};
}

// Takes the reins, rides along, or lets go of the player's own horse (and hands the reins to one riding behind).
void horse_act_for(UseResources& res, UsePlayers& players, UseHorses& horses, ov_ecs::Entity entity,
                   const UseTarget& target) {
  auto item = players.get(entity);
  if (!item) return;
  const horse::RidingPerson person = riding_person(*item);
  const ids::Ids& ids = res.ids.read();
  switch (target.horse_act()) {
    case HorseActKind::TakeReins:
      if (auto horse = ridden_horse(ids, horses, target.id)) horse::take_reins(*res.events, person, *horse);
      return;
    case HorseActKind::RideAlong:
      if (auto horse = ridden_horse(ids, horses, target.id)) {
        horse::ride_along(res.tuning->seat_offset, *res.events, person, *horse);
      }
      return;
    case HorseActKind::Release: {
      // seat_offset is where one riding behind is put down.
      auto horse = ridden_horse(ids, horses, person.rider->horse);
      if (!horse) return;
      std::optional<horse::RidingPerson> behind;
      const std::uint32_t passenger = horse->horse->passenger;
      // When the one letting go is the passenger himself, nobody rides behind him and `behind`
      // stays empty. The same holds for a passenger id that leads to no player.
      if (passenger != 0 && passenger != person.id) {
        const auto it = ids.map.find(passenger);
        if (it != ids.map.end()) {
          if (auto other = players.get(it->second)) behind = riding_person(*other);
        }
      }
      horse::release_horse(res.tuning->seat_offset, res.tuning->thrown_stagger_time, *res.events, person, *horse,
                           behind);
      return;
    }
    case HorseActKind::NoHorseAct:
      return;
  }
  ov_base::fatal("horse act {} has no act", target.act);
}

void boat_act_for(UseResources& res, UsePlayers& players, UseLists& lists, ov_ecs::Entity entity,
                  const UseTarget& target) {
  auto item = players.get(entity);
  if (!item) return;
  const auto& [id, body, health, combat, gear, social, knight, rider, footing, climber, aboard] = *item;
  switch (target.boat_act()) {
    case BoatActKind::Embark:
      // Seat and boat are those `find_seat` gave earlier in the same press; as players are handled
      // one by one, no other player's act comes in between.
      horse::embark(*res.events, *res.boats, id.value, body, aboard, combat, target.id, target.seat);
      return;
    case BoatActKind::Disembark:
      horse::disembark(*res.events, **res.ground, *res.boats, id.value, body, aboard, lists.scratch.solids);
      return;
    case BoatActKind::Stranded:
      horse::send_stranded(*res.events, id.value, target.id);
      return;
  }
  ov_base::fatal("boat act {} has no act", target.act);
}

// Carries out the act of `target` for `player`; kinds 0 (revive) and 9 (trader) have none here.
void carry_out(UseResources& res, UsePlayers& players, UseHorses& horses, UseLists& lists, std::uint32_t player,
               ov_ecs::Entity entity, const UseTarget& target) {
  switch (target.kind) {
    // A revive or trader target has been noted in `taken` by `use_system` before this call, so the
    // press counts as used although nothing is done here.
    case UseKind::Revive:
    case UseKind::TraderNear:
    case UseKind::Nothing:
      return;
    case UseKind::PickUp:
      take_for(res, players, lists, entity, target.id);
      return;
    case UseKind::Forage:
      forage_for(res, players, entity, target.spot);
      return;
    case UseKind::OpenChest: {
      TakeContext context = take_context(res);
      open_chest(context, target.id, player);
      return;
    }
    case UseKind::Tend:
      tend_partner(res.clock->ticks, res.ids.read(), *res.events, players, player, target.id);
      return;
    case UseKind::HorseAct:
      horse_act_for(res, players, horses, entity, target);
      return;
    case UseKind::BoatAct:
      boat_act_for(res, players, lists, entity, target);
      return;
    case UseKind::NoticeBoard:
      // The request is queued as a pair of player and board index; neither this function nor
      // `use_system` empties the queue.
      res.use_for->boards.emplace_back(player, target.board);
      return;
    case UseKind::Keeper:
      res.use_for->keepers.emplace_back(player, target.id);
      return;
  }
  ov_base::fatal("use target kind {} has no act", static_cast<unsigned>(target.kind));
}

}  // namespace use_detail

void use_system(UseResources res, UsePlayers players, UseHorses horses, ov_ecs::Local<UseLists> local) {
  using namespace use_detail;
  UseLists& lists = *local;
  res.taken->ids.clear();
  lists.pressing.clear();
  for (const auto& [id, entity] : res.ids.read().map) {
    // The list is complete before the first act, since each snapshot and the search for a sack's
    // owner need the other players too.
    if (players.get(entity)) lists.pressing.emplace_back(id, entity);
  }

  for (const auto& [id, entity] : lists.pressing) {
    const resources::PlayerInput* input = acts::internal::input_of(*res.inputs, id);
    if (input == nullptr || !input->interact_pressed) continue;

    // Every player as he stands now, so that the acts of earlier players in the tick are seen.
    lists.summaries.clear();
    for (const auto& [other_id, other] : lists.pressing) {
      if (auto item = players.get(other)) lists.summaries.push_back(snapshot_of(*item));
    }
    auto own = players.get(entity);
    if (!own) continue;
    const auto& [own_id, body, health, combat, gear, social, knight, rider, footing, climber, aboard] = *own;
    const PlayerSummary summary{.at = snapshot_of(*own), .heading = body.heading};
    const Actor actor{.x = body.x, .y = body.y, .z = body.z, .yaw = input->yaw, .id = id, .horse = rider.horse,
                      .passenger = rider.passenger, .state = combat.state, .grounded = body.on_ground != 0,
                      .in_water = footing.swimming};
    const std::optional<boating::Aboard> aboard_copy =
        aboard != nullptr ? std::optional<boating::Aboard>(*aboard) : std::nullopt;
    // Gathered anew for each press: an earlier player may have mounted or let go of a horse in
    // this same run.
    gather_horses(res.ids.read(), players, horses, lists.horses);

    // The context is built after both lists are filled, because it holds spans over them; adding
    // entries later could leave it pointing at freed memory.
    const UseContext context = use_context(res, lists);
    const UseTarget target = use_target(context, summary, actor, aboard_copy, lists.scratch);
    // Without a target the press is not noted in `taken`, which is how a press near a door is left
    // to the doors and containers system.
    if (target.kind == UseKind::Nothing) continue;
    // Noted before the act, so a press counts as used even when the act then comes to nothing, as
    // with a tend still on its wait.
    res.taken->ids.push_back(id);
    carry_out(res, players, horses, lists, id, entity, target);
  }
}

}  // namespace ov_sim::systems::items
