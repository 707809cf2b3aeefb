#include "ov_sim/run.hpp"

#include "ov_sim/tuning.hpp"

#include <gtest/gtest.h>

namespace ov_sim {
namespace {

TEST(StartingWaveState, CountsWavesFromTheStartWave) {
  struct Case {
    std::uint32_t start_wave;
    std::uint32_t first_wave_delay;
    std::uint32_t wave;
  };
  for (const Case& c : {Case{0, 4, 0}, Case{1, 4, 0}, Case{10, 4, 9}, Case{1, 0, 0}}) {
    WorldOptions options;
    options.type = GameType::Waves;
    options.startWave = c.start_wave;
    options.firstWaveDelay = c.first_wave_delay;
    Tuning tuning = Tuning::defaults();
    tuning.apply_options(options);
    const WaveState waves = starting_wave_state(options, tuning);
    EXPECT_EQ(waves.wave, c.wave) << c.start_wave;
    EXPECT_EQ(waves.next_wave_in, static_cast<double>(c.first_wave_delay)) << c.start_wave;
    EXPECT_EQ(waves.spawn_in, 0.0);
    EXPECT_EQ(waves.to_spawn, 0u);
    EXPECT_EQ(waves.alive, 0u);
    EXPECT_FALSE(waves.in_wave);
  }
}

TEST(InsertRunAndWaves, OnlyAWavesGameHasTheWaveStateAndTheRun) {
  for (const GameType type : {GameType::Waves, GameType::Exploration}) {
    WorldOptions options;
    options.type = type;
    options.startWave = 3;
    Tuning tuning = Tuning::defaults();
    tuning.apply_options(options);
    ov_ecs::World world;
    world.insert_resource(options);
    world.insert_resource(tuning);
    insert_run_and_waves(world);
    const bool waves = type == GameType::Waves;
    ASSERT_EQ(world.contains_resource<WaveState>(), waves);
    ASSERT_EQ(world.contains_resource<run::Run>(), waves);
    if (!waves) continue;
    EXPECT_EQ(world.resource<WaveState>(), starting_wave_state(options, tuning));
    EXPECT_EQ(world.resource<WaveState>().wave, 2u);
    const run::Run& run = world.resource<run::Run>();
    EXPECT_EQ(run, run::Run{});
    EXPECT_FALSE(run.ending.has_value());
    EXPECT_FALSE(run.outcome.has_value());
    EXPECT_FALSE(run.last_result.has_value());  // no figures until an outcome is decided
    EXPECT_FALSE(run.restart);
  }
}

}  // namespace
}  // namespace ov_sim
