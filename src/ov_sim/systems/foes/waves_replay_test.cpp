// A waves run through the whole tick schedule, twice, with one job thread and with eight: waves 1 to 5 fought
// and cleared, the party's defeat, the run director's wait and the restart, and the first wave of the new
// attempt. Every tick must leave equal resources.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/systems/foes/director.hpp"
#include "ov_sim/systems/foes/waves.hpp"
#include "ov_sim/testing/arena_world.hpp"
#include "ov_sim/testing/replay.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::systems::foes {
namespace {

struct WavesRun {
  std::vector<std::uint64_t> digests{};  // of the world's resource bytes and the step's events
  std::uint32_t waves_cleared = 0;
  std::uint32_t most_wave = 0;
  std::uint32_t restarts = 0;
  std::size_t chests = 0;
};

constexpr int kRunTicks = 1200;

// Small waves by day, two players who do not grow them, and short pauses: five waves within 30 s.
WorldOptions quick_waves() {
  WorldOptions options = testing::ArenaWorld::waves_options();
  options.timeOfDay = TimeOfDay::Day;
  options.waveGrowth = WaveGrowth::Gentle;
  options.scaleWithPlayers = false;
  options.waveBreak = 2;
  return options;
}

// Skeletons fall 20 ticks after the last of a wave has risen (the fight itself is the skeletons' business);
// once the fifth wave is cleared, the party goes down.
WavesRun run_waves(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  testing::ArenaWorld w(quick_waves());
  const std::uint32_t a = w.add_player(0.0, 0.0);
  const std::uint32_t b = w.add_player(1.5, 0.0);
  WavesRun out;
  int quiet = 0;
  bool downed = false;
  for (int tick = 0; tick < kRunTicks; ++tick) {
    const WaveState& state = w.world().resource<WaveState>();
    quiet = state.in_wave && state.to_spawn == 0 ? quiet + 1 : 0;
    if (quiet == 20) w.fell_skeletons();
    if (!downed && out.waves_cleared == 5) {
      w.get<fighting::Combat>(a).state = fighting::kCombatDown;
      w.get<fighting::Combat>(b).state = fighting::kCombatDown;
      downed = true;
    }
    const StepOutput output = step(w.sim(), resources::PlayerInput{});
    for (const events::Event& e : w.sim().last_events) {
      if (e.is<waves::WaveCleared>()) ++out.waves_cleared;
    }
    out.most_wave = std::max(out.most_wave, w.world().resource<WaveState>().wave);
    out.digests.push_back(testing::step_digest(w.sim(), output));
  }
  out.restarts = w.world().resource<run::Run>().restarts;
  out.chests = w.world().resource<belongings::Chests>().list.size();
  return out;
}

TEST(WavesReplay, ARunOfFiveWavesADefeatAndARestartGivesEqualBytesEveryTick) {
  const WavesRun one = run_waves(1);
  const WavesRun again = run_waves(1);
  const WavesRun eight = run_waves(8);
  EXPECT_EQ(one.most_wave, 5u) << "the restart begins again at wave 1 and has not passed it";
  EXPECT_EQ(one.restarts, 1u);
  EXPECT_GE(one.waves_cleared, 6u) << "the new attempt's first wave is fought too";
  ASSERT_EQ(one.digests.size(), again.digests.size());
  ASSERT_EQ(one.digests.size(), eight.digests.size());
  for (std::size_t i = 0; i < one.digests.size(); ++i) {
    ASSERT_EQ(one.digests[i], again.digests[i]) << "tick " << i;
    ASSERT_EQ(one.digests[i], eight.digests[i]) << "tick " << i << " with eight job threads";
  }
  EXPECT_EQ(one.chests, again.chests);
}

}  // namespace
}  // namespace ov_sim::systems::foes
