// Runs a whole simulation with a knight among three foe camps (skeletons, a wolf pack and a bear) while they
// fight him, twice with one job thread and once with eight, and compares after every step the simulation's
// state digest together with every foe's own components (body, health, foe state, mind and hunter record),
// which the resource digest leaves out: the hunt must not depend on when the jobs land.
#include "ov_base/testing/digest.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/hunter.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/testing/replay.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::systems::life::hunters_replay_cases {
namespace {

// At the 30 steps a second that the movement code divides by, 240 steps are 8 s of simulated time,
// long enough for a foe to cross the 8 to 14 m to the knight and strike.
constexpr int kHuntReplaySteps = 240;

// `digests` holds one value for each step. The other fields are taken after the last step and show
// that a real hunt took place, since equal digests alone would also come from an empty world.
struct HuntRun {
  std::vector<std::uint64_t> digests;
  std::size_t wolves = 0;
  std::size_t bears = 0;
  std::size_t skeletons = 0;
  double knight_health = 0.0;  // the knight's health at the end less his first
};

// Every foe's components in id order.
std::uint64_t foes_digest(ov_ecs::World& world) {
  ov_base::testing::Digest d;
  // The walk must follow the id map: the digest depends on the order of its input, so a walk in
  // storage order could differ between runs with equal state.
  for (const auto& [id, entity] : world.resource<ids::Ids>().map) {
    const fighting::Foe* foe = world.get<fighting::Foe>(entity);
    if (foe == nullptr) continue;
    d.word(id);
    if (const components::Body* body = world.get<components::Body>(entity)) {
      for (const double v : {body->x, body->y, body->z, body->vx, body->vy, body->vz, body->heading, body->radius}) {
        d.number(v);
      }
    }
    if (const components::Health* health = world.get<components::Health>(entity)) {
      d.number(health->current);
      d.number(health->maximum);
    }
    d.byte(foe->state);
    for (const double v : {foe->state_time, foe->state_length, foe->knockback_time, foe->hold_time,
                           foe->engage_cooldown, foe->burn_time, foe->slow_time}) {
      d.number(v);
    }
    d.byte(foe->engaged);
    // The length goes in before the entries, so that the end of one list cannot be mistaken for
    // the start of the fields after it.
    d.word(foe->contributions.size());
    for (const fighting::Contribution& c : foe->contributions) {
      d.word(c.id);
      d.byte(c.skill);
      d.number(c.share);
    }
    if (const fighting::Mind* mind = world.get<fighting::Mind>(entity)) {
      d.byte(mind->alert);
      for (const double v : {mind->circle_sign, mind->wander_x, mind->wander_z, mind->wander_wait, mind->reach_time}) {
        d.number(v);
      }
    }
    if (const hunters::Hunter* hunter = world.get<hunters::Hunter>(entity)) {
      for (const double v : {hunter->last_x, hunter->last_z, hunter->cooldown, hunter->flee_time}) d.number(v);
      d.byte(hunter->charge ? 1 : 0);
      d.byte(hunter->struck ? 1 : 0);
    }
  }
  return d.value();
}

HuntRun run_hunt(unsigned workers) {
  // Declared first and so destroyed last: the worker count holds for the whole run, including the
  // teardown of the simulation.
  ov_platform::testing::ScopedJobWorkers pool(workers);
  WorldOptions options;
  options.type = GameType::Exploration;
  // The seed is the same in each run, which leaves the worker count as the only difference between
  // them.
  Simulation sim = new_simulation(OptionsRecord{.seed = 0xB3A5, .options = options});
  // The camps go in before the first step. Their sizes, 3, 4 and 1, are the skeleton, wolf and
  // bear counts that the test expects at the end.
  auto& camps = sim.world.resource_mut<foes::camps::Camps>();
  camps.camps.push_back(foes::camps::Camp{.x = 0.0, .z = -8.0, .level = 2, .size = 3, .remaining = 3});
  camps.camps.push_back(
      foes::camps::Camp{.x = 14.0, .z = 0.0, .level = 2, .size = 4, .remaining = 4, .tier = 1, .band = 1});
  camps.camps.push_back(foes::camps::Camp{.x = -14.0, .z = 0.0, .level = 2, .size = 1, .remaining = 1, .band = 2});
  const std::uint32_t knight = spawn_player(sim.world, 0.0, 0.0, 4.0, 0.0);
  HuntRun run;
  // Read before any step, while no foe has had a chance to strike.
  const double full = find_entity_mut(sim.world, knight)->get_mut<components::Health>()->current;
  for (int k = 0; k < kHuntReplaySteps; ++k) {
    const StepOutput out = step(sim, resources::PlayerInput{});
    ov_base::testing::Digest d;
    d.word(ov_sim::testing::step_digest(sim, out));
    // Both digests are folded into one word, so a difference in either shows up at the same step
    // index.
    d.word(foes_digest(sim.world));
    run.digests.push_back(d.value());
  }
  for (const auto& [id, entity] : sim.world.resource<ids::Ids>().map) {
    const components::Kind* kind = sim.world.get<components::Kind>(entity);
    if (kind == nullptr) continue;
    run.wolves += kind->code == components::kKindWolf ? 1 : 0;
    run.bears += kind->code == components::kKindBear ? 1 : 0;
    run.skeletons += kind->code == components::kKindSkeleton ? 1 : 0;
  }
  // The health is looked up afresh by id instead of through a pointer kept across the steps, as
  // component storage may move. A fall from 100 to 88 would give -12.
  run.knight_health = find_entity_mut(sim.world, knight)->get_mut<components::Health>()->current - full;
  return run;
}

TEST(HuntReplay, OneAndEightWorkersGiveTheSameStateEveryStep) {
  const HuntRun one = run_hunt(1);
  // A second run on one thread tells two failures apart: if it already differs from the first, the
  // cause is not the number of job threads.
  const HuntRun again = run_hunt(1);
  const HuntRun eight = run_hunt(8);
  EXPECT_EQ(one.wolves, 4u);
  EXPECT_EQ(one.bears, 1u);
  EXPECT_EQ(one.skeletons, 3u);
  EXPECT_LT(one.knight_health, 0.0) << "the foes reached and struck the knight";
  // The lengths are checked first because the loop indexes all three lists by the first one's
  // size.
  ASSERT_EQ(one.digests.size(), again.digests.size());
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) {
    // An assertion rather than an expectation: it stops at the first step that differs, as the
    // steps after it would mostly differ too.
    ASSERT_EQ(one.digests[i], again.digests[i]) << "step " << i;
    ASSERT_EQ(one.digests[i], eight.digests[i]) << "step " << i;
  }
}

}  // namespace
}  // namespace ov_sim::systems::life::hunters_replay_cases
