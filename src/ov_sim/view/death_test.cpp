/*
 * Checks what the death report and the list of mortal knights read out of a simulation world. Each
 * test builds its own small world, writes sacks, revival marks, death records or combat states
 * straight into its components and resources, and asks for the result at once. No tick runs in
 * between, so the values compared are the ones just laid. Spawn order matters, because the
 * expected lists follow the order of the ids.
 */
#include "ov_sim/view/death.hpp"

#include "ov_sim/belongings.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/world_data.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::items::death {
namespace {

using belongings::Sack;

// A game with one knight, "Ser Ash" (id 1), standing at (30, 0, 40).
struct ReportWorld {
  explicit ReportWorld(WorldOptions options = WorldOptions::offline_start())
      : sim(new_simulation(OptionsRecord{.seed = 2, .options = options})) {
    knight = spawn_player(sim.world, 30.0, 0.0, 40.0, 0.0);
    // Sacks name their owner by this string, so those laid as "Ser Ash" are the knight's through
    // this component; a player spawned without it counts as nameless.
    find_entity_mut(sim.world, knight)->insert(belongings::Knight{"Ser Ash"});
  }
  void add_sack(Sack sack) { sim.world.resource_mut<belongings::Sacks>().list.push_back(std::move(sack)); }
  ov_ecs::EntityMut entity() { return *find_entity_mut(sim.world, knight); }
  DeathReport report() { return death_report(sim.world, knight); }

  Simulation sim;
  std::uint32_t knight = 0;
};

TEST(DeathReport, RoundsSackPositionsAndReviveProgressHalvesUp) {
  struct Case {
    double x, z;
    double rounded_x, rounded_z;
  };
  // Halves go up, not away from zero: -2.5 becomes -2 and -0.5 becomes 0, as floor(v + 0.5) gives,
  // where std::round would give -3 and -1.
  for (const Case& c : {Case{10.5, -2.5, 11.0, -2.0}, Case{10.49, -2.51, 10.0, -3.0}, Case{-0.5, 0.5, 0.0, 1.0}}) {
    ReportWorld w;
    w.add_sack({.owner = "Ser Ash", .x = c.x, .z = c.z, .coins = 4, .stamp = 9, .holder = 0});
    const DeathReport report = w.report();
    ASSERT_EQ(report.sacks.size(), 1u);
    EXPECT_EQ(report.sacks[0],
              (SackSummary{.x = c.rounded_x, .z = c.rounded_z, .coins = 4, .items = 0, .stamp = 9, .held = 0}))
        << c.x << ", " << c.z;
  }

  struct Revive {
    std::uint32_t reviver;
    double time;      // seconds of reviving, of a revive that takes 3 s
    double progress;  // as reported
  };
  // Progress is the share of 3 s brought to steps of 0.05: 1.4 s is 0.4667, or 9.33 steps,
  // reported as 0.45, while 0.375 s is 0.125, or 2.5 steps, and goes up to 0.15. Without a reviver
  // 1.5 s reports 0.
  for (const Revive& c : {Revive{2, 1.4, 0.45}, Revive{2, 1.5, 0.5}, Revive{2, 0.375, 0.15}, Revive{0, 1.5, 0.0}}) {
    ReportWorld w;
    // A teammate whose revival mark names the knight when the case has a reviver, else names nobody here.
    const std::uint32_t teammate = spawn_player(w.sim.world, 0, 0, 0, 0);
    const std::uint32_t target = c.reviver != 0 ? w.knight : w.knight + 100;
    find_entity_mut(w.sim.world, teammate)->get_mut<belongings::Mortal>()->mark =
        belongings::MortalMark{.id = target, .kind = 3, .value = c.time};
    const DeathReport report = w.report();
    EXPECT_EQ(report.reviver, c.reviver != 0 ? teammate : 0u) << c.time;
    EXPECT_DOUBLE_EQ(report.revive_progress, c.progress) << c.time;
  }
}

TEST(DeathReport, ListsOnlyTheKnightsOwnSacksByTheNameAsWritten) {
  ReportWorld w;
  const std::uint32_t other = spawn_player(w.sim.world, 0, 0, 0, 0);
  find_entity_mut(w.sim.world, other)->insert(belongings::Knight{"Bel"});
  const std::uint32_t nameless = spawn_player(w.sim.world, 0, 0, 0, 0);
  w.add_sack({.owner = "Ser Ash", .stamp = 1});
  w.add_sack({.owner = "ser ash", .stamp = 2, .holder = w.knight});
  w.add_sack({.owner = "Bel", .stamp = 3, .holder = w.knight});
  w.add_sack({.owner = std::nullopt, .stamp = 4, .holder = w.knight});
  w.add_sack({.owner = "Ser Ash", .stamp = 5, .holder = other});

  const DeathReport report = w.report();
  std::vector<std::uint32_t> stamps;
  for (const SackSummary& sack : report.sacks) stamps.push_back(sack.stamp);
  EXPECT_EQ(stamps, (std::vector<std::uint32_t>{1, 5}));
  // This sack is held by the other knight, and `held` says so as a flag of 1, not by his id.
  EXPECT_EQ(report.sacks[1].held, 1);
  // "ser ash" is no knight's name; the ownerless sack goes to the first knight without a name.
  EXPECT_EQ(report.held_owners, (std::vector<std::uint32_t>{0, other, nameless}));
}

TEST(DeathReport, ThePlaceIsTheDeathRecordElseTheRespawnPlaceWhenOneIsWanted) {
  struct Case {
    std::string name;
    GameType type;
    ov_rules::options::Respawn respawn;
    std::uint8_t combat;
    std::optional<std::string> record;
    std::optional<std::string> place;
  };
  using ov_rules::options::Respawn;
  const std::uint8_t fallen = fighting::kCombatFallen;
  // A death record is given as the place whatever the respawn rule. Without one, a place appears
  // in the single row where the knight has fallen, the game is exploration and respawn is on; the
  // other rows without a record each change one of these three and expect none.
  const Case cases[] = {
      {"fallen in the exploration game", GameType::Exploration, Respawn::Yes, fallen, std::nullopt, "the shrine"},
      {"fallen with a death record", GameType::Exploration, Respawn::Yes, fallen, "drowned", "drowned"},
      {"fallen in the waves mode", GameType::Waves, Respawn::Yes, fallen, std::nullopt, std::nullopt},
      {"respawn never", GameType::Exploration, Respawn::Never, fallen, std::nullopt, std::nullopt},
      {"never, with a death record", GameType::Exploration, Respawn::Never, fallen, "burnt", "burnt"},
      {"down but not fallen", GameType::Exploration, Respawn::Yes, fighting::kCombatDown, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    WorldOptions options;
    options.type = c.type;
    options.respawn = c.respawn;
    ReportWorld w(options);
    w.entity().get_mut<fighting::Combat>()->state = c.combat;
    if (c.record) w.entity().get_mut<belongings::Mortal>()->death = belongings::DeathRecord{.name = *c.record};
    EXPECT_EQ(w.report().place, c.place) << c.name;
  }
}

TEST(DeathReport, NamesTheRespawnPlaceNearestTheKnight) {
  ReportWorld w;
  auto realm = std::make_shared<ov_realm::Realm>();
  realm->strings = {"Far Cairn", "Near Cairn"};
  // The knight stands at (30, 40) on the ground plane, so the second site is √5, about 2.2 m, away
  // and the first some 658 m. The far one comes first, so taking the first site found would fail.
  realm->discovery_sites = {{.position = {500.0, 0.0, 500.0}, .name = 0}, {.position = {31.0, 0.0, 38.0}, .name = 1}};
  w.sim.world.insert_resource(world_data::Realm{std::move(realm)});
  w.sim.world.resource_mut<world_data::Found>().found = {0, 1};
  w.entity().get_mut<fighting::Combat>()->state = fighting::kCombatFallen;
  EXPECT_EQ(w.report().place, "Near Cairn");
}

TEST(DeathReport, AnIdOfNoBeingGivesTheEmptyReport) {
  ReportWorld w;
  // An ownerless sack held by id 77 would leave an entry in `held_owners` if the report went on
  // for an id that no being has.
  w.add_sack({.owner = std::nullopt, .holder = 77});
  EXPECT_EQ(death_report(w.sim.world, 77), DeathReport{});
  EXPECT_EQ(death_report(w.sim.world, 0), DeathReport{});
}

TEST(MortalKnights, ListsBeingsThatCanDieInIdOrderWithTheirNames) {
  ReportWorld w;
  // The horse is spawned between the two players, so a list that took in other beings would show
  // it too.
  spawn_horse(w.sim.world, 0, 0, 0);
  const std::uint32_t nameless = spawn_player(w.sim.world, 0, 0, 0, 0);
  EXPECT_EQ(mortal_knights(w.sim.world), (std::vector<MortalKnight>{{w.knight, "Ser Ash"}, {nameless, std::nullopt}}));
}

}  // namespace
}  // namespace ov_sim::systems::items::death
