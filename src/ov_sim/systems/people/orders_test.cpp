/*
 * Checks each kind of order by its effect on two persons, one walking and one standing, in a small
 * realm on flat ground. The fixture wires a PeopleTick to its own members and fixes the clock at
 * tick 1000, from which the expected ticks are counted. Tests send single orders through
 * apply_orders and then read the person, its heed memory or the sets kept in People. Several run a
 * table of cases on the same person, so they first put back whatever the previous case changed.
 */
#include "ov_sim/systems/people/orders.hpp"

#include "ov_rules/sample/people_realm.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/systems/people/heed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::people {
namespace {

// Persons 1 (walking toward −z) and 2 (standing at (5, 0)) on the flat empty world; player 9 at (0, 3).
class OrdersTest : public ::testing::Test {
 protected:
  OrdersTest() {
    ov_rules::sample::PeopleRealmBuilder b;
    ov_realm::RealmPlace place;
    place.radius = 50.0;
    const std::uint32_t p = b.add_place(place);
    const std::uint32_t h = b.add_household(p, ov_realm::Household{});
    // The realm has four persons but only 1 and 2 get a slot below, which leaves 3 as a person of
    // the realm who is absent.
    for (std::uint32_t i = 0; i < 4; ++i) b.add_person(h, ov_realm::RealmPerson{.id = 300u + i});
    ov_sim::plans::reset_plans_for_realm(plans_, b.build());
    jobs_.reset(std::make_shared<const route::InteriorViews>(plans_.plan_context()->view));
    // The tick holds pointers to the fixture's members, so a test that changes tick_.now or a
    // member affects the next order directly.
    tick_.world = &world_;
    tick_.open_doors = &doors_;
    tick_.plans = &plans_;
    tick_.days = &days_;
    tick_.path_jobs = &jobs_;
    tick_.view = plans_.plan_context()->view.get();
    tick_.solids = &solids_;
    tick_.now = 1000;
    PlayerSighting s;
    s.z = 3.0;
    s.body = kPlayer;
    sightings_ = {s};
    tick_.sightings = sightings_;
    Person walker;
    walker.realm_index = 1;
    walker.plan_entries = people_.default_plan_entries;
    // The walk began at tick 900 with speed 1.35, so by tick 1000 it has lasted 100 ticks, or 3.33
    // seconds, and covered 4.5 m.
    walker.path = Walk{path::Path{{{0.0, 0.0}, {0.0, -20.0}}, {}, {}, std::nullopt}, 900.0, 1.35};
    walker.act = 3;
    people_.persons.push_back(walker);
    Person stander;
    stander.realm_index = 2;
    stander.plan_entries = people_.default_plan_entries;
    stander.x = 5.0;
    people_.persons.push_back(stander);
  }

  // Sends one order as a list of its own and checks that it was consumed, which must hold even
  // when it had no effect.
  void order(std::uint32_t index, decltype(PersonOrder::values) values, std::uint8_t sub = 0) {
    std::vector<PersonOrder> list{PersonOrder{sub, index, values}};
    apply_orders(tick_, people_, list);
    EXPECT_TRUE(list.empty());
  }
  // The slot is looked up at each call, because a removal shifts the slots. It may only be called
  // while the person is present.
  Person& walker() { return people_.persons[*people_.find(1)]; }
  Person& stander() { return people_.persons[*people_.find(2)]; }

  static constexpr std::uint32_t kPlayer = 9;
  ov_sim::plans::Plans plans_;
  plans::Days days_;
  route::PathJobs jobs_;
  EmptyWorld world_;
  ground::OpenDoors doors_;
  std::vector<ground::Solid> solids_;
  std::vector<PlayerSighting> sightings_;
  People people_;
  PeopleTick tick_;
};

TEST_F(OrdersTest, TalkParksTheWalkOnceAndLaterTalksOnlyExtendTheWait) {
  order(1, TalkOrder{kPlayer, 12.0});
  ASSERT_TRUE(walker().paused_path.has_value());
  EXPECT_FALSE(walker().path.has_value());
  EXPECT_EQ(walker().paused_path->paused_at, 1000);
  // Progress is measured along the path: 1.35 * 100 / 30 = 4.5 m at the tick of parking.
  EXPECT_NEAR(walker().paused_path->progress, 1.35 * 100.0 / 30.0, 1e-9);
  // The act of walking goes with the parked walk, while the person itself falls back to act 0.
  EXPECT_EQ(walker().paused_path->act, 3);
  EXPECT_EQ(walker().act, 0);
  EXPECT_EQ(walker().resume_at, 1360);
  EXPECT_EQ(walker().look_at, kPlayer);
  EXPECT_EQ(walker().look_until, 1360);
  EXPECT_EQ(walker().talk_until, 1360);
  // The second talk comes 100 ticks into the first: 1100 + 360 = 1460 replaces 1360, while the
  // parking tick stays 1000.
  tick_.now = 1100;
  order(1, TalkOrder{kPlayer, 12.0});
  EXPECT_EQ(walker().paused_path->paused_at, 1000);
  EXPECT_EQ(walker().resume_at, 1460);
  EXPECT_EQ(walker().look_until, 1460);
}

TEST_F(OrdersTest, TalkLengthsRoundAndTickSumsSaturate) {
  struct Case {
    std::string name;
    double seconds;
    std::int64_t resume_at;
  };
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // The length is turned into ticks first and then added to 1000. A sixtieth of a second is half a
  // tick and becomes 1, giving 1001. Infinity becomes the largest value, and adding 1000 saturates
  // there; −1e300 becomes the smallest value, where adding 1000 still fits.
  const std::vector<Case> cases = {
      {"NaN talks for 0 ticks: parked and resumed at once", std::nan(""), 1000},
      {"half a tick rounds away from zero", 1.0 / 60.0, 1001},
      {"an endless talk ends at the last tick", std::numeric_limits<double>::infinity(), kMax},
      {"a huge talk saturates rather than wrapping", 1e300, kMax},
      {"a huge negative talk saturates, then adds to now", -1e300, kMin + 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh walk and nothing parked. With a walk still parked the talk would
    // only extend the wait, and the end left by the endless talk would hide the results of later
    // cases.
    walker().paused_path.reset();
    walker().path = Walk{path::Path{{{0.0, 0.0}, {0.0, -20.0}}, {}, {}, std::nullopt}, 900.0, 1.35};
    walker().look_until = 0;
    order(1, TalkOrder{kPlayer, c.seconds});
    EXPECT_TRUE(walker().paused_path.has_value());
    EXPECT_EQ(walker().resume_at, c.resume_at);
    EXPECT_EQ(walker().talk_until, c.resume_at);
  }
}

TEST_F(OrdersTest, TalkIsRememberedAsTheDayThePairTalked) {
  EXPECT_TRUE(people_.heed_memory.empty());
  order(2, TalkOrder{kPlayer, 2.0});
  // The second talk must update the entry of the first: talked_at moves to 1200, while first_seen
  // stays at 1000.
  tick_.now = 1200;
  order(2, TalkOrder{kPlayer, 2.0});
  ASSERT_EQ(people_.heed_memory.size(), 1u);
  const HeedMemory& memory = people_.heed_memory.begin()->second;
  ASSERT_TRUE(memory.talked_at.has_value());
  EXPECT_EQ(*memory.talked_at, 1200);
  EXPECT_EQ(memory.first_seen, 1000) << "one memory, kept from the first talk";
}

TEST_F(OrdersTest, TalkTurnsAStandingPersonToThePlayer) {
  order(2, TalkOrder{kPlayer, 2.0});
  // From (5, 0) to the player at (0, 3) the differences are −5 and 3, both negated for the
  // heading.
  EXPECT_NEAR(stander().heading, std::atan2(5.0, -3.0), 1e-12);
  EXPECT_FALSE(stander().paused_path.has_value());
}

TEST_F(OrdersTest, FaceTurnsOnlyPastFifteenHundredthsOfARadianOrForANewAct) {
  struct Case {
    double turn;
    std::uint8_t act;
    bool changes;
  };
  // The first case stays below 0.15 with the same act, so nothing changes. The second passes the
  // limit by its turn. The third turns as little as the first, but its new act lets the small turn
  // through as well.
  for (const Case c : {Case{0.1, 0, false}, Case{0.2, 0, true}, Case{0.1, 4, true}}) {
    SCOPED_TRACE(c.turn);
    // The heading and act are put back because the limit is measured from the current heading, not
    // from 0.
    stander().heading = 0.0;
    stander().act = 0;
    const std::uint32_t before = stander().revision;
    // The heading h looks toward (−sin h, −cos h) from the person.
    order(2, FaceOrder{5.0 - std::sin(c.turn), -std::cos(c.turn)}, c.act);
    EXPECT_EQ(stander().revision != before, c.changes);
    EXPECT_NEAR(stander().heading, c.changes ? c.turn : 0.0, 1e-9);
    EXPECT_EQ(stander().act, c.changes ? c.act : 0);
  }
}

TEST_F(OrdersTest, OrdersForAbsentPersonsAreDroppedButRemovalIsRemembered) {
  // Person 3 has no slot: the talk is dropped without creating one, while the removal is still
  // recorded.
  order(3, TalkOrder{kPlayer, 5.0});
  EXPECT_EQ(people_.persons.size(), 2u);
  order(3, RemoveOrder{});
  EXPECT_TRUE(people_.removed.contains(3));
  order(1, RemoveOrder{});
  EXPECT_TRUE(people_.removed.contains(1));
  EXPECT_FALSE(people_.find(1).has_value());
  // A mark is stored under its index without looking for a person, so 7 works although nobody here
  // has that index.
  order(7, MarkOrder{12});
  EXPECT_EQ(people_.order_days.at(7), 12);
}

TEST_F(OrdersTest, HeldPersonIgnoresTakeOversUntilReleased) {
  order(1, HoldOrder{44});
  EXPECT_EQ(walker().held, 44u);
  EXPECT_FALSE(walker().path || walker().paused_path);
  // The mode is still Calm afterwards because a hold sets only the field held, and the summon
  // returns before it takes the person over.
  order(1, SummonOrder{kPlayer, 1.0, 0, 0.0, 0.0});
  EXPECT_EQ(walker().mode, mode_code(HeedMode::Calm));
  order(1, RelocateOrder{1.0, 30.0, 30.0});
  EXPECT_EQ(walker().x, 0.0);
}

TEST_F(OrdersTest, ReleaseSetsThePersonDownAndGoesOnByHow) {
  struct Case {
    std::string name;
    std::uint32_t how;
    std::uint32_t player;
    HeedMode mode;
    bool plan_reset;
  };
  const std::vector<Case> cases = {
      {"how 2 stays held", 2, 0, HeedMode::Held, false},
      {"how 0 goes back to its day", 0, 0, HeedMode::Calm, true},
      {"how 1 without the player in sight is a calm release", 1, 77, HeedMode::Calm, true},
      {"an unknown how counts as calm", 9, 0, HeedMode::Calm, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order(2, HoldOrder{5});
    // Entry 0 is a present entry, not an empty one, so the test can tell whether the release
    // cleared it.
    stander().plan_entry = 0;
    stander().heed_target = kPlayer;
    order(2, ReleaseOrder{7.0, 0.0, 8.0, 0.5, c.how, c.player});
    EXPECT_EQ(stander().held, 0u);
    EXPECT_EQ(stander().x, 7.0);
    EXPECT_EQ(stander().z, 8.0);
    EXPECT_EQ(stander().heading, 0.5);
    EXPECT_EQ(stander().indoors, 0u);  // the plain world has no rooms
    EXPECT_EQ(stander().mode, mode_code(c.mode));
    EXPECT_EQ(!stander().plan_entry.has_value(), c.plan_reset);
    EXPECT_EQ(stander().heed_target == 0, c.plan_reset);
  }
}

TEST_F(OrdersTest, SummonTakesOverAndCalmDownLetsGo) {
  // The walk ends at the ordered point (5, 6), not at the player, and the look runs 300 ticks from
  // 1000.
  order(2, SummonOrder{kPlayer, 1.0, 1, 5.0, 6.0});
  EXPECT_EQ(stander().mode, mode_code(HeedMode::Held));
  EXPECT_EQ(stander().heed_target, kPlayer);
  ASSERT_TRUE(stander().path.has_value());
  EXPECT_EQ(stander().path->path.points.back(), (path::Point{5.0, 6.0}));
  EXPECT_EQ(stander().look_until, 1300);
  // This works because the summon left the person Held without a holder. The next plan check is
  // then due at the current tick.
  order(2, CalmDownOrder{});
  EXPECT_EQ(stander().mode, mode_code(HeedMode::Calm));
  EXPECT_EQ(stander().heed_target, 0u);
  EXPECT_EQ(stander().next_plan_check, 1000);
}

TEST_F(OrdersTest, ProvokeWithoutTheFleeBitConfrontsThePlayer) {
  order(2, ProvokeOrder{kPlayer});
  EXPECT_EQ(stander().mode, mode_code(HeedMode::Confronting));
  EXPECT_EQ(stander().act, 18);
  EXPECT_EQ(stander().heed_target, kPlayer);
  // A confrontation looks for 600 ticks, so from 1000 until 1600.
  EXPECT_EQ(stander().look_until, 1600);
  EXPECT_NEAR(stander().heading, std::atan2(5.0, -3.0), 1e-12);
}

TEST_F(OrdersTest, ProvokeRaisesOffenceAndFearAndWithTheFleeBitMakesThePersonRun) {
  struct Case {
    std::string name;
    std::uint8_t sub;
    std::uint32_t player;
    double fear_before;
    double fear_after;
    HeedMode mode;
  };
  const std::vector<Case> cases = {
      {"fleeing at fear 9.5 stops at 10", 1, kPlayer, 9.5, 10.0, HeedMode::Fleeing},
      {"fleeing adds 2", 1, kPlayer, 3.0, 5.0, HeedMode::Fleeing},
      {"confronting adds 1, also up to 10", 0, kPlayer, 9.5, 10.0, HeedMode::Confronting},
      {"out of sight: afraid, but nobody to run from", 1, 77, 3.0, 5.0, HeedMode::Calm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    people_.heed_memory.clear();
    // A person left Fleeing by the case before would ignore the next provocation, so the mode has
    // to go back to Calm.
    stander().mode = mode_code(HeedMode::Calm);
    stander().path.reset();
    HeedMemory& memory = heed::memory_entry(people_, 2, c.player, tick_.now);
    memory.fear = c.fear_before;
    memory.offence = 2.0;
    order(2, ProvokeOrder{c.player}, c.sub);
    const HeedMemory& after = heed::memory_entry(people_, 2, c.player, tick_.now);
    EXPECT_EQ(after.fear, c.fear_after);
    EXPECT_EQ(after.offence, 3.0);
    EXPECT_EQ(stander().mode, mode_code(c.mode));
    if (c.mode == HeedMode::Fleeing) {
      EXPECT_EQ(stander().heed_target, kPlayer);
      ASSERT_TRUE(stander().path.has_value()) << "running";
      const path::Point end = stander().path->path.points.back();
      // Away from the player at (0, 3): 22 m on from (5, 0).
      EXPECT_GT(std::hypot(end.x, end.z - 3.0), std::hypot(5.0, 3.0) + 15.0);
    }
  }
  // A fleeing person is not provoked again.
  people_.heed_memory.clear();
  // The last case left the person Calm, so this first provocation takes effect and makes it flee.
  order(2, ProvokeOrder{kPlayer}, 1);
  ASSERT_EQ(stander().mode, mode_code(HeedMode::Fleeing));
  order(2, ProvokeOrder{kPlayer}, 1);
  // The second provocation returns before it touches the memory; had it counted, the offence would
  // be 2.
  EXPECT_EQ(heed::memory_entry(people_, 2, kPlayer, tick_.now).offence, 1.0);
}

TEST_F(OrdersTest, ReleaseAfraidOfAPlayerInSightFleesFromHim) {
  order(2, HoldOrder{5});
  stander().plan_entry = 0;
  order(2, ReleaseOrder{7.0, 0.0, 8.0, 0.5, static_cast<std::uint32_t>(ReleaseHow::Afraid), kPlayer});
  EXPECT_EQ(stander().held, 0u);
  EXPECT_EQ(stander().mode, mode_code(HeedMode::Fleeing));
  EXPECT_EQ(stander().heed_target, kPlayer);
  EXPECT_TRUE(stander().path.has_value());
  const HeedMemory& memory = heed::memory_entry(people_, 2, kPlayer, tick_.now);
  // The memory starts empty, so a release in fear adds exactly what a provocation with the flee
  // bit adds: 2 to fear and 1 to offence.
  EXPECT_EQ(memory.fear, 2.0);
  EXPECT_EQ(memory.offence, 1.0);
}

}  // namespace
}  // namespace ov_sim::systems::people
