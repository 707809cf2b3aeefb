// Runs one foe camp through its life in a whole simulation (approach, clearing, find and chest, refill out of
// sight, reopening after its find's days), once with one job thread and once with eight, and compares the
// simulation's state digest after every step: the camps must not depend on when the jobs land.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/testing/replay.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::systems::foes::camps_replay_cases {
namespace {

using camps::Camps;

struct CampRun {
  std::vector<std::uint64_t> digests;
  std::size_t foes_at_first_approach = 0;
  std::uint32_t cleared = 0;
  std::size_t chests = 0;
  std::uint32_t remaining_after_reopen = 0;
  std::size_t foes_at_second_approach = 0;
};

CampRun run_camp(unsigned workers) {
  // Declared before the simulation, so it is destroyed after it and the workers outlast every
  // step.
  ov_platform::testing::ScopedJobWorkers pool(workers);
  WorldOptions options;
  options.type = GameType::Exploration;
  options.comeback = Comeback::Fast;
  Simulation sim = new_simulation(OptionsRecord{.seed = 0xCA3B, .options = options});
  Camps& camps = sim.world.resource_mut<Camps>();
  camps.camps.push_back(camps::Camp{.x = 0.0, .z = 0.0, .level = 3, .size = 4, .remaining = 4, .tier = 1});
  // Stands 25 m from the player's place at x = 5, so it comes in along with the first camp. Its
  // foe is not killed by the test, which is why `cleared` is expected to be 1.
  camps.camps.push_back(camps::Camp{.x = 30.0, .z = 0.0, .level = 1, .size = 1, .remaining = 1, .band = 2});
  camps.finds.push_back(camps::CampFind{.camp = 0,
                                        .name = "Barrow",
                                        .spots = {{.x = 8.0, .z = 8.0, .grade = 2, .listed = 1}},
                                        .item = ov_rules::items::kHealthPotion});
  const std::uint32_t knight = spawn_player(sim.world, 100.0, 0.0, 0.0, 0.0);
  CampRun run;
  const auto place = [&](double x) {
    auto body = find_entity_mut(sim.world, knight)->get_mut<components::Body>();
    body->x = x;
    body->z = 0.0;
  };
  const auto steps = [&](int n) {
    for (int k = 0; k < n; ++k) {
      const StepOutput out = step(sim, resources::PlayerInput{});
      run.digests.push_back(ov_sim::testing::step_digest(sim, out));
    }
  };
  const auto camp = [&]() -> const camps::Camp& { return sim.world.resource<Camps>().camps[0]; };

  steps(5);
  place(5.0);
  steps(5);
  run.foes_at_first_approach = camp().foes.size();
  for (const std::uint32_t id : std::vector<std::uint32_t>(camp().foes)) {
    // `note_deaths` treats this state as dead. The fourth foe it removes brings `remaining` to 0,
    // and `clear_camp` runs with the player 5 m from the centre.
    find_entity_mut(sim.world, id)->get_mut<fighting::Foe>()->state = fighting::kFoeKilled;
  }
  steps(5);
  run.cleared = sim.world.resource<Camps>().cleared;
  run.chests = sim.world.resource<belongings::Chests>().list.size();
  // From here the camps are 100 m and 70 m away, both beyond the 60 m at which foes are brought
  // in.
  place(100.0);
  steps(5);
  // The find's day refills the camp, not the `Fast` delay: while the find is claimed,
  // `return_find` switches the pending refill off in each run and holds `remaining` at 0.
  sim.world.resource_mut<DayClock>().day += 3;
  steps(3);
  run.remaining_after_reopen = camp().remaining;
  place(5.0);
  steps(5);
  run.foes_at_second_approach = camp().foes.size();
  return run;
}

TEST(CampReplay, OneAndEightWorkersGiveTheSameStateEveryStep) {
  const CampRun one = run_camp(1);
  const CampRun eight = run_camp(8);
  // Checked on one run only, since the digest comparison below covers the other.
  EXPECT_EQ(one.foes_at_first_approach, 4u);
  EXPECT_EQ(one.cleared, 1u);
  EXPECT_EQ(one.chests, 2u) << "the find's spot and the camp chest";
  EXPECT_EQ(one.remaining_after_reopen, 4u);
  EXPECT_EQ(one.foes_at_second_approach, 4u);
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  // Stops at the first step that differs. Of the 28 steps, index 5 is the first with the player
  // near and index 10 the first after the kills.
  for (std::size_t i = 0; i < one.digests.size(); ++i) ASSERT_EQ(one.digests[i], eight.digests[i]) << "step " << i;
  // Catches a change that alters both runs alike, which the comparison between them cannot show. A
  // deliberate change to the simulated state needs a new value here.
  EXPECT_EQ(ov_sim::testing::fold_digests(one.digests), 0x11aba0524355a80cull) << "the pinned course of the camp";
}

}  // namespace
}  // namespace ov_sim::systems::foes::camps_replay_cases
