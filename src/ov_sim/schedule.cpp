/*
 * Turns two constant tables of systems into the contents of the `tick` and `paused` schedules.
 * `new_sim_schedule` makes an empty schedule and lays down the order of the sets,
 * `add_tick_systems` or `add_paused_systems` fills it, and `build_sim_schedule` then checks it
 * against a world. Order between sets comes from the chain configured on the schedule, while order
 * inside a set comes from the order of the table's rows. Because `add_rows` and the paused list
 * both lean on where a row stands, compile-time checks guard the table's length, its order and the
 * rows picked by index.
 */
#include "ov_sim/schedule.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/held_foes.hpp"
#include "ov_sim/history.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/residency.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/systems/acts/death_drops.hpp"
#include "ov_sim/systems/acts/social.hpp"
#include "ov_sim/systems/acts/status.hpp"
#include "ov_sim/systems/acts/wake.hpp"
#include "ov_sim/systems/barber.hpp"
#include "ov_sim/systems/boats/motion.hpp"
#include "ov_sim/systems/boats/seats.hpp"
#include "ov_sim/systems/climb/climbing.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/systems/collision/carts.hpp"
#include "ov_sim/systems/collision/fall_harm.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/separation.hpp"
#include "ov_sim/systems/combat/projectiles.hpp"
#include "ov_sim/systems/combat/remove_dead.hpp"
#include "ov_sim/systems/combat/swing.hpp"
#include "ov_sim/systems/discovery.hpp"
#include "ov_sim/systems/fighters/dummies.hpp"
#include "ov_sim/systems/fighters/fighter.hpp"
#include "ov_sim/systems/foes/skeletons.hpp"
#include "ov_sim/systems/fighters/mounted/riders.hpp"
#include "ov_sim/systems/fighters/orders.hpp"
#include "ov_sim/systems/fighters/post_lines.hpp"
#include "ov_sim/systems/fighters/shots.hpp"
#include "ov_sim/systems/doors.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/director.hpp"
#include "ov_sim/systems/foes/waves.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/systems/horse/call.hpp"
#include "ov_sim/systems/horse/dismount.hpp"
#include "ov_sim/systems/horse/loose.hpp"
#include "ov_sim/systems/horse/reins.hpp"
#include "ov_sim/systems/horse/stalls.hpp"
#include "ov_sim/systems/horse/thrown.hpp"
#include "ov_sim/systems/horse/trample.hpp"
#include "ov_sim/systems/items/at_hand.hpp"
#include "ov_sim/systems/items/chests.hpp"
#include "ov_sim/systems/items/fixtures.hpp"
#include "ov_sim/systems/items/rob.hpp"
#include "ov_sim/systems/items/use.hpp"
#include "ov_sim/systems/law/law.hpp"
#include "ov_sim/systems/life/bears.hpp"
#include "ov_sim/systems/life/beasts.hpp"
#include "ov_sim/systems/life/inns.hpp"
#include "ov_sim/systems/life/wildlife.hpp"
#include "ov_sim/systems/life/wolves.hpp"
#include "ov_sim/systems/people/system.hpp"
#include "ov_sim/systems/player/actions.hpp"
#include "ov_sim/systems/player/controls.hpp"
#include "ov_sim/systems/postings/system.hpp"
#include "ov_sim/systems/postings/upkeep.hpp"
#include "ov_sim/systems/teams.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/sites/boards.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/systems/trade/sites/keeper_talks.hpp"
#include "ov_sim/systems/trade/talk.hpp"
#include "ov_sim/systems/trader/dealings.hpp"
#include "ov_sim/systems/trader/restock.hpp"
#include "ov_sim/systems/trader/setup.hpp"
#include "ov_sim/systems/travel.hpp"
#include "ov_sim/systems/weather.hpp"

#include <array>
#include <utility>
#include <vector>

namespace ov_sim {

namespace {

using S = SimSet;

// For a system function `F`, the address of the `ov_ecs::system<F>` instantiation that makes its
// configuration. A row holds only this address, so the tables can be compile-time constants and no
// configuration is made until `add_rows` calls `make`.
template <auto F>
constexpr ov_ecs::SystemConfigs (*kSystem)() = &ov_ecs::system<F>;

// Every place of the `tick` schedule, in running order. Within a set each system runs after the one above it.
// `nullptr`: the system does not exist yet; its owner puts it here when it lands.
constexpr SystemRow kTickRows[] = {
    {S::LawBegin, 1, "day system: the people's day from the clock, the people-plans lane", kSystem<&plans::day_system>},
    {S::Wake, 1, "wake system (save): beings restored from a save come back with fresh ids",
     kSystem<&systems::acts::wake_sleepers>},
    {S::Status, 1, "weather system: PlayWeather from the weather timeline, wind from the seed",
     kSystem<&systems::weather::update_play_weather>},
    {S::Status, 2, "water-wave system: WaterWaves from the weather",
     kSystem<&systems::weather::update_water_waves>},
    {S::Status, 3, "status system: ongoing effects through the fight parameter",
     kSystem<&systems::acts::combat_status>},
    {S::PlayerItems, 1, "waystone travel (systems::travel)", kSystem<&systems::travel::waystone_travel>},
    {S::PlayerItems, 2, "a player-input system working with the clock",
     kSystem<&systems::acts::hold_for_social_acts>},
    {S::PlayerItems, 3, "loot system (systems::items::loot)", kSystem<&systems::items::items_at_hand>},
    {S::PlayerItems, 4, "trade-talk system (systems::trade::talk)", kSystem<&systems::trade::talk::trade_talk>},
    {S::PlayerItems, 5, "shop system (systems::trade::shop)", kSystem<&systems::trade::shop::shop_system>},
    {S::PlayerItems, 6, "postings system (systems::postings)", kSystem<&systems::postings::postings_system>},
    {S::PlayerItems, 7, "player gear dealings with the law and the travelling trader",
     kSystem<&systems::trader::trader_dealings>},
    {S::PlayerItems, 8, "player gear and looks bought in trade", kSystem<&systems::barber::barber_system>},
    {S::PlayerItems, 9, "climb-edge system (systems::climb::edges)",
     kSystem<&systems::climb::edges::collect_climb_edges>},
    {S::Interact, 1, "trade tables from the realm (systems::trade::sites)",
     kSystem<&systems::trade::sites::build_trade_data>},
    {S::Interact, 2, "use system: each interact press's one target and act (systems::items)",
     kSystem<&systems::items::use_system>},
    {S::Interact, 3, "robbing the fallen of persons' fights", kSystem<&systems::items::rob_fighters>},
    {S::Interact, 4, "keeper talks (systems::trade::sites)", kSystem<&systems::trade::sites::talk_to_keepers>},
    {S::Interact, 5, "board reading (systems::trade::sites)", kSystem<&systems::trade::sites::read_boards>},
    {S::Interact, 6, "doors and household containers", kSystem<&systems::items::fixtures_system>},
    {S::PlayerActions, 1, "riding system: mounting and dismounting",
     kSystem<&systems::horse::horse_call_system>},
    {S::PlayerActions, 2, "player actions: swings, guard, dodge, slots, bow, spells and the jump press",
     kSystem<&systems::player::player_actions_system>},
    {S::PlayerMove, 1, "player climbing", kSystem<&systems::climb::player_climbing>},
    {S::PlayerMove, 2, "player controls", kSystem<&systems::player::player_controls>},
    {S::PlayerMove, 3, "player riding control", kSystem<&systems::horse::player_riding>},
    {S::PlayerMove, 4, "horses moved by their reins (systems::horse)",
     kSystem<&systems::horse::horse_reins>},
    {S::PlayerMove, 5, "boat steering by players", kSystem<&systems::boats::steer_boats>},
    {S::PlayerMove, 6, "player walking", kSystem<&systems::player::player_slipping>},
    {S::PlayerMove, 7, "players' social acts", kSystem<&systems::acts::social_acts_system>},
    {S::OtherBodies, 1, "blows of other bodies through the fight parameter",
     kSystem<&systems::fighters::swing_dummies>},
    {S::OtherBodies, 2, "loose horses and players beside boats",
     kSystem<&systems::horse::loose_horses>},
    {S::Foes, 1, "nearby index (spatial): rebuilds Nearby", kSystem<&spatial::rebuild_nearby>},
    {S::Foes, 2, "skeletons (systems::foes::skeletons)", kSystem<&systems::foes::skeletons::skeletons_system>},
    {S::Foes, 3, "wolves (systems::life::wolves)", kSystem<&systems::life::wolves::wolves_system>},
    {S::Foes, 4, "bears (systems::life::bears)", kSystem<&systems::life::bears::bear_system>},
    {S::Foes, 5, "fighters' decisions through the fighters' parameter",
     kSystem<&systems::fighters::carry_out_fight_orders>},
    {S::Foes, 6, "fighters (systems::fighters)", kSystem<&systems::fighters::run_fighters>},
    {S::Foes, 7, "mounted riders (systems::fighters::mounted)", kSystem<&systems::fighters::mounted::tick_mounted_riders>},
    {S::Foes, 8, "held foes: no sideways motion while held", kSystem<&held_foes::hold_foes>},
    {S::RidersThrown, 1, "riders thrown from horses", kSystem<&systems::horse::throw_riders>},
    {S::RidersThrown, 2, "beings aboard boats", kSystem<&systems::horse::remove_dead_from_boats>},
    {S::Death, 1, "co-op system (systems::coop)", kSystem<&systems::acts::coop_system>},
    {S::Death, 2, "death drops (systems::items::death)", kSystem<&systems::acts::death_system>},
    {S::Death, 3, "journeys (systems::travel)", kSystem<&systems::travel::journeys_system>},
    {S::Move, 1, "body movement against ground and water", kSystem<&systems::collision::move_bodies>},
    {S::Move, 2, "hurts from falls through the fight parameter", kSystem<&systems::collision::apply_fall_hurts>},
    {S::Move, 3, "boats (systems::boats)", kSystem<&systems::boats::move_boats>},
    {S::Separate, 1, "separation of persons by teams and doors", kSystem<&systems::collision::keep_clear_of_carts>},
    {S::Separate, 2, "collision of bodies (systems::collision)", kSystem<&systems::collision::separate_bodies>},
    {S::Separate, 3, "fighters' spacing (systems::fighters)", kSystem<&systems::fighters::hold_post_lines>},
    {S::Separate, 4, "riders and horses kept together", kSystem<&systems::horse::riders_follow>},
    {S::Separate, 5, "bodies carried by boats (systems::boats)", kSystem<&systems::boats::keep_aboard>},
    {S::Separate, 6, "horses without riders (systems::horse)", kSystem<&systems::horse::trample>},
    {S::Hits, 1, "player weapon swings (systems::combat::swing)", kSystem<&systems::combat::resolve_swings>},
    {S::Projectiles, 1, "projectiles (systems::combat::projectiles)",
     kSystem<&systems::combat::step_projectiles>},
    {S::Projectiles, 2, "projectiles against persons' fights",
     kSystem<&systems::fighters::order_shot_targets>},
    {S::Life, 1, "watchers: rebuilt from the players' positions", kSystem<&residency::watchers_system>},
    {S::Life, 2, "wildlife", kSystem<&systems::life::wildlife_system>},
    {S::Life, 3, "people (systems::people)", kSystem<&systems::people::people_system>},
    {S::Life, 4, "teams of persons", kSystem<&systems::people::team::teams_system>},
    {S::Life, 5, "beasts (systems::life::beasts)", kSystem<&systems::life::beasts_system>},
    {S::WorldState, 1, "chests (systems::items::chests)", kSystem<&systems::items::chests_system>},
    {S::WorldState, 2, "indoors (systems::doors)", kSystem<&systems::doors::track_indoors>},
    {S::WorldState, 3, "horses at stables and inns", kSystem<&systems::horse::horse_stalls>},
    {S::WorldState, 4, "law (systems::law)", kSystem<&systems::law::tick_law>},
    {S::WorldState, 5, "graves (systems::graves)", kSystem<&systems::graves::graves_system>},
    {S::WorldState, 6, "riding of persons and dismount orders",
     kSystem<&systems::horse::law_dismounts>},
    {S::WorldState, 7, "travel discovery (systems::travel)", kSystem<&systems::travel::discovery_system>},
    {S::WorldState, 8, "players' journeys (systems::travel)", kSystem<&systems::travel::break_journeys>},
    {S::WorldState, 9, "trader set-up (systems::trader)", kSystem<&systems::trader::set_up_trader>},
    {S::WorldState, 10, "keepers (systems::trade::talk)", kSystem<&systems::trade::talk::tend_keepers>},
    {S::WorldState, 11, "rest recorder: rested events into the save carry",
     kSystem<&systems::life::inn_stays_system>},
    {S::RemoveDead, 1, "removal of dead foes", kSystem<&systems::combat::remove_dead_system>},
    {S::Director, 1, "waves (systems::foes::waves)", kSystem<&systems::foes::waves::waves_system>},
    {S::Director, 2, "run director", kSystem<&systems::foes::director::run_director_system>},
    {S::Director, 3, "camps (systems::foes::camps)", kSystem<&systems::foes::camps::camps_system>},
    {S::Director, 4, "travelling trader (systems::trader)", kSystem<&systems::trader::tick_trader>},
    {S::Director, 5, "foes and the postings (systems::postings)", kSystem<&systems::postings::tend_postings>},
    {S::Clock, 1, "clock system", kSystem<&clock_system>},
    {S::Clock, 2, "position history (history)", kSystem<&history::record_history>},
};
// The paused list below picks rows by index, so a row inserted or removed ahead of one of its
// picks shifts that pick. Changing the number of rows means changing this count, the counts in the
// schedule test and, where they shift, those indices.
static_assert(std::size(kTickRows) == 80);

// The `paused` schedule: the same item and trade systems as rows 3 to 8 of `PlayerItems`, in the same order,
// then the rest recorder. The recorder is here as well as in the tick so that a rest bought while the game is
// paused is carried into the save: the paused step drains the channels afterwards, and without the recorder
// such a rest would reach only the event log.
constexpr SystemRow kPausedRows[] = {
    kTickRows[7], kTickRows[8], kTickRows[9], kTickRows[10], kTickRows[11], kTickRows[12], kTickRows[71],
};

// Compares each row with the one before it: positions count up by one within a set and start again
// at 1 in the next. A set may be left out altogether, and a span of no rows or one row passes. The
// paused rows would not pass, since they step from `PlayerItems` 8 to `WorldState` 11; they have
// checks of their own below.
constexpr bool rows_in_order(std::span<const SystemRow> rows) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const SystemRow& a = rows[i - 1];
    const SystemRow& b = rows[i];
    // Refuses a step back to a lower set, and a gap or a repeat within one: `Status` 1 followed by
    // `Status` 3, or by `Status` 1 again, fails. The sum is computed as an `int`, so a position of
    // 255 would not wrap to 0.
    if (b.set < a.set || (b.set == a.set && b.position != a.position + 1)) return false;
    // Lower sets are already refused above, so a different set here is a higher one and has to
    // open with position 1: after `Foes` 8, `RidersThrown` 1 passes and `RidersThrown` 2 does not.
    if (b.set != a.set && b.position != 1) return false;
  }
  return true;
}
// `add_rows` makes one group from each unbroken run of rows with the same set. If a set's rows
// were split into two runs, it would get two groups with no order between them, so the table has
// to keep each set together.
static_assert(rows_in_order(kTickRows));
// Index 7 is the third `PlayerItems` row because five rows come before that set: one of
// `LawBegin`, one of `Wake` and three of `Status`. This check and the next pin both ends of the
// picks 7 to 12; the rows between follow from the table's checked order.
static_assert(kPausedRows[0].set == S::PlayerItems && kPausedRows[0].position == 3);
static_assert(kPausedRows[5].set == S::PlayerItems && kPausedRows[5].position == 8);
// Sixty-one rows come before `WorldState`, so its position 11 stands at index 61 + 10 = 71. A row
// added to any earlier set moves the recorder to 72 and stops the compilation here until the index
// is corrected.
static_assert(kPausedRows[6].set == S::WorldState && kPausedRows[6].position == 11);

// Adds each set's existing systems as one chained group in that set.
void add_rows(ov_ecs::Schedule& schedule, std::span<const SystemRow> rows) {
  // One index serves both loops: the inner one moves it past a whole run of equal sets, and the
  // outer one starts the next run where that ended. The first row of a run matches its own set, so
  // every round moves on by at least one row and the loop ends.
  std::size_t i = 0;
  while (i < rows.size()) {
    const SimSet set = rows[i].set;
    std::vector<ov_ecs::SystemConfigs> group;
    for (; i < rows.size() && rows[i].set == set; ++i) {
      // The configuration is made here, in row order, which becomes the order of the chain. A row
      // without a system leaves no gap: with positions 1 and 3 filled and 2 null, the system at 1
      // is chained directly to the one at 3.
      if (rows[i].make != nullptr) group.push_back(rows[i].make());
    }
    // A set whose rows are all null adds nothing. The index is already past those rows, so
    // continuing goes on to the next set.
    if (group.empty()) continue;
    // The chain orders the systems inside the group, and membership of the set places the group
    // among the other sets. For the paused rows this makes two groups, six systems in
    // `PlayerItems` and one in `WorldState`, and the second runs after the first only because of
    // the set chain.
    schedule.add_systems(ov_ecs::SystemConfigs::group(std::move(group), /*chained=*/true).in_set(set));
  }
}

}  // namespace

std::string_view sim_set_name(SimSet set) {
  // Indexed by the set's code, so the names must stand in the order of the enumerators. A surplus
  // name would not compile, but a missing one would: the later names would move down one place and
  // the last would be empty.
  static constexpr std::array<std::string_view, kSimSetCount> kNames = {
      "LawBegin",    "Wake", "Status",       "PlayerItems", "Interact", "PlayerActions", "PlayerMove",
      "OtherBodies", "Foes", "RidersThrown", "Death",       "Move",     "Separate",      "Hits",
      "Projectiles", "Life", "WorldState",   "RemoveDead",  "Director", "Clock"};
  const auto code = static_cast<std::size_t>(set);
  // A value cast from a number outside 0 to 19 gives an empty name instead of a read past the
  // array.
  return code < kNames.size() ? kNames[code] : std::string_view();
}

// The span views a table with static storage, so it stays valid for the whole run of the program.
// Rows without a system are included, so a caller has to test `make` before calling it.
std::span<const SystemRow> tick_system_rows() { return kTickRows; }
std::span<const SystemRow> paused_system_rows() { return kPausedRows; }

// Settles everything that does not depend on which systems are added. The name is kept by the
// schedule and appears in the message of `build_sim_schedule`, which is how a failing `paused`
// schedule is told from a failing `tick`.
ov_ecs::Schedule new_sim_schedule(std::string name) {
  ov_ecs::Schedule schedule(std::move(name));
  schedule.set_executor_kind(ov_ecs::ExecutorKind::SingleThreaded);
  schedule.set_apply_final_deferred(true);
  // Ambiguities are errors because an order left open between two conflicting systems would let
  // the result of a tick depend on how the schedule happened to be sorted. A new system therefore
  // needs a place in a set's chain, or another explicit order, before it can touch data that
  // others write.
  schedule.set_build_settings({
      .ambiguity_detection = ov_ecs::LogLevel::Error,
      .hierarchy_detection = ov_ecs::LogLevel::Warn,
      .auto_insert_apply_deferred = true,
      .use_shortnames = true,
      .report_sets = true,
  });
  // Links neighbours only, 19 links in all: k = 1 puts `LawBegin` before `Wake`, and k = 19 puts
  // `Director` before `Clock`. Sets further apart are ordered through those between them, even
  // when these hold no systems. Starting at 1 keeps the unsigned `k - 1` from wrapping.
  for (std::size_t k = 1; k < kSimSetCount; ++k) {
    schedule.configure_sets(ov_ecs::set(static_cast<SimSet>(k - 1)).before(static_cast<SimSet>(k)));
  }
  return schedule;
}

// Expects a schedule from `new_sim_schedule`: on one without the set chain, the groups of
// different sets would have no order between them.
void add_tick_systems(ov_ecs::Schedule& schedule) { add_rows(schedule, kTickRows); }

// Needs the same set chain as the tick, because the recorder must run after the trade systems to
// see a rest bought in the same step.
void add_paused_systems(ov_ecs::Schedule& schedule) { add_rows(schedule, kPausedRows); }

// Call it once the systems have been added, since the check for unordered conflicts can cover only
// those the schedule already holds. The failure is fatal and is not returned, so a caller that
// gets control back has an initialised schedule.
void build_sim_schedule(ov_ecs::Schedule& schedule, ov_ecs::World& world) {
  if (auto built = schedule.initialize(world); !built) {
    ov_base::fatal("the {} schedule doesn't build: {}", schedule.name(), built.error().description);
  }
}

}  // namespace ov_sim
