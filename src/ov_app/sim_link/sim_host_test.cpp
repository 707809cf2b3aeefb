/*
 * Drives the tick clock, the view blending and the making of a host on real simulations, without a
 * window or a play flow. Most tests go through frame, which chains the host's functions in the
 * order a played frame uses, and then look at the accumulator, alpha and the snapshots. The last
 * test plays one scripted game several times and compares what each run saw, tick for tick, across
 * different worker counts.
 */
#include "ov_app/sim_link/sim_host.hpp"

#include "ov_app/play/feed.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/view/interpolate.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ov_app::play::sim_host {
namespace {

ov_sim::OptionsRecord record(bool horses) {
  ov_sim::OptionsRecord r;
  r.options.horses = horses;
  return r;
}

// An input that only names the player and leaves every control at its default, so that the clock
// tests depend on time alone.
ov_sim::resources::PlayerInput neutral(const SimHost& host) {
  ov_sim::resources::PlayerInput input;
  input.player = host.player;
  return input;
}

// One whole tick phase. finish_ticks runs even when no tick did, since alpha moves with the
// accumulator in those frames too.
std::uint32_t frame(SimHost& host, TickGate gate, double dt) {
  const std::uint32_t count = start_ticks(host, time_to_add(gate, dt), gate.online);
  run_local_ticks(host, count, [&](std::uint32_t) { return neutral(host); });
  finish_ticks(host);
  return count;
}

// Each row traces the accumulator: 0.2 s is six ticks, of which five run and nothing is kept,
// while five ticks and 0.01 s run five and keep the 0.01.
TEST(TickCount, ATenthOfASecondRunsThreeTicksAndABacklogOfSixOrMoreIsDropped) {
  struct Case {
    const char* name;
    double before;  // accumulator before the frame
    double amount;
    std::uint32_t ticks;
    double after;
  };
  const Case cases[] = {
      {"0.1 s into an empty accumulator", 0.0, 0.1, 3, 0.0},
      {"0.2 s: six due, five run, the sixth dropped", 0.0, 0.2, 5, 0.0},
      {"five due and a remainder keeps the remainder", 0.0, 5.0 / 30.0 + 0.01, 5, 0.01},
      {"less than a tick runs none", 0.0, 0.02, 0, 0.02},
  };
  for (const Case& c : cases) {
    // A fresh host for each row, as the tick number checked at the end counts from the host's
    // first step.
    SimHost host = new_sim_host(record(false), {0.0, 0.0, 0.0}, 0.0);
    host.accumulator = c.before;
    EXPECT_EQ(start_ticks(host, c.amount, false), c.ticks) << c.name;
    run_local_ticks(host, c.ticks, [&](std::uint32_t) { return neutral(host); });
    // Compared with a tolerance because the ticks are subtracted one at a time and each
    // subtraction may round.
    EXPECT_NEAR(host.accumulator, c.after, 1e-9) << c.name;
    EXPECT_EQ(host.current.tick, static_cast<std::int64_t>(c.ticks)) << c.name;
  }
}

TEST(TickGate, HeldAddsNothingAndAMenuRunsOnlyTheSingleStepAskedFor) {
  SimHost host = new_sim_host(record(false), {0.0, 0.0, 0.0}, 0.0);
  frame(host, {}, 0.05);  // one tick, a remainder of a half
  const double alpha = host.alpha;
  const std::int64_t tick = host.current.tick;
  // A held frame adds 0, so the half tick left over stays and alpha with it, while the event list
  // is still emptied.
  EXPECT_EQ(frame(host, {.held = true}, 0.1), 0u);
  EXPECT_EQ(host.alpha, alpha);
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(host.current.tick, tick);

  // Clears the half tick left from before, so that the one tick below comes from the single step
  // alone.
  host.accumulator = 0.0;
  bool step = true;
  EXPECT_EQ(frame(host, {.menu_holds = true, .single_step = &step}, 0.1), 1u);
  EXPECT_FALSE(step);
  // The request was used up by the frame before, so the same gate now runs nothing.
  EXPECT_EQ(frame(host, {.menu_holds = true, .single_step = &step}, 0.1), 0u);
  // A gate without a request pointer counts as no request.
  EXPECT_EQ(frame(host, {.menu_holds = true}, 0.1), 0u);
  // Online a menu does not hold the clock, and a single step is no thing there.
  step = true;
  EXPECT_NEAR(time_to_add({.online = true, .menu_holds = true, .single_step = &step}, 0.1), 0.1, 1e-12);
  // The online path must leave the request untouched as well as ignore it.
  EXPECT_TRUE(step);
  EXPECT_EQ(time_to_add({}, -1.0), 0.0);
  EXPECT_EQ(time_to_add({}, std::nan("")), 0.0);
}

TEST(TickGate, AFrameWithoutATickStillBlendsTheSameSnapshotsWithTheNewAlpha) {
  SimHost host = new_sim_host(record(false), {0.0, 0.0, 0.0}, 0.0);
  frame(host, {}, 1.0 / 30.0);
  // The frame before used up its tick exactly, so 0.01 s out of 1/30 s gives an alpha of 0.3.
  frame(host, {}, 0.01);
  EXPECT_NEAR(host.alpha, 0.3, 1e-9);
  ASSERT_FALSE(host.views.empty());
  EXPECT_EQ(host.views.size(), host.current.entities.size());
}

// Two snapshots of three beings, the knight (1) riding its horse (2) and a stranger (3), each 10 m along x
// between them; the stranger has left by the later one and a fourth being has come.
SimHost blended_host() {
  SimHost host = new_sim_host(record(false), {0.0, 0.0, 0.0}, 0.0);
  host.player = 1;
  auto view = [](std::uint32_t id, double x, std::uint32_t partner) {
    ov_sim::view::EntityView v;
    v.id = id;
    v.pos = {x, 0.0, 0.0};
    v.partner = partner;
    return v;
  };
  host.previous.entities = {view(1, 0.0, 2), view(2, 0.0, 1), view(3, 0.0, 0)};
  host.current.entities = {view(1, 10.0, 2), view(2, 10.0, 1), view(4, 10.0, 0)};
  host.alpha = 0.25;
  return host;
}

TEST(BuildViews, TheLocalBlendMovesEveryBeingAndTheOnlineOneOnlyThePlayerAndItsMount) {
  SimHost local = blended_host();
  build_views(local, Blend::All);
  std::vector<ov_sim::view::EntityView> expected;
  // The expectation calls the blending function directly: the test pins which snapshots and alpha
  // build_views hands on, not the arithmetic of the blend.
  ov_sim::view::interpolate_views(local.previous.entities, local.current.entities, 0.25, expected);
  EXPECT_EQ(local.views, expected);

  SimHost online = blended_host();
  online.views = {online.previous.entities[2]};  // what the last frame showed: a being since gone
  build_views(online, Blend::Own);
  ASSERT_EQ(online.views.size(), 3u);
  EXPECT_EQ(online.views[0].id, 1u);
  EXPECT_EQ(online.views[1].id, 2u);
  EXPECT_EQ(online.views[2].id, 4u);
  // For the player and the mount both modes must agree, so the values from the local blend serve
  // here again.
  EXPECT_EQ(online.views[0], expected[0]);
  EXPECT_EQ(online.views[1], expected[1]);
  EXPECT_EQ(online.views[2].pos[0], 10.0);  // left as the latest snapshot has it, for the play-out
  EXPECT_EQ(ridden_of(online.views, 1), 2u);
  EXPECT_EQ(ridden_of(online.views, 4), 0u);
  // Id 4 is there but rides nothing and id 9 is not there at all; both answer 0.
  EXPECT_EQ(ridden_of(online.views, 9), 0u);
}

TEST(NewSimHost, TheHorseStandsBesideTheKnightAndIsHis) {
  const SimHost host = new_sim_host(record(true), {2704.0, 58.4, -208.0}, -0.782);
  ASSERT_EQ(host.current.entities.size(), 2u);
  const ov_sim::view::EntityView& knight = host.current.entities[0];
  const ov_sim::view::EntityView& horse = host.current.entities[1];
  EXPECT_EQ(knight.id, host.player);
  EXPECT_EQ(knight.pos[0], 2704.0);
  EXPECT_EQ(knight.pos[2], -208.0);
  // Exact equality holds because the test repeats the same operation on the same doubles as
  // new_sim_host.
  EXPECT_EQ(horse.pos[0], 2704.0 - 2.2);
  EXPECT_EQ(horse.pos[2], -208.0 + 1.6);
  const auto entity = ov_sim::find_entity(host.sim.world, horse.id);
  ASSERT_TRUE(entity);
  EXPECT_EQ(entity->get<ov_sim::riding::Horse>()->owner, host.player);
  // Both snapshots show the same moment until a tick has run, so a first frame has nothing to
  // blend between.
  EXPECT_EQ(host.previous.entities, host.current.entities);
  EXPECT_FALSE(host.settle);
  EXPECT_FALSE(host.catch_up);
  EXPECT_EQ(new_sim_host(record(false), {0.0, 0.0, 0.0}, 0.0).current.entities.size(), 1u);
}

// The script: walking, turning, sprinting, a jump and a few swings, by tick.
ov_sim::resources::PlayerInput scripted(std::uint32_t player, std::uint32_t tick) {
  // Depends on nothing but its arguments, which is what lets separate runs receive identical
  // input. The jump comes at ticks 10, 85 and so on; an attack is pressed at tick 25 of every 50
  // and held for five ticks.
  ov_sim::resources::PlayerInput input;
  input.player = player;
  input.move_y = tick % 90 < 60 ? 1.0 : 0.0;
  input.move_x = tick % 40 < 10 ? -0.5 : 0.0;
  input.yaw = 0.01 * tick;
  input.sprint = tick % 120 > 80;
  input.jump = tick % 75 == 10;
  input.attack_pressed = tick % 50 == 25;
  input.attack = tick % 50 >= 25 && tick % 50 < 30;
  return input;
}

std::vector<std::vector<ov_sim::view::EntityView>> play_script(unsigned workers) {
  // Declared first so that the worker pool outlives the host and every step taken with it.
  ov_platform::testing::ScopedJobWorkers pool(workers);
  auto realm = std::make_shared<const ov_realm::Realm>(ov_realm::sample::sample_realm());
  ov_sim::WorldOptions options;
  options.horses = true;
  SimHost host = feed::feed_local_game(realm, options);
  // The sample block's chunks, in (i, j) order as the feed adds them.
  for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
    for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
      const ov_world::ChunkCoord c{i, j};
      // Each chunk is written to the file format and read back, so the simulation gets its ground
      // the way stored chunks are read.
      ov_world::chunk_data::ChunkRead read = ov_world::chunk_file::read_chunk_file(
          ov_world::sample::write_chunk_file(ov_world::sample::typical_chunk(c)), c);
      ov_sim::add_chunk(host.sim.world, std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  std::vector<std::vector<ov_sim::view::EntityView>> seen;
  std::uint32_t tick = 0;
  for (int f = 0; f < 240; ++f) {
    // Most frames bring half a tick and every seventh brings 0.07 s, a little over two, so that
    // ticks fall in uneven batches.
    const std::uint32_t count = start_ticks(host, f % 7 == 3 ? 0.07 : 1.0 / 60.0, false);
    // Uses its own running counter, since the number handed to the callback starts again at 1 in
    // each frame.
    run_local_ticks(host, count, [&](std::uint32_t) { return scripted(host.player, tick++); });
    finish_ticks(host);
    // Frames without a tick would only repeat the snapshot before. The index in a failure message
    // therefore counts frames that ticked.
    if (count > 0) seen.push_back(host.current.entities);
  }
  return seen;
}

// The second run on one worker catches state carried over between games; the run on eight catches
// results that depend on how jobs are scheduled.
TEST(SimHostDeterminism, TwoHostsOnOneInputScriptSeeTheSameViewsOnOneAndEightWorkers) {
  const auto one = play_script(1);
  const auto again = play_script(1);
  const auto eight = play_script(8);
  ASSERT_FALSE(one.empty());
  ASSERT_EQ(one.size(), again.size());
  ASSERT_EQ(one.size(), eight.size());
  for (std::size_t k = 0; k < one.size(); ++k) {
    EXPECT_EQ(one[k], again[k]) << "frame " << k;
    EXPECT_EQ(one[k], eight[k]) << "frame " << k;
  }
  // The knight moved: the script reached the simulation.
  EXPECT_NE(one.front().front().pos, one.back().front().pos);
}

}  // namespace
}  // namespace ov_app::play::sim_host
