#include "ov_app/online/behind.hpp"

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/math.hpp"
#include "ov_sim/builder.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_app::online::behind {
namespace {

using ov_sim::view::EntityView;

EntityView at(std::uint32_t id, double x, double heading = 0.0) {
  EntityView v;
  v.id = id;
  v.pos = {x, 0.0, 0.0};
  v.heading = heading;
  return v;
}

// A play-out known at offset 0 whose buffer holds `snapshots`.
Behind known(std::vector<BufferedSnapshot> snapshots, double jitter = 0.0) {
  Behind b;
  b.offset_known = true;
  b.jitter = jitter;
  for (auto& s : snapshots) b.buffer.push_back(std::move(s));
  return b;
}

TEST(PlayOut, TheDelayFollowsTheJitterUpToTenTicks) {
  const std::pair<double, double> cases[] = {{0.0, 2.0}, {1.0 / 30.0, 4.0}, {0.1, 8.0}, {0.2, 10.0}, {3.0, 10.0}};
  for (const auto& [jitter, ticks] : cases) EXPECT_NEAR(delay_ticks(jitter), ticks, 1e-9) << jitter;
}

TEST(PlayOut, AnEarlySnapshotMovesTheOffsetAtOnceALateOneSlowlyAndRaisesTheJitter) {
  play::sim_host::SimHost host = play::sim_host::host_around(ov_sim::new_simulation({}), 0);
  host.catch_up.emplace();
  Behind& b = *host.catch_up;
  host.online_clock = 1.0;
  push(host, host.sim.world, 30);  // due at 1.0: sample 0
  EXPECT_TRUE(b.offset_known);
  EXPECT_DOUBLE_EQ(b.offset, 0.0);
  EXPECT_TRUE(b.applied);
  host.online_clock = 1.1;
  push(host, host.sim.world, 31);  // 0.0667 s late
  const double late = 1.1 - 31.0 / 30.0;
  EXPECT_NEAR(b.jitter, late * 0.05, 1e-12);
  EXPECT_NEAR(b.offset, -late * 0.02, 1e-12);
  host.online_clock = 1.0;
  push(host, host.sim.world, 33);  // early: taken at once, jitter kept
  EXPECT_NEAR(b.offset, 0.1, 1e-12);
  EXPECT_NEAR(b.jitter, late * 0.05, 1e-12);
  ASSERT_EQ(b.buffer.size(), 3U);
  push(host, host.sim.world, 32);  // older than the newest: estimated, not buffered
  EXPECT_EQ(b.buffer.size(), 3U);

  // The 33rd buffered snapshot evicts the oldest.
  for (std::uint32_t tick = 34; tick < 34 + 30; ++tick) push(host, host.sim.world, tick);
  ASSERT_EQ(b.buffer.size(), kBuffered);
  EXPECT_EQ(b.buffer.front().tick, 31U);
  EXPECT_EQ(b.buffer.back().tick, 63U);
}

TEST(PlayOut, SamplingBlendsTheBracketingSnapshotsAndLeavesThePlayerAlone) {
  // Jitter 0: at now = 12/30 the play-out shows tick 10.
  Behind b = known({{{at(2, 0.0), at(3, 0.0, 3.1), at(4, 0.0)}, 9}, {{at(2, 1.0), at(3, 0.0, -3.1), at(4, 7.0)}, 11}});
  std::vector<EntityView> views = {at(1, 50.0), at(2, 9.0), at(3, 9.0), at(4, 9.0), at(5, 9.0)};
  sample(b, 12.0 / 30.0, views, 1, 0);
  EXPECT_EQ(views[0].pos[0], 50.0) << "the player's own view";
  EXPECT_NEAR(views[1].pos[0], 0.5, 1e-9);
  // 3.1 to -3.1 the short way: through pi, not through 0.
  EXPECT_NEAR(views[2].heading, 3.1 + (2.0 * ov_base::kPi - 6.2) * 0.5, 1e-9);
  EXPECT_EQ(views[3].pos[0], 7.0) << "7 m apart: jumps";
  EXPECT_EQ(views[4].pos[0], 9.0) << "in neither snapshot";

  // Before the first and past the last snapshot the nearest one is shown as it is.
  std::vector<EntityView> early = {at(2, 9.0)};
  sample(b, 0.0, early, 1, 0);
  EXPECT_EQ(early[0].pos[0], 0.0);
  std::vector<EntityView> late = {at(2, 9.0)};
  sample(b, 100.0, late, 1, 0);
  EXPECT_EQ(late[0].pos[0], 1.0);

  // One buffered snapshot: every other being as in it; the ridden one keeps its view.
  Behind one = known({{{at(2, 4.0), at(6, 5.0)}, 9}});
  std::vector<EntityView> shown = {at(2, 9.0), at(6, 9.0)};
  sample(one, 1.0, shown, 1, 6);
  EXPECT_EQ(shown[0].pos[0], 4.0);
  EXPECT_EQ(shown[1].pos[0], 9.0);

  // Nothing before the first estimate.
  Behind none;
  none.buffer = one.buffer;
  sample(none, 1.0, shown, 1, 0);
  EXPECT_EQ(shown[0].pos[0], 4.0);
}

TEST(PlayOut, TheAnimationBlendsOnlyWhenBothCopiesPlayTheSameStateForward) {
  EntityView a = at(2, 0.0);
  EntityView b = at(2, 0.0);
  a.state = 3;
  b.state = 3;
  a.act_time = {0.2, 1.0};
  b.act_time = {0.4, 1.0};
  Behind same = known({{{a}, 9}, {{b}, 11}});
  std::vector<EntityView> views = {at(2, 0.0)};
  sample(same, 12.0 / 30.0, views, 1, 0);
  EXPECT_NEAR(views[0].act_time[0], 0.3, 1e-9);
  b.state = 4;
  b.act_time = {0.1, 2.0};
  Behind changed = known({{{a}, 9}, {{b}, 12}});
  sample(changed, 12.0 / 30.0, views, 1, 0);  // t = 1/3: the earlier animation
  EXPECT_EQ(views[0].state, 3);
  EXPECT_EQ(views[0].act_time[1], 1.0);
  sample(changed, 13.0 / 30.0, views, 1, 0);  // t = 2/3: the later one
  EXPECT_EQ(views[0].state, 4);
  EXPECT_EQ(views[0].act_time[1], 2.0);
}

}  // namespace
}  // namespace ov_app::online::behind
