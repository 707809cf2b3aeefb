/*
 * Runs `order_shot_targets` on a small world and checks which persons get a fight order. A test
 * adds persons and shots first and then calls `run`, which executes the one-system schedule once
 * and hands back the live order list. That list is not emptied between runs, so a test that runs
 * twice clears it itself, and the table-driven tests build a fresh world for each case.
 */
#include "ov_sim/systems/fighters/shots.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ov_sim::systems::fighters {
namespace shots_test_cases {

using fighting::Projectile;

// One tick of the shots check on a world of persons and projectiles over flat ground at height 0.
struct ShotsWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"shots"};

  ShotsWorld() {
    world.insert_resource(fighting::Projectiles{});
    world.insert_resource(people::People{});
    world.insert_resource(Fights{});
    world.insert_resource(ground::Ground::empty());
    world.insert_resource(FightOrders{});
    schedule.add_systems(ov_ecs::system<order_shot_targets>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  // The reference points into the persons vector, and adding another person may move its storage,
  // so use it before the next call.
  people::Person& add_person(std::uint32_t index, double x, double z) {
    people::Person p;
    p.realm_index = index;
    p.x = x;
    p.z = z;
    std::vector<people::Person>& persons = world.resource_mut<people::People>().persons;
    persons.push_back(std::move(p));
    return persons.back();
  }
  void shoot(Projectile shot) { world.resource_mut<fighting::Projectiles>().list.push_back(shot); }
  const std::vector<FightOrder>& run() {
    schedule.run(world);
    return world.resource<FightOrders>().list;
  }
};

// An arrow of player 9, by default flying along +x at 30 m/s, 1.2 m up.
Projectile arrow(double x, double z, double y = 1.2, double vx = 30.0, double vz = 0.0) {
  // At 30 m/s the 0.1 s look-ahead is a 3 m path: an arrow from x = -0.5 is followed to x = 2.5,
  // past a person at the origin.
  return Projectile{.x = x, .y = y, .z = z, .vx = vx, .vz = vz, .owner = 9};
}

TEST(OrderShotTargets, AShotOnTargetEnlistsThePersonAgainstTheShooterStandingOff) {
  ShotsWorld w;
  w.add_person(4, 0.0, 0.0);
  w.shoot(arrow(-0.5, 0.0));
  const std::vector<FightOrder>& orders = w.run();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0], (FightOrder{.kind = FightOrderKind::FightPlayer, .player = 9, .person = 4, .style = 0}));
}

TEST(OrderShotTargets, JudgesTheThreeTickPathBesideAndAboveThePerson) {
  struct Case {
    std::string_view name;
    Projectile shot;
    bool ordered;
  };
  // The nearest point is sought between the two ends of the path. From x = -4.0 the path stops at
  // -1.0, still 1.0 m short; from -2.9 it ends at 0.1, beyond the person. For a shot flying away
  // it is the start itself, so 0.5 m counts and 1.0 m does not.
  const Case cases[] = {
      {"0.5 m ahead at chest height", arrow(-0.5, 0.0), true},
      {"4 m ahead: the path reaches only 3 m", arrow(-4.0, 0.0), false},
      {"2.9 m ahead: the path's end passes the person", arrow(-2.9, 0.0), true},
      {"passing 0.6 m beside", arrow(-1.0, 0.6), true},
      {"passing 0.8 m beside", arrow(-1.0, 0.8), false},
      {"passing 0.7 m beside: the reach is open", arrow(-1.0, 0.7), false},
      {"2.1 m above the feet", arrow(-0.5, 0.0, 2.1), false},
      {"just under 2.1 m above the feet", arrow(-0.5, 0.0, 2.09), true},
      {"0.3 m below the feet", arrow(-0.5, 0.0, -0.3), false},
      {"just over 0.3 m below the feet", arrow(-0.5, 0.0, -0.29), true},
      {"flying away from the person, 1 m past", arrow(1.0, 0.0, 1.2, 30.0), false},
      {"flying away but still within reach", arrow(0.5, 0.0, 1.2, 30.0), true},
      {"standing still 0.6 m away", arrow(0.6, 0.0, 1.2, 0.0, 0.0), true},
      {"standing still 0.75 m away", arrow(0.0, 0.75, 1.2, 0.0, 0.0), false},
      {"flying along z", arrow(0.3, -1.5, 1.2, 0.0, 30.0), true},
  };
  for (const Case& c : cases) {
    ShotsWorld w;
    w.add_person(4, 0.0, 0.0);
    w.shoot(c.shot);
    EXPECT_EQ(w.run().size(), c.ordered ? 1u : 0u) << c.name;
  }
}

TEST(OrderShotTargets, MeasuresHeightFromTheStoredFloorWhenThePersonHasOne) {
  ShotsWorld w;
  w.add_person(1, 0.0, 0.0).ground_y = 5.0;  // on an upper floor
  w.add_person(2, 0.0, 10.0);                // on the ground
  // This is 1.2 m above the stored floor at 5.0, but far over the 2.1 m limit for feet on the
  // ground at 0.
  w.shoot(arrow(-0.5, 0.0, 6.2));
  w.shoot(arrow(-0.5, 10.0, 6.2));
  const std::vector<FightOrder>& orders = w.run();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].person, 1u);
}

TEST(OrderShotTargets, LeavesOutPersonsThatAreGoneHeldIndoorsOrFighting) {
  struct Case {
    std::string_view name;
    void (*mark)(people::Person&, Fights&);
  };
  // The shot fired below would hit an unmarked person, so the single mark of each case is what
  // keeps the order out.
  const Case cases[] = {
      {"gone", [](people::Person& p, Fights&) { p.gone = 1; }},
      {"held by an act", [](people::Person& p, Fights&) { p.held = 3; }},
      {"indoors", [](people::Person& p, Fights&) { p.indoors = 1; }},
      {"already fighting", [](people::Person& p, Fights& f) { f.fighters[p.realm_index] = 77; }},
  };
  for (const Case& c : cases) {
    ShotsWorld w;
    c.mark(w.add_person(4, 0.0, 0.0), w.world.resource_mut<Fights>());
    w.shoot(arrow(-0.5, 0.0));
    EXPECT_TRUE(w.run().empty()) << c.name;
  }
}

TEST(OrderShotTargets, GivesOneOrderPerShotAndPersonWithoutMergingAndMarksOnlyWhenItAppends) {
  ShotsWorld w;
  w.add_person(2, 0.0, 0.0);
  w.add_person(5, 0.3, 0.2);
  w.shoot(arrow(-0.5, 0.0));
  w.shoot(arrow(-0.4, 0.1));
  const std::vector<FightOrder>& orders = w.run();
  ASSERT_EQ(orders.size(), 4u);
  // Shots form the outer loop and persons the inner one, so both persons come up for the first
  // arrow before the second.
  const std::uint32_t persons[] = {2, 5, 2, 5};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(orders[i].person, persons[i]) << i;

  w.world.resource_mut<FightOrders>().list.clear();
  w.world.resource_mut<fighting::Projectiles>().list.clear();
  // Read after the list is cleared, so that a mark left by the clearing cannot pass for one made
  // by the run.
  const auto before = w.world.resource_ticks<FightOrders>()->changed;
  w.run();
  EXPECT_EQ(w.world.resource_ticks<FightOrders>()->changed, before) << "nothing appended, nothing marked";
}

}  // namespace shots_test_cases
}  // namespace ov_sim::systems::fighters
