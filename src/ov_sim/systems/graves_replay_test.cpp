// Runs the test town, with a churchyard, through a death and its burial twice, with one job thread and with
// eight, and compares the simulation's state digest after every step: the grave, the household's visits and
// the funeral's orders must not depend on when day plans and route searches land.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/systems/graves.hpp"
#include "ov_sim/testing/replay.hpp"
#include "ov_sim/testing/town_sim.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::systems::graves {
namespace {

constexpr std::uint32_t kDyingSmith = 3;
constexpr int kReplayTicks = 240;
constexpr int kReplayDeathTick = 60;

std::shared_ptr<const ov_realm::Realm> churchyard_town() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  realm->strings.push_back("churchyard");
  realm->places[0].areas.push_back({.kind = static_cast<std::uint32_t>(realm->strings.size() - 1),
                                    .outline = {{60, -60}, {80, -60}, {80, -45}, {60, -45}}});
  // A play square round the town, so that the player stands where he is put, by the churchyard.
  realm->header.half_extent = 1000.0;
  realm->header.centre_point = ov_realm::Point{0.0, 0.0};
  realm->header.extra_value = 1000.0;
  return realm;
}

struct GravesRunResult {
  std::vector<std::uint64_t> digests;
  std::size_t graves = 0;
  std::size_t orders_seen = 0;
};

GravesRunResult run_burial_town(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  GravesRunResult result;
  ov_sim::testing::TownSim town(10.0, churchyard_town());
  town.add_player(40.0, -40.0);
  for (int k = 0; k < kReplayTicks; ++k) {
    town.set_hour(10.0 + 0.001 * k);
    if (k == kReplayDeathTick) town.sim().world.resource_mut<fighters::Fights>().cleared.push_back(kDyingSmith);
    const StepOutput out = town.step();
    result.digests.push_back(ov_sim::testing::step_digest(town.sim(), out));
    result.orders_seen += town.sim().world.resource<people::PeopleOrders>().list.size();
  }
  result.graves = town.sim().world.resource<Graves>().graves.size();
  return result;
}

TEST(GravesReplay, ABurialInTheTownGivesTheSameStateOnOneAndEightJobThreads) {
  const GravesRunResult one = run_burial_town(1);
  const GravesRunResult eight = run_burial_town(8);
  EXPECT_EQ(one.graves, 1u);
  EXPECT_GT(one.orders_seen, 0u) << "the funeral calls its mourners";
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) {
    ASSERT_EQ(one.digests[i], eight.digests[i]) << "step " << i;
  }
}

}  // namespace
}  // namespace ov_sim::systems::graves
