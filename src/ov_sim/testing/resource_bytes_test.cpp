#include "ov_sim/testing/resource_bytes.hpp"

#include "ov_sim/builder.hpp"
#include "ov_sim/options.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace ov_sim::testing {
namespace {

Simulation simulation_with(const WorldOptions& options) {
  return new_simulation(OptionsRecord{.seed = 99, .options = options});
}

TEST(ResourceBytes, LeaveThePaddingOfTheOptionsOut) {
  // The options record ends in a padding byte; give it other contents in each of two equal worlds.
  constexpr std::size_t kLastField = offsetof(WorldOptions, funMode) + sizeof(bool);
  ASSERT_LT(kLastField, sizeof(WorldOptions)) << "the record has no trailing padding left to test";
  Simulation a = simulation_with(WorldOptions::offline_start());
  Simulation b = simulation_with(WorldOptions::offline_start());
  auto* raw_a = reinterpret_cast<unsigned char*>(&a.world.resource_mut<WorldOptions>());
  auto* raw_b = reinterpret_cast<unsigned char*>(&b.world.resource_mut<WorldOptions>());
  for (std::size_t i = kLastField; i < sizeof(WorldOptions); ++i) {
    raw_a[i] = 0x00;
    raw_b[i] = 0xFF;
  }
  EXPECT_EQ(resource_bytes(a.world), resource_bytes(b.world));
}

TEST(ResourceBytes, ShowEveryOption) {
  const std::vector<std::function<void(WorldOptions&)>> changes = {
      [](WorldOptions& o) { o.enemyHealth += 1; },
      [](WorldOptions& o) { o.enemyDamage += 1; },
      [](WorldOptions& o) { o.maxAlive += 1; },
      [](WorldOptions& o) { o.firstWaveDelay += 1; },
      [](WorldOptions& o) { o.waveBreak += 1; },
      [](WorldOptions& o) { o.startWave += 1; },
      [](WorldOptions& o) { o.endWave += 1; },
      [](WorldOptions& o) { o.bleedOut += 1; },
      [](WorldOptions& o) { o.reviveHealth += 1; },
      [](WorldOptions& o) { o.respawnWait += 1; },
      [](WorldOptions& o) { o.manaRegen += 1; },
      [](WorldOptions& o) { o.levelMin += 1; },
      [](WorldOptions& o) { o.levelMax += 1; },
      [](WorldOptions& o) { o.preset = Preset::Brutal; },
      [](WorldOptions& o) { o.comeback = Comeback::Never; },
      [](WorldOptions& o) { o.waveGrowth = WaveGrowth::Steep; },
      [](WorldOptions& o) { o.density = ov_rules::options::Density::Dense; },
      [](WorldOptions& o) { o.joining = ov_rules::options::Joining::Locked; },
      [](WorldOptions& o) { o.pausing = Pausing::None; },
      [](WorldOptions& o) { o.timeOfDay = TimeOfDay::Day; },
      [](WorldOptions& o) { o.dayLength = ov_rules::options::DayLength::Long; },
      [](WorldOptions& o) { o.weather = ov_rules::weather::Climate::Dynamic; },
      [](WorldOptions& o) { o.sword = !o.sword; },
      [](WorldOptions& o) { o.bow = !o.bow; },
      [](WorldOptions& o) { o.magic = !o.magic; },
      [](WorldOptions& o) { o.type = GameType::Waves; },
      [](WorldOptions& o) { o.scaleWithPlayers = !o.scaleWithPlayers; },
      [](WorldOptions& o) { o.revives = !o.revives; },
      [](WorldOptions& o) { o.respawn = ov_rules::options::Respawn::Never; },
      [](WorldOptions& o) { o.afterDefeat = ov_rules::options::AfterDefeat::End; },
      [](WorldOptions& o) { o.friendlyFire = !o.friendlyFire; },
      [](WorldOptions& o) { o.healthRegen = !o.healthRegen; },
      [](WorldOptions& o) { o.horses = !o.horses; },
      [](WorldOptions& o) { o.kicks = Kicks::Vote; },
      [](WorldOptions& o) { o.chat = !o.chat; },
      [](WorldOptions& o) { o.funMode = !o.funMode; },
  };
  Simulation base = simulation_with(WorldOptions::offline_start());
  const auto base_bytes = resource_bytes(base.world);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Change the resource itself: the options also steer what the build inserts elsewhere.
    Simulation changed = simulation_with(WorldOptions::offline_start());
    changes[i](changed.world.resource_mut<WorldOptions>());
    EXPECT_NE(resource_bytes(changed.world), base_bytes) << "option " << i;
  }
}

}  // namespace
}  // namespace ov_sim::testing
