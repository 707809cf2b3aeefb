// A scripted fight through the whole tick schedule, twice, with one job thread and with eight: arrows,
// spells, swings and kills must leave equal resources and state digests every tick.
#include "ov_platform/testing/job_workers.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/testing/fight_world.hpp"
#include "ov_sim/testing/replay.hpp"
#include "ov_sim/testing/resource_bytes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ov_sim::systems::combat {
namespace {

using ov_sim::fighting::ProjectileKind;

// Both vectors hold one entry per tick in step order, so the first index where two runs differ is
// the tick where they part.
struct FightRun {
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<std::uint64_t> digests;
  std::size_t kills = 0;
};

// Sets the fight up, then steps 90 ticks on `workers` job threads; answers the resource bytes and the state
// digest of every tick and the kills seen.
FightRun scripted_fight(unsigned workers) {
  ov_platform::testing::ScopedJobWorkers pool(workers);
  FightRun run;
  testing::FightWorld w;
  const auto knight = w.player(0.0, 0.0);
  const std::uint32_t owner = w.id_of(knight);
  for (int i = 0; i < 6; ++i) {
    // Kinds 2 and 5 alternate, and the six foes stand on a slanting line whose x and z run from
    // (-2.0, -1.5) to (2.0, -4.0).
    w.foe({.kind = static_cast<std::uint8_t>(i % 2 == 0 ? 2 : 5), .x = -2.0 + 0.8 * i, .z = -1.5 - 0.5 * i,
           .health = 30.0, .level = 2});
  }
  w.world().resource_mut<Wildlife>().animals[1u << 31] =
      life::WildAnimal{.x = 3.0, .z = -3.0, .health = 40.0, .max_health = 40.0, .credited_health = 40.0,
                       .life_id = 1u << 31, .kind = life::WildKind::Deer};
  auto& shots = w.world().resource_mut<fighting::Projectiles>().list;
  const ProjectileKind kinds[] = {ProjectileKind::Arrow, ProjectileKind::FireBolt, ProjectileKind::IceShard,
                                  ProjectileKind::Lightning, ProjectileKind::Brambles};
  for (int i = 0; i < 5; ++i) {
    // Power runs from 1.0 to 1.8, below the spells' full charge, and the sideways speed from 0 to
    // 1.2, so the five shots fan out.
    shots.push_back({.x = -1.0 + 0.5 * i, .y = 1.0, .z = 0.5, .vx = 0.3 * i, .vz = -20.0, .power = 1.0 + 0.2 * i,
                     .lifetime = 4.0, .owner = owner, .shot = static_cast<std::uint32_t>(i), .kind = kinds[i]});
  }
  for (int tick = 0; tick < 90; ++tick) {
    // Every tenth tick a fresh swing is written straight into the knight's combat state instead of
    // coming from player input; ticks 0 to 80 give the combos 0, 1, 2, 3, 0, 1, 2, 3, 0.
    if (tick % 10 == 0) {
      fighting::Combat& combat = w.get<fighting::Combat>(knight);
      combat.state = 2;
      combat.combo = static_cast<std::uint8_t>(tick / 10 % 4);
      combat.charge = 0.5;
      combat.state_time = 0.0;
      combat.state_duration = 0.2;
      combat.marks.clear();
      combat.aux_flag = 0;
    }
    const StepOutput out = step(w.sim(), resources::PlayerInput{.player = owner});
    for (const events::Event& e : w.sim().last_events) run.kills += e.is<FoeSlain>() ? 1 : 0;
    run.bytes.push_back(testing::resource_bytes(w.world()));
    run.digests.push_back(testing::step_digest(w.sim(), out));
  }
  return run;
}

TEST(FightReplay, AScriptedFightGivesEqualWorldBytesEveryTickOnOneAndEightJobThreads) {
  const FightRun a = scripted_fight(1);
  const FightRun b = scripted_fight(8);
  ASSERT_EQ(a.bytes.size(), b.bytes.size());
  // The assertion ends the test at the first unequal tick, so the message names where the runs
  // part and not a later consequence.
  for (std::size_t i = 0; i < a.bytes.size(); ++i) ASSERT_EQ(a.bytes[i], b.bytes[i]) << "tick " << i;
  ASSERT_EQ(a.digests.size(), b.digests.size());
  for (std::size_t i = 0; i < a.digests.size(); ++i) ASSERT_EQ(a.digests[i], b.digests[i]) << "tick " << i;
  EXPECT_EQ(a.kills, b.kills);
  // Two fights in which nobody dies would compare equal as well; this makes sure that the kill
  // path was part of the comparison.
  EXPECT_GT(a.kills, 0u);
  // Comparing two runs cannot show a change that moves both alike, but the pinned fold does.
  // Folding `a` is enough, since the digests of `b` were found equal above.
  EXPECT_EQ(testing::fold_digests(a.digests), 0x64d68503e38de9b3ull) << "the pinned course of the fight";
}

}  // namespace
}  // namespace ov_sim::systems::combat
