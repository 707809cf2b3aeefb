/*
 * Builds the simulation that a replica runs: a fixed table of systems is turned into a schedule,
 * initialised against a new world and stored in the simulation, after which the replica's own
 * state and its player are added. `build_schedule` goes through these steps in order, and
 * `replica_system_rows` gives out the same table that the schedule is made from. The two install
 * functions stand apart from this: they fill the trade and gate resources from whatever realm the
 * world holds when they are called.
 */
#include "ov_sim/net/replica_world/schedule.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/helpers.hpp"
#include "ov_sim/net/replica/remote.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/systems.hpp"
#include "ov_sim/systems/acts/social.hpp"
#include "ov_sim/systems/climb/climbing.hpp"
#include "ov_sim/systems/climb/edges.hpp"
#include "ov_sim/systems/collision/carts.hpp"
#include "ov_sim/systems/collision/fall_harm.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/separation.hpp"
#include "ov_sim/systems/horse/reins.hpp"
#include "ov_sim/systems/law/law.hpp"
#include "ov_sim/systems/player/actions.hpp"
#include "ov_sim/systems/player/controls.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/systems/weather.hpp"
#include "ov_sim/world_data.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace ov_sim::net::replica {

namespace {

using S = SimSet;

// Turns a system into a plain function pointer without arguments, so the table can be constexpr
// while each schedule still makes its own fresh configs by calling it.
template <auto F>
constexpr ov_ecs::SystemConfigs (*kReplicaSystem)() = &ov_ecs::system<F>;

// Rows of one set must stay next to each other, because the schedule is built from runs of equal
// sets; a set split in two would become two groups with no order between them. Within a chained
// set the order of the rows is the order of running. The numbers and descriptions play no part in
// building the schedule.
constexpr SystemRow kReplicaRows[] = {
    {S::Status, 1, "weather system: PlayWeather for the clock", kReplicaSystem<&systems::weather::update_play_weather>},
    {S::Status, 2, "water-wave system", kReplicaSystem<&systems::weather::update_water_waves>},
    {S::PlayerItems, 1, "social-act requests from the input", kReplicaSystem<&systems::acts::hold_for_social_acts>},
    {S::PlayerItems, 2, "climb edges", kReplicaSystem<&systems::climb::edges::collect_climb_edges>},
    {S::PlayerActions, 1, "player actions", kReplicaSystem<&systems::player::player_actions_system>},
    {S::PlayerMove, 1, "player climbing", kReplicaSystem<&systems::climb::player_climbing>},
    {S::PlayerMove, 2, "player controls", kReplicaSystem<&systems::player::player_controls>},
    {S::PlayerMove, 3, "reins from the rider's input", kReplicaSystem<&systems::horse::player_riding>},
    {S::PlayerMove, 4, "ridden horses steered by their reins", kReplicaSystem<&systems::horse::horse_reins>},
    {S::PlayerMove, 5, "player walking", kReplicaSystem<&systems::player::player_slipping>},
    {S::PlayerMove, 6, "players' social acts", kReplicaSystem<&systems::acts::social_acts_system>},
    {S::Move, 1, "body movement", kReplicaSystem<&systems::collision::move_bodies>},
    {S::Move, 2, "fall harm", kReplicaSystem<&systems::collision::apply_fall_hurts>},
    {S::Move, 3, "dead reckoning of remote beings", kReplicaSystem<&reckon_remote_bodies>},
    {S::Separate, 1, "cart teams from the newest snapshot", kReplicaSystem<&replica_teams>},
    {S::Separate, 2, "keeping clear of the carts' teams", kReplicaSystem<&systems::collision::keep_clear_of_carts>},
    {S::Separate, 3, "separation of bodies", kReplicaSystem<&systems::collision::separate_bodies>},
    {S::Separate, 4, "riders and horses kept together", kReplicaSystem<&systems::horse::riders_follow>},
    {S::Hits, 1, "players' vitals", kReplicaSystem<&replica_vitals>},
    {S::Clock, 1, "clock system", kReplicaSystem<&clock_system>},
};

// Sets whose systems are ordered one after another; the others hold one system, or (`PlayerItems`) two
// that need no order.
constexpr bool chained(SimSet set) {
  // A set that gains systems depending on each other's results has to be named here, since the
  // order of its rows alone doesn't order them.
  return set == S::Status || set == S::PlayerMove || set == S::Move || set == S::Separate;
}

}  // namespace

std::span<const SystemRow> replica_system_rows() { return kReplicaRows; }

ov_ecs::Schedule new_replica_schedule() {
  ov_ecs::Schedule schedule = new_sim_schedule("replica");
  const std::span<const SystemRow> rows = kReplicaRows;
  std::size_t i = 0;
  while (i < rows.size()) {
    const SimSet set = rows[i].set;
    std::vector<ov_ecs::SystemConfigs> group;
    // Takes at least the row whose set was just read, so the outer loop always moves on. The two
    // Status rows, for example, become one chained group and `i` goes from 0 to 2; the two
    // PlayerItems rows follow as an unchained one.
    for (; i < rows.size() && rows[i].set == set; ++i) group.push_back(rows[i].make());
    schedule.add_systems(ov_ecs::SystemConfigs::group(std::move(group), chained(set)).in_set(set));
  }
  return schedule;
}

Simulation build_schedule(const OptionsRecord& record, std::uint32_t own_id) {
  Simulation sim = new_simulation(record);
  ov_ecs::Schedule schedule = new_replica_schedule();
  // A failure here comes from the fixed table or the world's setup, not from a snapshot, so it
  // ends in a fatal error instead of being returned to the caller.
  if (auto built = schedule.initialize(sim.world); !built) {
    ov_base::fatal("the replica's schedule doesn't build: {}", built.error().description);
  }
  sim.tick_schedule = std::move(schedule);
  // Comes after `new_simulation`, because it changes the `Ids` resource, which must already be in
  // the world.
  start_replica(sim.world, own_id);
  return sim;
}

void install_replica_trade_data(ov_ecs::World& world) {
  namespace sites = systems::trade::sites;
  const std::shared_ptr<const ov_realm::Realm>& realm = world.resource<world_data::Realm>().realm;
  std::shared_ptr<const sites::TradeTables> tables;
  // With no realm, or one without trade places, the tables stay null.
  if (realm && !realm->places_trade.empty()) tables = sites::trade_tables(realm);
  // Compares pointers, not contents, and takes mutable access only when the tables are a different
  // object.
  if (world.resource<sites::TradeData>().tables != tables) {
    world.resource_mut<sites::TradeData>().tables = std::move(tables);
  }
}

void install_replica_gates(ov_ecs::World& world) {
  const std::shared_ptr<const ov_realm::Realm>& realm = world.resource<world_data::Realm>().realm;
  // Always puts in a new list, empty when there is no realm, so readers find a valid pointer.
  // Whoever still holds the previous list keeps it unchanged.
  world.resource_mut<systems::law::Gatehouses>().list = std::make_shared<const std::vector<systems::law::GateEntry>>(
      realm ? systems::law::realm_gates(*realm) : std::vector<systems::law::GateEntry>{});
}

void start_replica(ov_ecs::World& world, std::uint32_t own_id) {
  // Sets where the world's id counter goes on from. The player's own entity does not draw on it:
  // it is spawned under `own_id`, the id passed in.
  world.resource_mut<ids::Ids>().next = kLocalIdBase;
  world.insert_resource(Replica::fresh(own_id));
  spawn_replicated(world, own_id, components::kKindPlayer);
}

}  // namespace ov_sim::net::replica
