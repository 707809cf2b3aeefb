/*
 * Checks the crowd pass on persons placed by hand: the fixture builds a realm of one place and one
 * household, wires a people tick to it and to the flat empty world, and the tests call single
 * crowd functions and compare where persons and the player end. Contact and avoidance read persons
 * from the cell grid, so the fixture's helpers refill it before each call. The tick starts at
 * 1000, and the avoidance tests depend on that number because walkers are visited by tick plus
 * realm index.
 */
#include "ov_sim/systems/people/crowd.hpp"

#include "ov_base/math.hpp"
#include "ov_rules/sample/people_realm.hpp"
#include "ov_sim/empty_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::people {
namespace {

using ov_base::kPi;

// Persons placed by hand on the flat empty world, one player of radius 0.5, and a tick at 1000.
class CrowdTest : public ::testing::Test {
 protected:
  CrowdTest() {
    ov_rules::sample::PeopleRealmBuilder b;
    ov_realm::RealmPlace place;
    place.radius = 50.0;
    const std::uint32_t p = b.add_place(place);
    const std::uint32_t h = b.add_household(p, ov_realm::Household{});
    // The ids 500 to 507 are the seeds of the persons' choices; the ring test works its expected
    // headings out from them.
    for (std::uint32_t i = 0; i < 8; ++i) b.add_person(h, ov_realm::RealmPerson{.id = 500u + i});
    ov_sim::plans::reset_plans_for_realm(plans_, b.build());
    // Comes after the plans are reset, since both the path jobs and the tick's view are read out
    // of the plan context.
    jobs_.reset(std::make_shared<const route::InteriorViews>(plans_.plan_context()->view));
    tick_.world = &world_;
    tick_.open_doors = &doors_;
    tick_.plans = &plans_;
    tick_.days = &days_;
    tick_.path_jobs = &jobs_;
    tick_.view = plans_.plan_context()->view.get();
    tick_.solids = &solids_;
    tick_.now = 1000;
  }

  // A person standing at (x, z), or walking from there toward (to_x, to_z) when `walking`.
  Person& add(std::uint32_t index, double x, double z, double heading = 0.0) {
    Person p;
    p.realm_index = index;
    p.plan_entries = people_.default_plan_entries;
    p.x = x;
    p.z = z;
    p.heading = heading;
    p.active = 1;
    people_.persons.push_back(std::move(p));
    // The reference holds only until the next person is added: growing the vector may move the
    // persons.
    return people_.persons.back();
  }
  Person& add_walker(std::uint32_t index, double x, double z, double heading) {
    Person& p = add(index, x, z, heading);
    // Heading 0 faces −z and kPi faces +z. The path runs 10 m that way and starts at the current
    // tick, so the walker is still at its first point when the test looks.
    const double fx = -std::sin(heading);
    const double fz = -std::cos(heading);
    p.path = Walk{path::Path{{{x, z}, {x + 10.0 * fx, z + 10.0 * fz}}, {}, {}, std::nullopt},
                  static_cast<double>(tick_.now), kWalkSpeed};
    return p;
  }
  void player_at(double x, double z, bool riding = false) {
    PlayerSighting s;
    s.x = x;
    s.z = z;
    s.radius = 0.5;
    s.body = 9;
    s.riding = riding ? 1 : 0;
    sightings_ = {s};
    tick_.sightings = sightings_;
  }
  void contact() {
    // Persons have just been placed or cleared by hand, so the grid must be filled again before
    // contact reads it.
    fill_person_cells(tick_.cells_after, people_.persons);
    player_contact(tick_, people_, {});
  }
  void avoid() {
    fill_person_cells(tick_.cells_after, people_.persons);
    avoid_walkers(tick_, people_);
  }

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

TEST_F(CrowdTest, PlayerAndStandingPersonShareTheOverlapByWhoMayYield) {
  struct Case {
    std::string name;
    double person_x;
    std::uint8_t act;
    bool riding;
    double player_x;  // where the player ends
    double moved_x;   // where the person ends
  };
  // Contact reaches 0.5 + 0.3 = 0.8 m. At 0.7 m the overlap is 0.1: the calm person takes 0.035
  // and the player half of the remaining 0.065, which is 0.0325. On the same point the overlap is
  // the full 0.8, giving 0.28 and 0.26.
  const std::vector<Case> cases = {
      {"calm person 0.7 m away yields 0.35 of 0.1", 0.7, 0, false, -0.0325, 0.735},
      {"0.795 m: an overlap under 1 cm moves nobody", 0.795, 0, false, 0.0, 0.795},
      {"a person at a fixed act stays; the player takes half", 0.7, 19, false, -0.05, 0.7},
      {"a rider pushes nobody and is pushed by nobody", 0.7, 0, true, 0.0, 0.7},
      {"on the same point the push runs along +x", 0.0, 0, false, -0.26, 0.28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    people_.persons.clear();
    people_.player_pushes.clear();
    add(1, c.person_x, 0.0).act = c.act;
    player_at(0.0, 0.0, c.riding);
    contact();
    // No recorded push means the player was not moved, so its place counts as 0.
    const double player_x = people_.player_pushes.empty() ? 0.0 : people_.player_pushes.back().x;
    EXPECT_NEAR(player_x, c.player_x, 1e-9);
    EXPECT_NEAR(people_.crowd_players[0].x, c.player_x, 1e-9);
    EXPECT_NEAR(people_.persons[0].x, c.moved_x, 1e-9);
  }
}

TEST_F(CrowdTest, WalkerWaitsForAPlayerJustAheadOnItsWay) {
  struct Case {
    double ahead;
    bool waits;
  };
  // The limit is 1.1 m ahead, so 1.0 waits and 1.2 walks on; −0.5 puts the player behind the
  // walker.
  for (const Case c : {Case{1.0, true}, Case{1.2, false}, Case{-0.5, false}}) {
    SCOPED_TRACE(c.ahead);
    people_.persons.clear();
    add_walker(1, 0.0, 0.0, 0.0);  // walking toward −z
    player_at(0.0, -c.ahead);
    contact();
    const Person& w = people_.persons[0];
    EXPECT_EQ(w.paused_path.has_value(), c.waits);
    EXPECT_EQ(w.path.has_value(), !c.waits);
    if (c.waits) {
      EXPECT_EQ(w.resume_at, tick_.now + 20);
    }
  }
}

TEST_F(CrowdTest, OfTwoWalkersHeadOnTheHigherIndexParksAndStepsAside) {
  add_walker(1, 0.0, 0.0, 0.0);   // toward −z
  add_walker(2, 0.0, -0.8, kPi);  // toward +z, 0.8 m ahead of the first
  avoid();                        // tick 1000: only walker 2 is visited ((1000 + 2) mod 2 = 0)
  const Person& low = people_.persons[0];
  const Person& high = people_.persons[1];
  EXPECT_TRUE(low.path.has_value());
  ASSERT_TRUE(high.paused_path.has_value());
  EXPECT_EQ(high.resume_at, tick_.now + 24);
  // The step aside is 0.45 times (cos h, −sin h), the walker's own right. For a walker facing +z
  // that is about (−0.45, 0).
  EXPECT_NEAR(high.push_x, 0.45 * std::cos(kPi), 1e-9);
  EXPECT_NEAR(high.push_z, -0.45 * std::sin(kPi), 1e-9);
}

TEST_F(CrowdTest, WalkerPushesAStandingPersonAheadAsideUpToSixtyCentimetres) {
  add_walker(2, 0.0, 0.0, 0.0);
  add(3, 0.1, -0.6);  // ahead, on the walker's +x side
  // Moving the clock by 2 keeps tick plus index even, so walker 2 is visited each time. Nothing
  // walks the push off here, so it adds up by 0.16 a visit: 0.48 after three, then held at 0.6.
  for (int k = 0; k < 8; ++k) {
    avoid();
    tick_.now += 2;
  }
  const Person& o = people_.persons[1];
  EXPECT_NEAR(o.push_x, 0.6, 1e-9);  // 2 × 0.08 a visit, capped
  EXPECT_NEAR(o.push_z, 0.0, 1e-9);
}

TEST_F(CrowdTest, PushIsWalkedOffAtOneMetreASecond) {
  Person& p = add(1, 0.0, 0.0);
  p.push_x = 0.6;
  // A push of 0.6 m at 1/30 m a tick takes 18 ticks. After 17 of them 1/30 m is still pending, and
  // the next call must clear it to exactly 0.
  for (int k = 0; k < 17; ++k) {
    walk_pushes(tick_, people_, {});
    ++tick_.now;
  }
  EXPECT_NE(people_.persons[0].push_x, 0.0);
  walk_pushes(tick_, people_, {});
  EXPECT_EQ(people_.persons[0].push_x, 0.0);
  EXPECT_NEAR(people_.persons[0].x, 0.6, 1e-9);
}

TEST_F(CrowdTest, PushOntoAClaimedPointIsDroppedUnlessTheCurrentPointIsClaimedToo) {
  struct Case {
    double claimer_x;
    bool moves;
  };
  // With the claimer 0.64 m off, the person's own point is still free and the push is dropped to
  // zero. At 0.3 m it already stands on a claimed point, so it may move on.
  for (const Case c : {Case{0.64, false}, Case{0.3, true}}) {
    SCOPED_TRACE(c.claimer_x);
    people_.persons.clear();
    reset_cell_lists(tick_.claims, 0);
    tick_.claims.clear();
    add(1, 0.0, 0.0).push_x = 0.6;
    add(2, c.claimer_x, 0.0);
    claim_destination(tick_.claims, people_.persons[1]);
    walk_pushes(tick_, people_, {});
    const Person& p = people_.persons[0];
    EXPECT_EQ(p.x > 0.0, c.moves);
    EXPECT_EQ(p.push_x != 0.0, c.moves);
  }
}

TEST_F(CrowdTest, PersonsNearWalksTheCellsOfABoxRowByRowLeavingOutTheGone) {
  add(1, 3.0, 0.5);
  add(2, 0.5, 0.5);
  add(3, 0.5, 2.5);
  add(4, 9.0, 9.0);
  people_.persons[2].gone = 1;
  fill_person_cells(tick_.cells_after, people_.persons);
  std::vector<std::uint32_t> seen;
  persons_near(tick_.cells_after, people_.persons, -1.0, -1.0, 4.0, 4.0,
               [&](std::uint32_t i) { seen.push_back(people_.persons[i].realm_index); });
  // The box covers cells −1 to 2 both ways. In the row at z cell 0, person 2 (x cell 0) comes
  // before person 1 (x cell 1); person 3 is gone and person 4 lies in cell (4, 4), outside.
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, 1}));
}

TEST_F(CrowdTest, RingSpotsFillTheInnerRingFirstAndAreKeptPerEntry) {
  PlanEntry crowd;
  crowd.place.point = {0.0, 0.0};
  crowd.activity = ov_rules::people::schedule::ActivityCode::Linger;
  const Entries entries = std::make_shared<const std::vector<PlanEntry>>(std::vector<PlanEntry>{crowd});
  std::vector<double> radii;
  for (std::uint32_t i = 0; i < 8; ++i) {
    Person& p = add(i, 0.0, 0.0);
    p.plan_entries = entries;
    p.plan_entry = 0;
  }
  for (std::size_t i = 0; i < people_.persons.size(); ++i) {
    Person& p = people_.persons[i];
    const std::optional<RingSpot> spot = ring_spot(tick_, people_.persons, p, 0);
    ASSERT_TRUE(spot.has_value());
    radii.push_back(std::hypot(spot->x, spot->z));
    // atan2(x, z) faces the centre from the spot. The seeds are far below 2^17, so the shifted
    // part is 0 and each person is turned by −0.55 from there.
    EXPECT_NEAR(spot->heading,
                std::atan2(spot->x, spot->z) + (static_cast<double>(((500u + i) >> 17) % 1000) / 1000.0 - 0.5) * 1.1,
                1e-9);
  }
  // Inner rings first, every taker 1.5 m or more from the others.
  EXPECT_NEAR(radii.front(), 1.6, 1e-9);
  for (std::size_t i = 1; i < radii.size(); ++i) EXPECT_GE(radii[i], radii[i - 1] - 1e-9);
  for (std::size_t i = 0; i < people_.persons.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const RingSpot& a = *people_.persons[i].ring_spot;
      const RingSpot& b = *people_.persons[j].ring_spot;
      EXPECT_GE(std::hypot(a.x - b.x, a.z - b.z), 1.5);
    }
  }
  // Asked again, the answer is the one kept.
  const RingSpot first = *people_.persons[0].ring_spot;
  // Giving up another person's point must not change the answer for a person that holds one.
  people_.persons[1].ring_spot.reset();
  const std::optional<RingSpot> again = ring_spot(tick_, people_.persons, people_.persons[0], 0);
  EXPECT_EQ(again->x, first.x);
  EXPECT_EQ(again->z, first.z);
}

}  // namespace
}  // namespace ov_sim::systems::people
