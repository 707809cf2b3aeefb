/*
 * Checks the numbers, starting state, random draws and timing of newly spawned foes. Each test
 * builds a fresh `SpawnBench`, spawns through its context and commands, and calls `apply` before
 * reading components, since the spawns sit in the queue until then. Ids, the random state and the
 * event log change during the spawn call itself, so they can be checked without waiting for the
 * queue. The expected strengths depend on the default tuning, so a change of balance there has to
 * be followed here.
 */
#include "ov_sim/systems/foes/spawn.hpp"

#include "ov_base/random.hpp"
#include "ov_ecs/command_queue.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/options.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>

namespace ov_sim::systems::foes::spawn_cases {
namespace {

using namespace spawn;

// What one draw adds to the 32-bit random state; the draw test counts draws by how many of these
// steps the state has moved.
constexpr std::uint32_t kStep = 0x6D2B79F5u;

// A raised plain, so that a foe's height shows that it came from the world access.
class Shelf : public EmptyWorld {
 public:
  // Returns the hint when there is one and 2.5 otherwise, whatever the position. A foe spawned
  // with the hint 7.0 must stand at 7.0, one without a hint at 2.5.
  double floor_height(double, double, std::optional<double> body) const override { return body.value_or(2.5); }
};

// The resources a spawn writes, a world to spawn into and the queue that holds the spawns until `apply`.
struct SpawnBench {
  // 100 leaves skeleton health as tuned; 50 halves it, so the base of 60 becomes 30.
  explicit SpawnBench(std::uint32_t health_percent = 100) {
    WorldOptions options;
    options.enemyHealth = health_percent;
    tuning.apply_options(options);
  }
  Tuning tuning;
  Shelf ground;
  ids::Ids ids;
  events::Events events;
  // A fixed start makes every run draw the same numbers.
  SimRng rng{0x1234};
  ov_ecs::World world;
  ov_ecs::CommandQueue queue;
  // Members are built in declaration order, so the queue and the world must stay above this line.
  ov_ecs::Commands commands{queue, world};
  // These references point at the bench's own members, so a copied bench would still write to the
  // original.
  SpawnContext context{.tuning = tuning, .ground = ground, .ids = ids, .events = events, .rng = rng};

  void apply() { queue.apply(world); }
  template <class T>
  const T& get(ov_ecs::Entity e) {
    const T* value = world.get<T>(e);
    if (value == nullptr) ADD_FAILURE() << "the foe lacks a component";
    return *value;
  }
};

// The home point differs from the (3, 4) where the draw test spawns, so a wander point wrongly
// taken from the home would fail there.
constexpr fighting::Home kHome{.home_x = 1.0, .home_z = 2.0, .camp = 4};

TEST(FoeSpawn, HealthAndDamageGrowWithTheLevelAndTheCampFactors) {
  struct Case {
    const char* name;
    std::uint32_t health_percent;
    std::uint8_t kind;  // 2 skeleton, 5 wolf, 6 bear
    FoeOrigin origin;
    std::uint32_t level;
    double health, damage, radius;
    std::uint32_t foe_level;
  };
  // The rows assume a growth of 0.05 for health and 0.03 for damage per level above the first.
  // Level 10 has nine such levels: 1 + 0.05 × 9 = 1.45 and 1 + 0.03 × 9 = 1.27.
  const Case cases[] = {
      {"camp skeleton of level 3: 60 x 1.1 x 2", 100, 2, FoeOrigin::Camp, 3, 132.0, 1.06 * 1.25, 0.4, 3},
      {"wave skeleton of level 3: 60 x 1.1", 100, 2, FoeOrigin::Wave, 3, 66.0, 1.06, 0.4, 3},
      {"level 0 counts as level 1", 100, 2, FoeOrigin::Wave, 0, 60.0, 1.0, 0.4, 1},
      {"level 1", 100, 2, FoeOrigin::Wave, 1, 60.0, 1.0, 0.4, 1},
      {"half-strength skeletons round halves up: 30 x 1.45 = 43.5", 50, 2, FoeOrigin::Wave, 10, 44.0, 1.27, 0.4, 10},
      {"bear of level 1 at half health", 50, 6, FoeOrigin::Camp, 1, 150.0, 1.25, 0.85, 1},
      {"wolf of level 5: 75 x 1.2, no health factor", 100, 5, FoeOrigin::Camp, 5, 90.0, 1.12 * 1.25, 0.4, 5},
  };
  for (const Case& c : cases) {
    SpawnBench b(c.health_percent);
    // `spawn_hunter_foe` takes no origin, so the `Camp` in the wolf and bear rows has no effect.
    const SpawnedFoe foe =
        c.kind == 2 ? spawn_skeleton_foe(b.context, b.commands, 3.0, 4.0, std::nullopt, false, kRolePlain, kHome,
                                         c.origin, c.level)
                    : spawn_hunter_foe(b.context, b.commands, c.kind, 3.0, 4.0, std::nullopt, kHome, c.level);
    b.apply();
    const auto& health = b.get<components::Health>(foe.entity);
    // Exact comparison works because the health has been rounded to a whole number; the damage
    // factor below is not rounded and needs a tolerance.
    EXPECT_EQ(health.current, c.health) << c.name;
    EXPECT_EQ(health.maximum, c.health) << c.name;
    const auto& f = b.get<fighting::Foe>(foe.entity);
    // The factor is optional and is dereferenced on the next line, so the test has to stop here if
    // it is empty.
    ASSERT_TRUE(f.damage_factor.has_value()) << c.name;
    EXPECT_NEAR(*f.damage_factor, c.damage, 1e-12) << c.name;
    EXPECT_EQ(f.foe_level, c.foe_level) << c.name;
    EXPECT_EQ(f.stored_health, c.health) << c.name;
    EXPECT_EQ(b.get<components::Body>(foe.entity).radius, c.radius) << c.name;
    EXPECT_EQ(b.get<components::Kind>(foe.entity).code, c.kind) << c.name;
  }
}

TEST(FoeSpawn, ASkeletonStartsReadyOrRisingWithItsRoleAndOneEvent) {
  struct Case {
    const char* name;
    bool rise;
    std::uint8_t role;
    std::uint8_t state;
    double state_length;
    std::uint8_t guard;
  };
  // 1.2 is the default tuning's `rise_time`; the rows that do not rise expect a length of 0.
  const Case cases[] = {
      {"a camp foe stands ready", false, kRolePlain, fighting::kFoeReady, 0.0, 0},
      {"a rising wave foe waits for the rise time", true, kRolePlain, fighting::kFoeWaiting, 1.2, 0},
      {"a guard carries its shield", false, kRoleGuard, fighting::kFoeReady, 0.0, 1},
      {"an archer carries none", false, kRoleArcher, fighting::kFoeReady, 0.0, 0},
  };
  for (const Case& c : cases) {
    SpawnBench b;
    // Starting away from the default shows that the id comes from the counter and that one spawn
    // uses exactly one.
    b.ids.next = 40;
    // Every row passes the wave origin and no home, even the one named after a camp, because
    // neither affects the fields checked here.
    const SpawnedFoe foe =
        spawn_skeleton_foe(b.context, b.commands, 3.0, 4.0, 7.0, c.rise, c.role, std::nullopt, FoeOrigin::Wave, 1);
    EXPECT_EQ(foe.id, 40u) << c.name;
    EXPECT_EQ(b.ids.next, 41u) << c.name;
    b.apply();
    const auto& f = b.get<fighting::Foe>(foe.entity);
    EXPECT_EQ(f.state, c.state) << c.name;
    EXPECT_EQ(f.state_length, c.state_length) << c.name;
    EXPECT_EQ(f.guard, c.guard) << c.name;
    EXPECT_EQ(f.can_act, 1) << c.name;
    // The spawn code never sets `engaged`, so this checks the default of `Foe`.
    EXPECT_EQ(f.engaged, 0) << c.name;
    EXPECT_EQ(b.get<fighting::Mind>(foe.entity).role, c.role) << c.name;
    EXPECT_NE(b.world.get<fighting::Skeleton>(foe.entity), nullptr) << c.name;
    // Asks the world directly, because the bench's `get` would report the expected absence as a
    // failure.
    EXPECT_EQ(b.world.get<life::hunters::Hunter>(foe.entity), nullptr) << c.name;
    const auto& body = b.get<components::Body>(foe.entity);
    EXPECT_EQ(body.y, 7.0) << c.name << ": the floor found with the hint";
    EXPECT_EQ(body.on_ground, 1) << c.name;
    // Must hold before `log[0]` is read; it also shows that a spawn sends no second event.
    ASSERT_EQ(b.events.log.size(), 1u) << c.name;
    const FoeSpawned* sent = b.events.log[0].get<FoeSpawned>();
    ASSERT_NE(sent, nullptr) << c.name;
    EXPECT_EQ(*sent, (FoeSpawned{.x = 3.0, .y = 7.0, .z = 4.0, .id = 40})) << c.name;
  }
}

TEST(FoeSpawn, DrawsHeadingSideAndWaitInOrderAndAFoeWithoutHomeHuntsAtOnce) {
  for (const bool with_home : {true, false}) {
    SpawnBench b;
    const std::uint32_t s = b.rng.state;
    // The expected draws come from a copy of the state, so the bench's own stream is untouched.
    // The third draw is taken in both rounds but counts only for the foe with a home.
    std::uint32_t stream = s;
    const double heading_draw = ov_base::mulberry32_draw(stream);
    const double side_draw = ov_base::mulberry32_draw(stream);
    const double wait_draw = ov_base::mulberry32_draw(stream);
    const std::optional<fighting::Home> home = with_home ? std::optional{kHome} : std::nullopt;
    const SpawnedFoe foe = spawn_hunter_foe(b.context, b.commands, components::kKindWolf, 3.0, 4.0, std::nullopt, home, 2);
    // Three steps already exceed 32 bits, so the sum relies on unsigned wrap-around, just as the
    // state does.
    EXPECT_EQ(b.rng.state, s + (with_home ? 3u : 2u) * kStep);
    b.apply();
    const auto& body = b.get<components::Body>(foe.entity);
    EXPECT_DOUBLE_EQ(body.heading, heading_draw * 2.0 * std::numbers::pi - std::numbers::pi);
    EXPECT_EQ(body.y, 2.5);
    const auto& mind = b.get<fighting::Mind>(foe.entity);
    EXPECT_EQ(mind.circle_sign, side_draw < 0.5 ? 1.0 : -1.0);
    EXPECT_EQ(mind.home, home);
    EXPECT_EQ(mind.wander_x, 3.0);
    EXPECT_EQ(mind.wander_z, 4.0);
    EXPECT_EQ(mind.wander_wait, with_home ? 1.0 + 3.0 * wait_draw : 0.0);
    EXPECT_EQ(mind.alert, with_home ? 0 : 1);
    EXPECT_EQ(b.get<life::hunters::Hunter>(foe.entity), (life::hunters::Hunter{.last_x = 3.0, .last_z = 4.0}))
        << "a new hunter has its spawn point and every other field zero";
    EXPECT_EQ(b.world.get<fighting::Skeleton>(foe.entity), nullptr);
    EXPECT_TRUE(b.events.log.empty()) << "hunters send no event";
  }
}

TEST(FoeSpawn, FoesExistOnlyOnceTheQueueIsAppliedButTheirIdsAtOnce) {
  SpawnBench b;
  const SpawnedFoe first =
      spawn_skeleton_foe(b.context, b.commands, 0.0, 0.0, std::nullopt, false, kRolePlain, kHome, FoeOrigin::Camp, 1);
  const SpawnedFoe second = spawn_hunter_foe(b.context, b.commands, components::kKindBear, 1.0, 0.0, std::nullopt,
                                             kHome, 1);
  // Both spawns share one bench, so the later call must get the higher id.
  EXPECT_LT(first.id, second.id);
  EXPECT_EQ(b.ids.map.at(first.id), first.entity);
  EXPECT_EQ(b.ids.map.at(second.id), second.entity);
  // The entities are only reserved at this point: the id map knows them, the world does not yet.
  EXPECT_FALSE(b.world.contains(first.entity));
  EXPECT_FALSE(b.world.contains(second.entity));
  b.apply();
  EXPECT_EQ(b.get<components::Id>(first.entity).value, first.id);
  EXPECT_EQ(b.get<components::Id>(second.entity).value, second.id);
}

// GoogleTest runs suites whose names end in `DeathTest` before the others, so the ending matters.
TEST(FoeSpawnDeathTest, AHunterOfAnotherKindStopsTheProgram) {
  SpawnBench b;
  // The call runs in a child process, and its error output must match the pattern. The closing 2
  // is the skeleton's kind code, printed as a number.
  EXPECT_DEATH(spawn_hunter_foe(b.context, b.commands, components::kKindSkeleton, 0.0, 0.0, std::nullopt,
                                std::nullopt, 1),
               "a hunting foe is a wolf or a bear, not kind 2");
}

}  // namespace
}  // namespace ov_sim::systems::foes::spawn_cases
