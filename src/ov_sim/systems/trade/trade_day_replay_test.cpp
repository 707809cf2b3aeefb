// Plays the scripted trade day of `testing::TradeDay` (talk, trade, haggle, notices, a camp cleared, a letter
// and goods delivered, a knock, a night at the inn, a posting lapsing) twice with one job thread and once with
// eight, and compares the digest of the world's resources after every tick: the talk, the shops and the
// postings must not depend on the run or on when the people's jobs land.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/testing/replay.hpp"
#include "ov_sim/testing/trade_day.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::trade::trade_day_replay {
namespace {

struct DayDigests {
  std::vector<std::uint64_t> digests;
  std::vector<std::string> labels;
  std::vector<std::uint32_t> gold;
};

DayDigests play_on(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  const std::unique_ptr<ov_sim::testing::TradeDay> day = ov_sim::testing::play_trade_day();
  DayDigests out;
  for (const ov_sim::testing::TradeDayTick& t : day->ticks) {
    out.digests.push_back(t.digest);
    out.labels.push_back(t.label);
    out.gold.push_back(t.gold);
  }
  return out;
}

TEST(TradeDayReplay, TheScriptedDayGivesTheSameWorldEveryTickOnEveryRunAndThreadCount) {
  const DayDigests one = play_on(1);
  const DayDigests again = play_on(1);
  const DayDigests eight = play_on(8);
  ASSERT_GT(one.digests.size(), 100u);
  ASSERT_EQ(one.digests.size(), again.digests.size());
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) {
    ASSERT_EQ(one.digests[i], again.digests[i]) << "tick " << i << " (" << one.labels[i] << ")";
    ASSERT_EQ(one.digests[i], eight.digests[i]) << "tick " << i << " (" << one.labels[i] << ")";
    ASSERT_EQ(one.gold[i], eight.gold[i]) << "tick " << i << " (" << one.labels[i] << ")";
  }
  EXPECT_EQ(ov_sim::testing::fold_digests(one.digests), 0x5d7ba266d12e5699ull) << "the pinned course of the day";
}

}  // namespace
}  // namespace ov_sim::systems::trade::trade_day_replay
