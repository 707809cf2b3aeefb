/*
 * Tests the post lines at two levels: first the geometry on hand-made members and bodies, then the
 * whole system in a world with a guard at the gate. The geometry tests build a line with
 * `one_line` and pass their own `Sides` map, so they can follow what is remembered from one call
 * to the next. `GateBench` fills the id and fighter maps that the system walks and runs it in a
 * schedule of its own. Most expected positions come from a body's radius plus the margin of 0.35.
 */
#include "ov_sim/systems/fighters/post_lines.hpp"

#include "ov_base/math.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/testing/fight_world.hpp"
#include "ov_sim/testing/law_town.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace ov_sim::systems::fighters {
namespace post_lines_cases {

using Sides = std::map<std::pair<std::uint32_t, std::uint32_t>, double>;

// In the law town building 1 of place 0 is the city gate; building 0 the watch house.
LineMember member_at(double x, double z, std::uint32_t building, double heading = 0.0, double radius = 0.4) {
  return {.key = line_key(0, building), .x = x, .z = z, .radius = radius, .heading = heading, .place = 0,
          .building = building};
}

// Takes the members by value because `build_post_lines` sorts them in place.
PostLine one_line(std::vector<LineMember> members) {
  static const auto realm = testing::law_town();
  std::vector<PostLine> lines;
  build_post_lines(*realm, members, lines);
  EXPECT_EQ(lines.size(), 1u);
  return lines.front();
}

// The radius of 0.3 plus the margin gives the 0.65 by which the tests expect a body to be held off
// the line.
components::Body walker(double x, double z, double vx = 0.0, double vz = 0.0) {
  return {.x = x, .z = z, .vx = vx, .vz = vz, .radius = 0.3};
}

TEST(PostLines, HalfLengthReachesTheFarthestMemberAndAGateIsWide) {
  struct Case {
    const char* name;
    std::vector<LineMember> members;
    double half;
  };
  // A lone member reaches 0.4 + 0.35 = 0.75, which the gate raises to 2.8. Three across reach 3.75
  // and exceed that minimum. Building 9 is past the place's count, so it is no gate and stays at
  // 0.75.
  const Case cases[] = {
      {"one member at a watch house", {member_at(50.0, 10.0, 0)}, 0.75},
      {"one member at the city gate", {member_at(0.0, 150.0, 1)}, 2.8},
      {"three across the gate", {member_at(-3.0, 150.0, 1), member_at(0.0, 150.0, 1), member_at(3.0, 150.0, 1)}, 3.75},
      {"building past the place's count", {member_at(0.0, 150.0, 9)}, 0.75},
      {"depth does not lengthen it", {member_at(50.0, 10.0, 0), member_at(50.0, 12.0, 0)}, 0.75},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(one_line(c.members).half, c.half) << c.name;
}

TEST(PostLines, KeysWrapSoTwoPostsCanShareALine) {
  EXPECT_EQ(line_key(0, 1), 1u);
  EXPECT_EQ(line_key(3, 5), 3u * 2048u + 5u);
  EXPECT_EQ(line_key(1, 2048), line_key(2, 0));
  // 0x200000 shifted by 11 is 2 to the 32nd, which wraps to 0 and leaves only the building.
  EXPECT_EQ(line_key(0x200000u, 7), 7u);
}

TEST(PostLines, LinesComeInKeyOrderWithTheFirstGatheredMemberLeading) {
  const auto realm = testing::law_town();
  // The two gate members have headings 1 and 2 with another building's member between them, so the
  // test sees both the grouping and which heading wins. Their mean x is (0 + 2) / 2 = 1.
  std::vector<LineMember> members{member_at(0.0, 150.0, 1, 1.0), member_at(50.0, 10.0, 0, 0.5),
                                   member_at(2.0, 150.0, 1, 2.0)};
  std::vector<PostLine> lines;
  build_post_lines(*realm, members, lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].key, 0u);
  EXPECT_EQ(lines[1].key, 1u);
  EXPECT_DOUBLE_EQ(lines[1].s, ov_base::sin(1.0));
  EXPECT_DOUBLE_EQ(lines[1].mx, 1.0);
}

TEST(PostLines, BodiesAreHeldOnTheSideOfTheirFirstContact) {
  // A gate line at (0, 150) facing north (heading 0 faces −z): its front is z < 150.
  const PostLine line = one_line({member_at(0.0, 150.0, 1)});
  struct Case {
    const char* name;
    components::Body body;
    double side;
    double z;  // after the hold
    bool moved;
  };
  // The last case lies 2.9 from the centre, just past the half-length of 2.8, so no side may be
  // recorded even though its depth is 0.
  const Case cases[] = {
      {"from the front", walker(1.0, 149.8), 1.0, 150.0 - 0.65, true},
      {"from behind", walker(1.0, 150.2), -1.0, 150.0 + 0.65, true},
      {"exactly on the line", walker(1.0, 150.0), 1.0, 150.0 - 0.65, true},
      {"already clear in front", walker(1.0, 149.0), 1.0, 149.0, false},
      {"beyond the gate's end", walker(2.9, 150.0), 0.0, 150.0, false},
  };
  for (const Case& c : cases) {
    Sides sides;
    components::Body body = c.body;
    EXPECT_EQ(hold_against_line(line, 7, body, sides), c.moved) << c.name;
    EXPECT_NEAR(body.z, c.z, 1e-12) << c.name;
    EXPECT_DOUBLE_EQ(body.x, c.body.x) << c.name;
    if (c.side == 0.0) {
      EXPECT_TRUE(sides.empty()) << c.name;
    } else {
      // The key is the line's key, 1 for building 1 of place 0, and then the body's id.
      EXPECT_EQ(sides.at({1, 7}), c.side) << c.name;
    }
  }
}

TEST(PostLines, OnlyTheVelocityThroughTheLineIsTakenAway) {
  const PostLine line = one_line({member_at(0.0, 150.0, 1)});
  Sides sides;
  components::Body body = walker(0.0, 149.9, 2.0, 3.0);  // walking into the line and along it
  ASSERT_TRUE(hold_against_line(line, 7, body, sides));
  EXPECT_NEAR(body.vx, 2.0, 1e-12);
  EXPECT_NEAR(body.vz, 0.0, 1e-12);
  body = walker(0.0, 149.9, 2.0, -3.0);  // already walking away: kept whole
  // The position is still corrected, so the call returns true although the velocity is untouched.
  ASSERT_TRUE(hold_against_line(line, 7, body, sides));
  EXPECT_DOUBLE_EQ(body.vz, -3.0);
}

TEST(PostLines, ASideOutlivesLeavingSidewaysButNotLeavingTheOuterBand) {
  const PostLine line = one_line({member_at(0.0, 150.0, 1)});
  Sides sides;
  components::Body body = walker(1.0, 149.9);
  hold_against_line(line, 7, body, sides);
  ASSERT_EQ(sides.at({1, 7}), 1.0);
  // Round the end of the line (|across| > 2.8 but within 5.8) and come back in from behind.
  body = walker(4.0, 150.5);
  // The body is now behind the line at 4 across: out of reach of the hold, but within the outer
  // band, so its side stays.
  EXPECT_FALSE(hold_against_line(line, 7, body, sides));
  EXPECT_EQ(sides.count({1, 7}), 1u);
  body = walker(1.0, 150.5);
  EXPECT_TRUE(hold_against_line(line, 7, body, sides));
  EXPECT_NEAR(body.z, 150.0 - 0.65, 1e-12);  // pushed across to the front
  // Leaving the outer band forgets the side; the next contact from behind holds it behind.
  body = walker(6.0, 150.5);
  // At 6 across it is past 2.8 + 3 = 5.8, which is enough to erase the side although its depth is
  // only 0.5.
  EXPECT_FALSE(hold_against_line(line, 7, body, sides));
  EXPECT_EQ(sides.count({1, 7}), 0u);
  body = walker(1.0, 150.1);
  // With no side remembered, a depth of 0.1 behind the line counts as a first contact and records
  // -1.
  EXPECT_TRUE(hold_against_line(line, 7, body, sides));
  EXPECT_NEAR(body.z, 150.0 + 0.65, 1e-12);
}

TEST(PostLines, ATurnedLineHoldsAlongItsFacing) {
  // Heading π/2 faces −x: the front of the line is x < 50.
  const PostLine line = one_line({member_at(50.0, 10.0, 0, ov_base::kPi / 2.0)});
  Sides sides;
  components::Body body = walker(49.9, 10.2);
  // Here the sine is 1 and the cosine nearly 0, so the depth in front is 50 - 49.9 = 0.1 and x
  // alone is corrected.
  ASSERT_TRUE(hold_against_line(line, 3, body, sides));
  EXPECT_NEAR(body.x, 50.0 - 0.65, 1e-12);
  EXPECT_NEAR(body.z, 10.2, 1e-12);
}

// The law town with a guard posted at its gate, facing north, and whatever bodies a test sets down.
struct GateBench {
  testing::FightWorld w;

  GateBench() {
    w.world().resource_mut<world_data::Realm>().realm = testing::law_town();
    guard(0.0, 150.0, 6);
  }

  // The system goes from person to simulation id to entity, so a guard must be in both
  // `Fights::fighters` and the id map to be found. `Stationary` is needed as well, since the
  // members query asks for it.
  ov_ecs::Entity guard(double x, double z, std::uint32_t person, std::uint8_t mode = kModeHoldPost) {
    const std::uint32_t id = ids::next_id(w.world().resource_mut<ids::Ids>());
    PersonFight pf;
    pf.person = person;
    pf.mode = mode;
    pf.post = FightPost{.x = x, .z = z, .heading = 0.0, .place = 0, .building = 1};
    const ov_ecs::Entity e = w.world().spawn(components::Id{id}, components::Body{.x = x, .z = z, .radius = 0.4}, pf,
                                             components::Stationary{});
    w.world().resource_mut<ids::Ids>().map.emplace(id, e);
    w.world().resource_mut<Fights>().fighters[person] = id;
    return e;
  }

  // The remembered sides are in the `Fights` resource of the world, so they carry over from one
  // call to the next.
  void run() {
    ov_ecs::Schedule schedule("lines");
    schedule.add_systems(ov_ecs::system<&hold_post_lines>());
    if (!schedule.initialize(w.world())) ov_base::fatal("the lines' schedule doesn't build");
    schedule.run(w.world());
  }

  components::Body& body(ov_ecs::Entity e) { return w.get<components::Body>(e); }
};

TEST(PostLines, TheGateHoldsPlayersAndTheirHorsesOnly) {
  GateBench b;
  const ov_ecs::Entity walker = b.w.player(1.0, 149.9);
  const ov_ecs::Entity downed = b.w.player(-1.0, 149.9);
  b.w.get<fighting::Combat>(downed).state = 12;
  const ov_ecs::Entity rider = b.w.player(2.0, 149.9);
  const std::uint32_t ridden = spawn_horse(b.w.world(), 2.0, 149.9, 0.0);
  give_horse(b.w.world(), ridden, b.w.id_of(rider));
  // Both links matter: the rider's id on the horse makes the horse eligible, and the horse's id on
  // the player, set next, takes the player out.
  b.w.get<riding::Horse>(b.w.entity(ridden)).rider = b.w.id_of(rider);
  b.w.get<riding::Rider>(rider).horse = ridden;
  const std::uint32_t loose = spawn_horse(b.w.world(), -2.0, 149.9, 0.0);
  b.run();
  EXPECT_NEAR(b.body(walker).z, 150.0 - 0.35 - b.body(walker).radius, 1e-9);
  EXPECT_DOUBLE_EQ(b.body(downed).z, 149.9);
  EXPECT_DOUBLE_EQ(b.body(rider).z, 149.9);  // the riding systems bring him after his horse
  EXPECT_NEAR(b.body(b.w.entity(ridden)).z, 150.0 - 0.35 - 0.7, 1e-9);
  // No player rides this horse, so the line lets it stand 0.1 in front.
  EXPECT_DOUBLE_EQ(b.body(b.w.entity(loose)).z, 149.9);
}

TEST(PostLines, OnlyFightersHoldingTheirPostsMakeALine) {
  GateBench b;
  // A second guard of the gate, chasing, adds nothing; without the line at all nothing is held.
  b.guard(2.0, 150.0, 7, kModeChase);
  // If the chasing guard counted, the centre would shift to x = 1 and the gate's 2.8 would reach
  // to 3.8, holding this player at 3.3. With the lone guard the line ends at 2.8.
  const ov_ecs::Entity walker = b.w.player(3.3, 149.9);  // beyond 2.8 m of the lone guard
  b.run();
  EXPECT_DOUBLE_EQ(b.body(walker).z, 149.9);
  b.w.world().resource_mut<Fights>().fighters.clear();
  // At 0.5 the player is well within the reach of the gate's line, so staying put shows that no
  // line was built.
  b.body(walker).x = 0.5;
  b.run();
  EXPECT_DOUBLE_EQ(b.body(walker).z, 149.9);
}

}  // namespace post_lines_cases
}  // namespace ov_sim::systems::fighters
