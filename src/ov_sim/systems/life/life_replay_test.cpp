// Runs the test town, with a pen herd and a free-ground herd added, through an afternoon, a dusk and a dawn
// with one watcher, once with one job thread and once with eight, and compares the simulation's state
// digest after every step: beasts and wildlife must not depend on when the people's jobs land. The watcher
// stands at the town's start, over 100 m from the pen and facing away from it, so the pen walks go in unwatched
// hops and the day fits in a few hundred ticks.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/records/herd.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/testing/replay.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::systems::life {
namespace {

std::shared_ptr<const ov_realm::Realm> herd_town() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  ov_realm::Herd pen{.kind = 0, .home_place = 0, .household = -1, .count = 4, .second_count = 2, .extra = 77,
                     .flag0 = true};
  pen.area = {{-10, 90}, {30, 90}, {30, 130}, {-10, 130}};
  pen.anchor = {10, 110};
  pen.gather_point = {10, 110};
  pen.option_7 = ov_realm::HerdMarks{.path = {{20, 110}, {25, 110}, {30, 110}, {35, 110}, {40, 110}},
                                     .point = {41, 110},
                                     .u = -1,
                                     .v = 0,
                                     .marks = {ov_realm::HerdMark{{44, 108}, 0.0, {42, 108}},
                                               ov_realm::HerdMark{{44, 110}, 0.0, {42, 110}},
                                               ov_realm::HerdMark{{44, 112}, 0.0, {42, 112}}}};
  realm->herds.push_back(pen);
  ov_realm::Herd free{.kind = 5, .home_place = 0, .household = -1, .count = 3, .extra = 9, .flag2 = true};
  free.anchor = {-20, 120};
  free.gather_point = {-20, 120};
  realm->herds.push_back(free);
  return realm;
}

struct LifeRun {
  std::vector<std::uint64_t> digests;
  std::size_t beasts_at_noon = 0;
  std::size_t penned_at_night = 0;
  std::size_t left_stalls_at_dawn = 0;
  std::size_t free_at_night = 0;
  std::size_t wild_rosters = 0;
};

std::size_t count_beasts(const Beasts& beasts, bool (*pick)(const Beast&)) {
  std::size_t n = 0;
  for (const auto& [id, b] : beasts.beasts) n += pick(b) ? 1 : 0;
  return n;
}

LifeRun run_life_town(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  LifeRun result;
  ov_sim::testing::TownSim town(12.0, herd_town());
  town.add_player(0, 0);
  const auto beasts = [&]() -> const Beasts& { return town.sim().world.resource<Beasts>(); };
  const auto steps = [&](double from, double to, int n) {
    for (int k = 0; k < n; ++k) {
      town.set_hour(from + (to - from) * k / n);
      const StepOutput out = town.step();
      result.digests.push_back(ov_sim::testing::step_digest(town.sim(), out));
    }
  };
  steps(12.0, 12.1, 60);
  result.beasts_at_noon = beasts().beasts.size();
  steps(19.7, 19.9, 750);
  result.penned_at_night = count_beasts(beasts(), [](const Beast& b) { return b.penned; });
  result.free_at_night = count_beasts(beasts(), [](const Beast& b) { return b.herd == 3; });
  steps(6.35, 6.45, 120);
  result.left_stalls_at_dawn = count_beasts(beasts(), [](const Beast& b) { return !b.penned && b.kind != kDog; });
  result.wild_rosters = town.sim().world.resource<Wildlife>().rosters.size();
  return result;
}

TEST(LifeReplay, HerdsGoHomeAtDuskAndOutAtDawnTheSameOnOneAndEightJobThreads) {
  const LifeRun one = run_life_town(1);
  const LifeRun eight = run_life_town(8);
  EXPECT_EQ(one.beasts_at_noon, 7u + 3u) << "both herds spawn by day";
  // The sheep queue at the path's start and walk it one after another: the first are in by now.
  EXPECT_GE(one.penned_at_night, 1u) << "sheep walk home into their stalls";
  EXPECT_EQ(one.free_at_night, 0u) << "the free herd goes away for the night";
  EXPECT_GT(one.left_stalls_at_dawn, 0u);
  EXPECT_GT(one.wild_rosters, 0u);
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) ASSERT_EQ(one.digests[i], eight.digests[i]) << "step " << i;
}

}  // namespace
}  // namespace ov_sim::systems::life
