/*
 * Plays a fixed table of acts against a simulation and boils each step down to a 64-bit number.
 * `Replay::step` carries out the rows due at the current step count, then steps the simulation
 * with the held input; `act` changes the world or that input, and `die` stages a death. Rows lean
 * on earlier ones: a horse needs the first player, and a death needs the player its index names.
 * `step_digest` hashes the state after a step, and `fold_digests` joins a run's digests into one.
 */
#include "ov_sim/testing/replay.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/install.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/options.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/testing/resource_bytes.hpp"
#include "ov_sim/tuning.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace ov_sim::testing {

namespace {

using ov_rules::items::ItemStack;

// Foe kinds as `SpawnFoe` takes them in its c.
constexpr double kSkeleton = components::kKindSkeleton;
constexpr double kWolf = components::kKindWolf;

// Rows with the same step run in table order, so the realm is installed before the first player
// arrives. Spawns draw ids as they go: moving one changes the ids, and so the knights' names, that
// come after it.
constexpr ReplayRow kScript[] = {
    {0, ReplayAct::InstallRealm, 4.0, 36.0, 0.75},
    {0, ReplayAct::SpawnPlayer, 0.0, 40.0, 0.0},
    {0, ReplayAct::Steer, 0.0, 1.0, 0.0},
    {1, ReplayAct::SpawnHorse, -2.2, 1.6, 0.0},
    {30, ReplayAct::SpawnPlayer, 12.0, 40.0, -5.0},
    {45, ReplayAct::SpawnFoe, 20.0, 20.0, kSkeleton},
    {46, ReplayAct::SpawnFoe, -20.0, 8.5, kWolf},
    {90, ReplayAct::Steer, 0.5, -1.0, 1.25},
    {100, ReplayAct::Die, 0.0, 25.0, 3.0},
    {110, ReplayAct::Die, 1.0, 0.0, 1.0},
    {120, ReplayAct::Die, 0.0, 4.0, 0.0},
    {130, ReplayAct::Die, 0.0, 0.0, 0.0},  // nothing left to drop: no sack
    {140, ReplayAct::Die, 0.0, 7.0, 12.0},
    {150, ReplayAct::Die, 0.0, 1.0, 1.0},  // the fourth sack pushes out the oldest
    {200, ReplayAct::AskRestart},
    {300, ReplayAct::Steer, 0.0, 0.0, -0.5},
    {320, ReplayAct::SpawnFoe, 3.5, -3.5, kWolf},
    {400, ReplayAct::Die, 1.0, 9.0, 2.0},
    {450, ReplayAct::AskRestart},
    {451, ReplayAct::SpawnPlayer, -64.0, 12.5, 64.0},
    {500, ReplayAct::Die, 2.0, 3.0, 0.0},
};
// `Replay::step` looks at one row at a time and tests for equality, so a row placed after a later
// one would never match and would hold up all the rows behind it.
static_assert(std::ranges::is_sorted(kScript, {}, &ReplayRow::before_step), "rows are in step order");
// The rows are sorted, so checking the last one is enough: with 600 steps, the highest count a row
// can wait for is 599.
static_assert(std::size(kScript) > 0 && kScript[std::size(kScript) - 1].before_step < kReplaySteps,
              "every row acts within the steps the harness runs");

Simulation replay_simulation() {
  WorldOptions options;
  options.type = GameType::Waves;
  return new_simulation(OptionsRecord{.seed = 0x0EB1A7E5, .options = options});
}

// A small realm built in place, so that the harness and `sim_hash` need no realm files: a square of 512 m
// about the origin, the player's start, two camps and a landmark.
std::shared_ptr<const ov_realm::Realm> replay_realm(const ReplayRow& row) {
  auto realm = std::make_shared<ov_realm::Realm>();
  // The landmark below gives its name as index 1 into this list.
  realm->strings = {"", "Grey Stone"};
  realm->header.seed = 0x5EED;
  realm->header.half_extent = 256.0;
  realm->header.player_start = {.x = row.a, .z = row.b, .heading = row.c};
  realm->camp_sites = {{.position = {60.0, -40.0}, .size = 1}, {.position = {-90.0, 75.0}, .size = 2}};
  realm->discovery_sites = {{.position = {10.0, 0.0, 30.0}, .name = 1}};
  // `file_bytes` is not filled here, so `resource_bytes` records only that a realm is present; a
  // change to the sites shows through what the systems make of them.
  return realm;
}

}  // namespace

std::span<const ReplayRow> replay_script() { return kScript; }

Replay::Replay() : sim_(replay_simulation()) {}

StepOutput Replay::step() {
  const std::span<const ReplayRow> rows = replay_script();
  while (next_row_ < rows.size() && rows[next_row_].before_step == steps_taken_) act(rows[next_row_++]);
  // Counted after the rows: the first call finds 0, carries out the three rows for step 0 and
  // leaves `next_row_` at 3.
  ++steps_taken_;
  return ov_sim::step(sim_, input_);
}

void Replay::act(const ReplayRow& row) {
  ov_ecs::World& world = sim_.world;
  switch (row.act) {
    case ReplayAct::InstallRealm:
      install_realm(world, replay_realm(row));
      return;
    case ReplayAct::SpawnPlayer: {
      const std::uint32_t id = spawn_player(world, row.a, row.b, row.c, 0.0);
      // `die` takes the sack's owner from this component, so it must be in place before a Die row
      // names the player.
      find_entity_mut(world, id)->insert(belongings::Knight{fmt::format("Knight {}", id)});
      players_.push_back(id);
      // The input speaks for the first player.
      if (input_.player == 0) input_.player = id;
      return;
    }
    case ReplayAct::SpawnHorse:
      // `at` throws while no player has been spawned, so this row must come after a player's.
      give_horse(world, spawn_horse(world, row.a, row.b, row.c), players_.at(0));
      return;
    case ReplayAct::SpawnFoe: {
      const std::uint32_t id = ids::next_id(world.resource_mut<ids::Ids>());
      const ov_ecs::Entity entity =
          spawn_being(world, BeingParts{.id = {id},
                                        .kind = {ov_base::saturating_cast<std::uint8_t>(row.c)},
                                        .body = {.x = row.a, .z = row.b, .radius = 0.5, .on_ground = 1},
                                        .health = {.current = 60.0, .maximum = 60.0},
                                        .footing = {}});
      world.resource_mut<ids::Ids>().map.emplace(id, entity);
      return;
    }
    case ReplayAct::Die:
      die(row);
      return;
    case ReplayAct::Steer:
      // Stays in force until the next Steer row: the one before step 90 holds through step 299.
      input_.move_x = row.a;
      input_.move_y = row.b;
      input_.yaw = row.c;
      return;
    case ReplayAct::AskRestart:
      world.resource_mut<run::Run>().restart = true;
      return;
  }
  // Reached only by a value outside the enumeration, since each case returns.
  ov_base::fatal("replay act {}", static_cast<int>(row.act));
}

void Replay::die(const ReplayRow& row) {
  ov_ecs::World& world = sim_.world;
  const std::uint32_t id = players_.at(ov_base::saturating_cast<std::size_t>(row.a));
  ov_ecs::EntityMut knight = *find_entity_mut(world, id);
  knight.get_mut<fighting::Combat>()->state = fighting::kCombatFallen;
  fighting::Gear& gear = *knight.get_mut<fighting::Gear>();
  // Added to what the knight still carries, not set in its place.
  gear.gold += ov_base::saturating_cast<std::uint32_t>(row.b);
  // Clamped to the bag, so a large c cannot write past its end. With c = 3, places 0, 1 and 2 get
  // kinds 0, 1, 2 and counts 1, 2, 3, so no two stacks are alike.
  const std::size_t filled = std::min(gear.bag.size(), ov_base::saturating_cast<std::size_t>(row.c));
  for (std::size_t place = 0; place < filled; ++place) {
    gear.bag[place] = ItemStack{.state = ov_rules::items::StackState::Loose,
                                .owner = 0,
                                .count = static_cast<std::uint32_t>(place + 1),
                                .kind = static_cast<ov_rules::items::ItemKind>(place)};
  }
  // What the death system hands over: the knight's name, id, gear and where he lies, stamped with the tick.
  const components::Body body = *knight.get<components::Body>();
  const std::optional<std::string> owner = knight.get<belongings::Knight>()->name;
  belongings::drop_into_sack(world.resource_mut<ids::Ids>(), world.resource_mut<belongings::Loot>(),
                             world.resource_mut<events::Events>(), *world.resource<ground::Ground>(),
                             world.resource_mut<belongings::Sacks>(), world.resource<Tuning>().sacks_per_owner, owner,
                             id, gear, {body.x, body.y, body.z},
                             static_cast<std::uint32_t>(world.resource<SimClock>().ticks));
}

std::uint64_t fold_digests(std::span<const std::uint64_t> digests) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // The running value is multiplied after each digest goes in, which makes the order count; an
  // empty run gives the starting value.
  for (const std::uint64_t d : digests) hash = (hash ^ d) * 0x100000001b3ull;
  return hash;
}

std::uint64_t step_digest(const Simulation& sim, const StepOutput& output) {
  // One buffer a thread for every step's bytes: a fresh vector each step cost more (allocation, and pages
  // first touched) than writing it.
  thread_local std::vector<std::uint8_t> buffer;
  buffer = resource_bytes(sim.world, std::move(buffer));
  ov_base::testing::Digest digest;
  digest.bytes(buffer);
  digest.word(output.tick);
  // The count goes ahead of the kinds. Of an event only its kind is hashed, not its fields.
  digest.word(output.events.size());
  for (const events::Event& event : output.events) digest.byte(event.kind());
  return digest.value();
}

}  // namespace ov_sim::testing
