/*
 * Creates a simulation in three stages: the game's options are folded into a tuning table, the
 * rows of one table of steps fill the world with starting resources and event channels, and the
 * tick and paused schedules are built against that world. The rows share a BuildContext and run in
 * table order, which matters where a row reads what an earlier one left: the day clock reads
 * SimClock from the world, and the listens need the Events registry. The level curve row uses
 * progress_params to pull its parameters out of the tuning.
 */
#include "ov_sim/builder.hpp"

#include "ov_base/fatal.hpp"
#include "ov_rules/weather.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/boating.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/history.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/people_orders.hpp"
#include "ov_sim/records/play_weather.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/records/trade_use_for.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/residency.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/save.hpp"
#include "ov_sim/schedule.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/spatial.hpp"
#include "ov_sim/systems/acts/coop.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/systems/coop.hpp"
#include "ov_sim/systems/doors.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/foes/cave_nav.hpp"
#include "ov_sim/systems/foes/waves.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/systems/horse/dismount.hpp"
#include "ov_sim/systems/horse/stalls.hpp"
#include "ov_sim/systems/items/chests.hpp"
#include "ov_sim/systems/items/use_taken.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/systems/life/inns.hpp"
#include "ov_sim/systems/people/day_plan.hpp"
#include "ov_sim/systems/people/route.hpp"
#include "ov_sim/systems/teams.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/systems/weather.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/world_data.hpp"

#include <cstddef>
#include <utility>

namespace ov_sim {

namespace {

// Taking `value` by value makes T the plain type even when a row passes `c.tuning` or
// `c.record.options`, which are const: the world gets its own copy under the type Tuning or
// WorldOptions, and the caller's record stays as it was. Temporaries such as `ids::Ids{}` are
// moved in.
template <class T>
void insert(BuildContext& c, T value) {
  c.world.insert_resource(std::move(value));
}

// Has the signature of a step's `run`, so a channel row can hold the address of an instantiation
// without a lambda. The Events resource has to be in the world already: its row stands before the
// first channel row, and moving it behind one would leave this call without a registry to open the
// channel in.
template <class E>
void listen_to(BuildContext& c) {
  events::listen<E>(c.world.resource_mut<events::Events>());
}

// Every step of the build, in order. Resources come into existence in this order and no later step replaces an
// earlier one; `nullptr` marks a resource or channel whose type does not exist yet, to be filled in by the
// code that owns it. The numbers are the resources' places in the list of starting resources.
constexpr StartingStep kSteps[] = {
    // 1. The level curve, from the tuning's progress group.
    {"LevelCurve",
     [](BuildContext& c) { insert(c, LevelCurve{ov_rules::progress::level_thresholds(progress_params(c.tuning))}); }},
    // 2, 3. The clock from `timeOfDay`, then the people's day read from the clock in the world.
    {"SimClock", [](BuildContext& c) { insert(c, starting_sim_clock(c.record.options)); }},
    {"DayClock", [](BuildContext& c) { insert(c, starting_day_clock(c.world.resource<SimClock>())); }},
    {"plans::Plans (the people-plans lane)", [](BuildContext& c) { insert(c, plans::Plans{}); }},
    {"Tuning", [](BuildContext& c) { insert(c, c.tuning); }},
    {"WorldOptions", [](BuildContext& c) { insert(c, c.record.options); }},
    {"SimRng", [](BuildContext& c) { insert(c, starting_sim_rng(c.record.seed)); }},
    {"WorldSeed", [](BuildContext& c) { insert(c, starting_world_seed(c.record.seed)); }},
    {"ids::Ids", [](BuildContext& c) { insert(c, ids::Ids{}); }},
    {"resources::Inputs", [](BuildContext& c) { insert(c, resources::Inputs{}); }},
    {"events::Events", [](BuildContext& c) { insert(c, events::Events{}); }},
    {"ground::Ground (the empty world)", [](BuildContext& c) { insert(c, ground::Ground::empty()); }},
    {"ground::OpenDoors", [](BuildContext& c) { insert(c, ground::OpenDoors{}); }},
    {"systems::collision::FallHurts", [](BuildContext& c) { insert(c, systems::collision::FallHurts{}); }},
    {"fighting::Projectiles", [](BuildContext& c) { insert(c, fighting::Projectiles{}); }},
    {"spatial::Nearby", [](BuildContext& c) { insert(c, spatial::Nearby{}); }},
    {"systems::foes::camps::Camps", [](BuildContext& c) { insert(c, systems::foes::camps::Camps{}); }},
    {"systems::foes::cave_nav::CaveWays", [](BuildContext& c) { insert(c, systems::foes::cave_nav::CaveWays{}); }},
    // 19, 20. Waves games only.
    {"WaveState, run::Run", [](BuildContext& c) { insert_run_and_waves(c.world); }},
    {"systems::climb::edges::ClimbEdges (the climb-edges lane)",
     [](BuildContext& c) { insert(c, systems::climb::edges::ClimbEdges{}); }},
    {"belongings::Loot", [](BuildContext& c) { insert(c, belongings::Loot{}); }},
    {"belongings::Chests", [](BuildContext& c) { insert(c, belongings::Chests{}); }},
    {"belongings::Picked", [](BuildContext& c) { insert(c, belongings::Picked{}); }},
    {"belongings::Sacks", [](BuildContext& c) { insert(c, belongings::Sacks{}); }},
    {"systems::items::ChestChunks", [](BuildContext& c) { insert(c, systems::items::ChestChunks{}); }},
    {"world_data::Realm", [](BuildContext& c) { insert(c, world_data::Realm{}); }},
    {"world_data::Found", [](BuildContext& c) { insert(c, world_data::Found{}); }},
    {"world_data::Props", [](BuildContext& c) { insert(c, world_data::Props{}); }},
    {"residency::Watchers", [](BuildContext& c) { insert(c, residency::Watchers{}); }},
    {"residency::LifeIds", [](BuildContext& c) { insert(c, residency::LifeIds{}); }},
    {"Wildlife", [](BuildContext& c) { insert(c, starting_wildlife(c.record.seed)); }},
    {"Beasts", [](BuildContext& c) { insert(c, starting_beasts(c.record.seed)); }},
    {"systems::people::People", [](BuildContext& c) { insert(c, systems::people::People{}); }},
    {"systems::people::PeopleOrders", [](BuildContext& c) { insert(c, systems::people::PeopleOrders{}); }},
    {"systems::people::team::Teams", [](BuildContext& c) { insert(c, systems::people::team::Teams{}); }},
    {"systems::law::Law", [](BuildContext& c) { insert(c, systems::law::Law{}); }},
    {"systems::law::LawNotes", [](BuildContext& c) { insert(c, systems::law::LawNotes{}); }},
    {"systems::law::Gatehouses", [](BuildContext& c) { insert(c, systems::law::Gatehouses{}); }},
    {"systems::law::Robs", [](BuildContext& c) { insert(c, systems::law::Robs{}); }},
    {"systems::law::Dismounts", [](BuildContext& c) { insert(c, systems::law::Dismounts{}); }},
    {"systems::fighters::Fights", [](BuildContext& c) { insert(c, systems::fighters::Fights{}); }},
    {"systems::graves::Graves", [](BuildContext& c) { insert(c, systems::graves::Graves{}); }},
    {"systems::fighters::FightOrders", [](BuildContext& c) { insert(c, systems::fighters::FightOrders{}); }},
    {"systems::fighters::PersonBlows", [](BuildContext& c) { insert(c, systems::fighters::PersonBlows{}); }},
    {"systems::fighters::Strikes", [](BuildContext& c) { insert(c, systems::fighters::Strikes{}); }},
    {"systems::people::plans::Days", [](BuildContext& c) { insert(c, systems::people::plans::Days{}); }},
    {"systems::people::route::PathJobs",
     [](BuildContext& c) { insert(c, systems::people::route::PathJobs{}); }},
    {"systems::horse::Stalls", [](BuildContext& c) { insert(c, systems::horse::Stalls{}); }},
    {"systems::items::UseTaken", [](BuildContext& c) { insert(c, systems::items::UseTaken{}); }},
    {"systems::coop::Coop", [](BuildContext& c) { insert(c, systems::coop::Coop{}); }},
    {"history::History", [](BuildContext& c) { insert(c, history::History{}); }},
    {"boating::Boats", [](BuildContext& c) { insert(c, boating::Boats{}); }},
    {"law_word::LawWord", [](BuildContext& c) { insert(c, law_word::LawWord{}); }},
    {"systems::trade::Trade", [](BuildContext& c) { insert(c, systems::trade::Trade{}); }},
    {"systems::trade::shop::Shops", [](BuildContext& c) { insert(c, systems::trade::shop::Shops{}); }},
    {"systems::trade::sites::TradeData", [](BuildContext& c) { insert(c, systems::trade::sites::TradeData{}); }},
    {"systems::trade::UseFor", [](BuildContext& c) { insert(c, systems::trade::UseFor{}); }},
    {"systems::postings::Postings", [](BuildContext& c) { insert(c, systems::postings::Postings{}); }},
    {"systems::trader::Trader", [](BuildContext& c) { insert(c, systems::trader::Trader{}); }},
    // The first group of event channels.
    {"channel doorLocked", &listen_to<events::DoorBarred>},
    {"channel hit", &listen_to<systems::combat::BlowLanded>},
    {"channel enemyDied", &listen_to<systems::combat::FoeSlain>},
    {"channel campCleared", &listen_to<systems::foes::camps::CampCleared>},
    {"channel talk", &listen_to<systems::trade::TalkLine>},
    {"channel waveCleared", &listen_to<systems::foes::waves::WaveCleared>},
    {"channel defeated", &listen_to<systems::acts::PartyDefeated>},
    {"channel victory", &listen_to<systems::foes::waves::FinalWaveCleared>},
    // 60, 61. The water waves, then the save module's set-up: the save carry and its channel.
    {"boating::WaterWaves", [](BuildContext& c) { insert(c, boating::WaterWaves{}); }},
    {"save::SaveCarry", [](BuildContext& c) { insert(c, save::SaveCarry{}); }},
    {"channel rested", &listen_to<systems::life::InnNight>},
    // Four single channels, then the law group; its listens of doorLocked and enemyDied find the channels of
    // the first group and change nothing.
    {"channel hurt", &listen_to<systems::combat::PlayerHurt>},
    {"channel chestOpened", &listen_to<systems::items::ChestOpened>},
    {"channel died", &listen_to<systems::combat::PlayerDied>},
    {"channel downed", &listen_to<systems::combat::PlayerDowned>},
    {"channel offence", &listen_to<events::Offence>},
    {"channel buildingLeft", &listen_to<systems::doors::LeftRoom>},
    {"channel buildingEntered", &listen_to<systems::doors::EnteredRoom>},
    {"channel roomEntered", &listen_to<systems::doors::ChangedFloor>},
    {"channel doorLocked (again)", &listen_to<events::DoorBarred>},
    {"channel doorOpened", &listen_to<events::DoorOpened>},
    {"channel containerOpened", &listen_to<events::ContainerSearched>},
    {"channel beastKilled", &listen_to<systems::combat::BeastSlain>},
    {"channel enemyDied (again)", nullptr},
    // 62, 63.
    {"systems::combat::status::PlayWeather",
     [](BuildContext& c) { insert(c, systems::combat::status::PlayWeather{}); }},
    {"WeatherTimeline",
     [](BuildContext& c) {
       // Seed and climate are read from the record rather than from the WorldSeed and WorldOptions
       // resources, so this row does not depend on theirs having run.
       insert(c, ov_rules::weather::new_weather_timeline(c.record.seed, c.record.options.weather));
     }},
};
// 63 rows of resources (the wave state and the run share one, and the shops' state, split off the trade talk's
// `Trade`, has a row of its own) and 22 listens.
static_assert(std::size(kSteps) == 63 + 22);

}  // namespace

// The table has static storage, so the span stays valid for the whole run of the program. Rows
// with a null `run` are in it too; a caller that runs the steps itself has to skip them as
// new_simulation does.
std::span<const StartingStep> starting_steps() { return kSteps; }

// Copies by position: the first field of the group in tuning_fields order becomes params[0], the
// next params[1], and so on; fields of other groups may lie between them. Field names are not
// compared, so swapping two fields of the group passes both count checks and hands the curve
// swapped parameters. Adding or removing one means changing the size of ProgressParams as well.
ov_rules::progress::ProgressParams progress_params(const Tuning& tuning) {
  // Has to match the group number the tuning table gives its level-curve fields. With a number
  // that no field carries, the loop would copy nothing and the check after it would report 0
  // fields.
  constexpr std::uint8_t kProgressGroup = 15;
  ov_rules::progress::ProgressParams params{};
  std::size_t next = 0;
  for (const TuningField& field : tuning_fields()) {
    if (field.group != kProgressGroup) continue;
    // Checked before the write, because `next` equal to the size is already one past the last
    // slot: with n slots, the first n fields fill 0 to n - 1, and one field more ends the program
    // here instead of writing outside the array.
    if (next == params.size()) ov_base::fatal("the tuning's progress group has more than {} fields", params.size());
    params[next++] = field.value_in(tuning);
  }
  // Catches the opposite case: slots without a field would keep their starting value from
  // `params{}`, and the curve would be worked out from them unnoticed.
  if (next != params.size()) ov_base::fatal("the tuning's progress group has {} fields, not {}", next, params.size());
  return params;
}

// Resources go in before the schedules are built, since both builds take the filled world.
// `last_events` and `last_tick` are not touched, so a new simulation has an empty event list and
// tick 0 until the caller runs a step.
Simulation new_simulation(const OptionsRecord& record) {
  Simulation sim;
  Tuning tuning = Tuning::defaults();
  // The options are applied before the first row runs, because the level curve and the Tuning
  // resource both come from this table. Applied later, the world would keep the defaults: an
  // enemyHealth of 250, for example, has to show as a bear_health of 750 in the stored tuning.
  tuning.apply_options(record.options);

  BuildContext context{sim.world, record, tuning};
  for (const StartingStep& step : kSteps) {
    // A null `run` is a place in the order without code, here the second enemyDied row, and
    // calling through it would be undefined behaviour. The other 84 of the 85 rows run; outside a
    // waves game the row for the wave state and the run is called too but leaves neither resource
    // behind.
    if (step.run != nullptr) step.run(context);
  }

  sim.tick_schedule = new_sim_schedule("tick");
  add_tick_systems(sim.tick_schedule);
  // Comes after the systems are added, since the build checks them against one another: two
  // systems that clash over a resource with no order between them, such as a writer beside a
  // reader of WorldOptions, stop the program here, before a tick has run.
  build_sim_schedule(sim.tick_schedule, sim.world);
  // The paused schedule is a second set of systems for the same world. Nothing in it belongs to
  // the Clock set, so running it leaves SimClock where the last tick put it.
  sim.paused_schedule = new_sim_schedule("paused");
  add_paused_systems(sim.paused_schedule);
  build_sim_schedule(sim.paused_schedule, sim.world);
  return sim;
}

}  // namespace ov_sim
