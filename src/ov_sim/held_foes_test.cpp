/*
 * Runs the held-foes system alone in a schedule over foes spawned by hand, then reads their bodies
 * and foe states back. The tests cover which hold values count, that players are passed over,
 * which components are marked changed, and that a later run stops a foe again.
 */
#include "ov_sim/held_foes.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::held_foes {
namespace {

using components::Body;
using components::Player;
using fighting::Foe;

// A world with a schedule built against it; a failed build is reported from the constructor but
// does not end the test.
struct HeldWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"held"};

  HeldWorld() {
    schedule.add_systems(ov_ecs::system<hold_foes>());
    const auto built = schedule.initialize(world);
    EXPECT_TRUE(built.has_value());
  }
};

// The three velocities differ and none is zero, so a cleared or swapped one shows up.
Body moving() { return Body{.vx = 3, .vy = -2, .vz = 4, .radius = 0.4}; }

TEST(HeldFoes, StopsTheSlideOfLivingHeldFoesOnly) {
  struct Case {
    std::string_view name;
    double hold;
    std::uint8_t state;
    bool held;
  };
  const Case cases[] = {
      {"held for half a second", 0.5, 0, true},
      {"not held", 0.0, 0, false},
      {"negative zero is not held", -0.0, 0, false},
      {"negative hold counts as held", -0.25, 0, true},
      {"NaN hold counts as held", std::numeric_limits<double>::quiet_NaN(), 0, true},
      {"killed while held", 0.5, fighting::kFoeKilled, false},
      {"other state while held", 0.5, 6, true},
  };
  // All cases share one world and one run; `entities[i]` belongs to `cases[i]`.
  HeldWorld w;
  std::vector<ov_ecs::Entity> entities;
  for (const Case& c : cases) {
    entities.push_back(w.world.spawn(moving(), Foe{.state = c.state, .hold_time = c.hold, .knockback_time = 0.1}));
  }
  w.schedule.run(w.world);
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const Case& c = cases[i];
    const Body& body = *w.world.get<Body>(entities[i]);
    const Foe& foe = *w.world.get<Foe>(entities[i]);
    EXPECT_EQ(body.vx, c.held ? 0.0 : 3.0) << c.name;
    EXPECT_EQ(body.vy, -2.0) << c.name;  // a held foe still falls
    EXPECT_EQ(body.vz, c.held ? 0.0 : 4.0) << c.name;
    EXPECT_EQ(foe.knockback_time, c.held ? 0.0 : 0.1) << c.name;
    EXPECT_EQ(foe.state, c.state) << c.name;
  }
}

TEST(HeldFoes, NeverTouchesAPlayer) {
  HeldWorld w;
  // The hold of 1.0 would stop a foe, so only the `Player` component keeps this one moving.
  const ov_ecs::Entity e = w.world.spawn(moving(), Foe{.hold_time = 1.0, .knockback_time = 0.2}, Player{});
  w.schedule.run(w.world);
  EXPECT_EQ(*w.world.get<Body>(e), moving());
  EXPECT_EQ(w.world.get<Foe>(e)->knockback_time, 0.2);
}

TEST(HeldFoes, MarksOnlyTheFoesItStops) {
  HeldWorld w;
  const ov_ecs::Entity held = w.world.spawn(moving(), Foe{.hold_time = 1.0});
  const ov_ecs::Entity free = w.world.spawn(moving(), Foe{.hold_time = 0.0});
  // This run comes before the baseline is read, so a later difference can only stem from the
  // second run.
  w.schedule.run(w.world);
  const auto ticks = [&](ov_ecs::Entity e) {
    return std::pair{w.world.component_ticks<Body>(e)->changed, w.world.component_ticks<Foe>(e)->changed};
  };
  const auto free_before = ticks(free);
  const auto held_before = ticks(held);
  w.schedule.run(w.world);
  EXPECT_EQ(ticks(free), free_before);
  // The velocity is already zero from the first run, yet the ticks move on: writing marks a
  // component even when its value stays the same.
  EXPECT_NE(ticks(held).first, held_before.first);
  EXPECT_NE(ticks(held).second, held_before.second);
}

TEST(HeldFoes, AKnockbackLandingOnAHeldFoeIsCancelledOnTheNextRun) {
  HeldWorld w;
  // Nothing in this schedule counts the hold down, so it is still 2.0 at the second run.
  const ov_ecs::Entity e = w.world.spawn(Body{.radius = 0.4}, Foe{.hold_time = 2.0});
  w.schedule.run(w.world);
  // A blow knocks the held foe back between two runs.
  w.world.get_mut<Body>(e)->vx = 12.0;
  w.world.get_mut<Foe>(e)->knockback_time = 0.15;
  w.schedule.run(w.world);
  EXPECT_EQ(w.world.get<Body>(e)->vx, 0.0);
  EXPECT_EQ(w.world.get<Foe>(e)->knockback_time, 0.0);
}

}  // namespace
}  // namespace ov_sim::held_foes
