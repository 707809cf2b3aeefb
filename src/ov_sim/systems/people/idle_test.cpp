/*
 * Tests the idle activities on a flat, empty world where nothing blocks a walk. The fixture builds
 * a small realm and fills the tick by hand; the idle() helper then runs one step that is due and
 * reports where the walk ends. Since the draws depend only on tick, person and salt, the results
 * repeat from run to run, and the cases check ranges that follow from the formulas. The companion
 * case calls face_companion directly and fills the person cells first.
 */
#include "ov_sim/systems/people/idle.hpp"

#include "ov_rules/sample/people_realm.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/systems/people/crowd.hpp"
#include "ov_sim/systems/people/gatherings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::people {
namespace {

using ov_rules::people::schedule::PlanLocation;

// Persons of one place standing on the flat empty world, at tick 1000.
class IdleTest : public ::testing::Test {
 protected:
  IdleTest() {
    ov_rules::sample::PeopleRealmBuilder b;
    ov_realm::RealmPlace place;
    place.radius = 50.0;
    const std::uint32_t p = b.add_place(place);
    const std::uint32_t h = b.add_household(p, ov_realm::Household{});
    for (std::uint32_t i = 0; i < 4; ++i) b.add_person(h, ov_realm::RealmPerson{.id = 700u + i});
    // Has to come before the lines below, which take the view from the plan context that this call
    // sets up.
    ov_sim::plans::reset_plans_for_realm(plans_, b.build());
    jobs_.reset(std::make_shared<const route::InteriorViews>(plans_.plan_context()->view));
    // The tick holds plain pointers to the fixture's members, so it may not be used beyond the
    // fixture's life.
    tick_.world = &world_;
    tick_.open_doors = &doors_;
    tick_.plans = &plans_;
    tick_.days = &days_;
    tick_.path_jobs = &jobs_;
    tick_.view = plans_.plan_context()->view.get();
    tick_.solids = &solids_;
    tick_.now = 1000;
  }

  // The reference lasts only until the next add, since push_back may move the vector.
  Person& add(std::uint32_t index, double x, double z) {
    Person p;
    p.realm_index = index;
    p.plan_entries = people_.default_plan_entries;
    p.x = x;
    p.z = z;
    people_.persons.push_back(std::move(p));
    return people_.persons.back();
  }
  // The idle step of person `i` at `e`, its next activity due now; where its walk ends, or none.
  std::optional<path::Point> idle(std::size_t i, const PlanEntry& e) {
    // Works on a copy and writes it back, because idle_step receives the whole resource beside the
    // person it changes.
    Person person = people_.persons[i];
    // Due exactly now: the step waits only while now is below next_act_at.
    person.next_act_at = tick_.now;
    idle_step(tick_, people_, person, e);
    people_.persons[i] = person;
    // A path left over from an earlier step would be reported as this one's, so a test that
    // expects no walk resets the path first.
    if (!person.path) return std::nullopt;
    return person.path->path.points.back();
  }
  static PlanEntry entry(IdleKind kind, double x, double z) {
    PlanEntry e;
    e.place.point = {x, z};
    e.mode = static_cast<std::uint8_t>(kind);
    return e;
  }

  ov_sim::plans::Plans plans_;
  plans::Days days_;
  route::PathJobs jobs_;
  EmptyWorld world_;
  ground::OpenDoors doors_;
  std::vector<ground::Solid> solids_;
  People people_;
  PeopleTick tick_;
};

TEST_F(IdleTest, RoundGoesFromStationToStationAndStandsWithoutStations) {
  add(0, 0.0, 0.0);
  PlanEntry one = entry(IdleKind::Round, 6.0, 0.0);
  for (int k = 0; k < 2; ++k) {
    // Puts the person back at the start. With a single station the slot stays 0, so both rounds
    // lead to the same point.
    people_.persons[0].x = 0.0;
    const auto to = idle(0, one);
    ASSERT_TRUE(to.has_value());
    EXPECT_EQ(*to, (path::Point{6.0, 0.0}));  // the entry's own spot is its one station
  }
  PlanEntry none = one;
  // An empty tour differs from an absent one: the absent tour falls back to the entry's own place,
  // the empty one gives no station.
  none.tour = std::make_shared<const std::vector<PlanLocation>>();
  people_.persons[0].path.reset();
  EXPECT_FALSE(idle(0, none).has_value());
  EXPECT_GT(people_.persons[0].next_act_at, tick_.now);
}

TEST_F(IdleTest, ShuttleAlternatesWithTheSecondSpotOrReturnsToItsOwn) {
  add(0, 0.0, 0.0);
  PlanEntry e = entry(IdleKind::Shuttle, 10.0, 0.0);
  PlanLocation second;
  second.point = {0.0, 10.0};
  e.second_place = second;
  // The slot starts at 0, so the first trip goes to the second place and the next one back to the
  // own place.
  const auto first = idle(0, e);
  ASSERT_TRUE(first.has_value());
  // A jitter of 0.6 m on both axes is at most 0.849 m from the spot, just inside the limit.
  EXPECT_LT(std::hypot(first->x, first->z - 10.0), 0.85);  // jittered by at most 0.6 m on each axis
  people_.persons[0].path.reset();
  const auto back = idle(0, e);
  ASSERT_TRUE(back.has_value());
  EXPECT_LT(std::hypot(back->x - 10.0, back->z), 0.85);
  EXPECT_EQ(people_.persons[0].act, 14);
  PlanEntry alone = entry(IdleKind::Shuttle, 10.0, 0.0);
  people_.persons[0].path.reset();
  // Slot 0 asks for the second place; as this entry has none, the walk has to lead to its own
  // spot.
  people_.persons[0].idle_slot = 0;
  const auto own = idle(0, alone);
  ASSERT_TRUE(own.has_value());
  EXPECT_LT(std::hypot(own->x - 10.0, own->z), 0.85);
}

TEST_F(IdleTest, PaceWithoutALineStandsAndWithOneWalksAlongIt) {
  add(0, 0.0, 0.0);
  PlanEntry e = entry(IdleKind::Pace, 0.0, 0.0);
  EXPECT_FALSE(idle(0, e).has_value());
  // A line of 5 m towards -z. The person stands at its beginning, so one step of 1.3 m forward
  // ends at z = -1.3.
  e.place.look_at = path::Point{0.0, -5.0};
  const auto to = idle(0, e);
  ASSERT_TRUE(to.has_value());
  EXPECT_NEAR(to->x, 0.0, 1e-12);
  EXPECT_NEAR(to->z, -1.3, 1e-12);
}

TEST_F(IdleTest, WanderAndStrollWalkRoundTheSpotWithinTheirReach) {
  struct Case {
    std::string name;
    IdleKind kind;
    ov_rules::people::schedule::ActivityCode act;
    double nearest;
    double farthest;
    std::uint8_t walk_act;
  };
  using ov_rules::people::schedule::ActivityCode;
  const std::vector<Case> cases = {
      {"wander 1 to 4.2 m; standing still walks as act 0", IdleKind::Wander, ActivityCode::Idle, 1.0, 4.2, 0},
      {"wander keeps the entry's act", IdleKind::Wander, ActivityCode::Hammer, 1.0, 4.2,
       static_cast<std::uint8_t>(ActivityCode::Hammer)},
      {"stroll 1.5 to 6.5 m as at play", IdleKind::Stroll, ActivityCode::Idle, 1.5, 6.5, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    people_.persons.clear();
    add(0, 10.0, 10.0);
    // Both persons share spot and tick, so only the realm index can set their draws apart.
    add(1, 10.0, 10.0);
    PlanEntry e = entry(c.kind, 10.0, 10.0);
    e.activity = c.act;
    const auto first = idle(0, e);
    const auto second = idle(1, e);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second) << "the draw depends on the person";
    for (const path::Point p : {*first, *second}) {
      const double d = std::hypot(p.x - 10.0, p.z - 10.0);
      EXPECT_GE(d, c.nearest - 1e-9);
      // The upper limit is exclusive because a draw stays below 1: 1 + 3.2 × draw is under 4.2,
      // and 1.5 + 5 × draw is under 6.5. The lower limit can be reached, so it gets a small margin
      // for rounding.
      EXPECT_LT(d, c.farthest);
    }
    EXPECT_EQ(people_.persons[0].act, c.walk_act);
    EXPECT_GT(people_.persons[0].next_act_at, tick_.now);
  }
}

TEST_F(IdleTest, StrollOfAMillingGatheringIsArrangedByTheGathering) {
  add(0, 0.0, 0.0);
  PlanEntry e = entry(IdleKind::Stroll, 0.0, 0.0);
  e.spot = kFormationMilling;
  // Starts the person 3 m out, beyond the milling circle, so that ending within 2.1 m takes a real
  // walk inwards.
  people_.persons[0].x = 3.0;
  const auto to = idle(0, e);
  ASSERT_TRUE(to.has_value());
  // Milling: a slow walk to within 2.1 m of the centre, not a stroll of 1.5 m or more at play.
  EXPECT_LE(std::hypot(to->x, to->z), 2.1);
  EXPECT_EQ(people_.persons[0].act, 0);
  EXPECT_EQ(people_.persons[0].path->speed, 0.6);
}

TEST_F(IdleTest, DrawsDependOnThePersonAndTheTick) {
  EXPECT_NE(idle_draw(1000, 1, 0x9D9AF417), idle_draw(1000, 2, 0x9D9AF417));
  EXPECT_NE(idle_draw(1000, 1, 0x9D9AF417), idle_draw(1001, 1, 0x9D9AF417));
  // Tick 0, realm index 0: 0x9E3779B1 XOR the salt.
  EXPECT_EQ(idle_draw(0, 0, 0), static_cast<double>(0x9E3779B1u) / 4294967296.0);
  // Only the low 32 bits of the tick enter the draw, and those of 2^32 are 0.
  EXPECT_EQ(idle_draw(std::int64_t{1} << 32, 0, 0), idle_draw(0, 0, 0));
}

TEST_F(IdleTest, SocialStanderChatsWithACompanionAndTakesItsActBackAlone) {
  struct Case {
    std::string name;
    double companion_x;
    std::uint8_t act;
  };
  // The reach is 2.8 m: at 2 m the person chats and turns, at 3 m it gets the entry's act 2 and
  // keeps heading 0.
  for (const Case& c : {Case{"companion 2 m east", 2.0, 5}, Case{"companion 3 m east", 3.0, 2}}) {
    SCOPED_TRACE(c.name);
    people_.persons.clear();
    // Act 0 is one of those that may change to chatting; from act 2 face_companion would return at
    // once.
    add(0, 0.0, 0.0).act = 0;
    add(1, c.companion_x, 0.0);
    // Filled only after both persons are added, since the cells store indexes into the vector.
    fill_person_cells(tick_.cells_after, people_.persons);
    PlanEntry e = entry(IdleKind::Stay, 0.0, 0.0);
    e.flag = 1;
    e.activity = ov_rules::people::schedule::ActivityCode::Hammer;
    Person person = people_.persons[0];
    face_companion(tick_, people_.persons, person, e);
    EXPECT_EQ(person.act, c.act);
    EXPECT_NEAR(person.heading, c.act == 5 ? std::atan2(-2.0, 0.0) : 0.0, 1e-12);
  }
}

}  // namespace
}  // namespace ov_sim::systems::people
