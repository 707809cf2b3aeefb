/*
 * Checks both ways of filling the presenters' lists, from a local game's records and from a
 * replica's quantised ones. The local cases put records into `People`, `Wildlife` or `Beasts`,
 * call the filler and read the list it leaves. The replica cases hand hand-written records
 * straight to the conversion functions, and the last one applies a recorded snapshot to a replica
 * world and reads its newest state back. In both people fixtures the ground lies at 7 m, so a
 * height of 7 in a view came from the ground and not from the record or route. Times are worked at
 * 30 ticks a second.
 */
#include "ov_sim/view/people_views.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"
#include "ov_sim/testing/town_persons.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace ov_sim::view {
namespace people_view_cases {

namespace path = systems::people::path;
using net::replica::PersonRecord;
using systems::people::Person;
using ov_sim::testing::give_entry;
using ov_sim::testing::walk_along;

// Stands for a route height that was not sent. NaN is unequal even to itself, so the cases check
// what it leads to (no step, the ground's 7 m) and do not compare with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The flat world with its ground at 7 m, so that a height taken from the ground shows.
class RaisedWorld : public EmptyWorld {
 public:
  // Ignores the place and the optional argument, so the fallback height is the same wherever a
  // person stands or walks.
  double floor_height(double, double, std::optional<double>) const override { return 7.0; }
};

// People of a realm of three persons; person 2 is a fiddler.
struct LocalPeople : ::testing::Test {
  systems::people::People people;
  RaisedWorld ground;
  std::vector<PersonView> out;

  // Three persons make 0 to 2 the valid realm indices; the death case below relies on 3 being the
  // first one past the end.
  LocalPeople() {
    auto realm = std::make_shared<ov_realm::Realm>();
    realm->persons.resize(3);
    realm->persons[2].fiddler = true;
    people.views_realm = realm;
  }

  // The reference points into `people.persons`, so a later `add` may move the storage and leave it
  // dangling: finish setting up one person before adding the next. The index shows in the place:
  // index 0 stands at x = 1, index 2 at x = 3.
  Person& add(std::uint32_t realm_index) {
    Person p;
    p.realm_index = realm_index;
    p.x = 1.0 + realm_index;
    p.z = 2.0;
    people.persons.push_back(p);
    return people.persons.back();
  }
};

// Each of the first three persons has one different reason to be skipped, so each reason must
// suffice by itself. The last one carries none and is the single view expected.
TEST_F(LocalPeople, PersonsAtTheirSpotGoneOrHeldAreLeftOut) {
  add(0).at_spot = 1;
  add(1).held = 3;
  add(2).gone = 1;
  add(0).realm_index = 0;  // a second, plain person
  fill_people(people, ground, 10, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].x, 1.0);
  EXPECT_EQ(out[0].y, 7.0);  // no height of its own: the ground's
  EXPECT_EQ(out[0].has_height, 0);
}

// All three persons are listed; what differs is the path and `off_spot`. The walker needs over 8 s
// for 10 m at 1.2 m/s, so at tick 10, a third of a second in, it is still under way. Having no
// path is not enough to be settled: the third has none either.
TEST_F(LocalPeople, APersonIsSettledOnceItStandsAtTheSpotOfWhatItIsDoing) {
  add(0);                                            // arrived at its spot
  add(1).path = walk_along({{0, 0}, {10, 0}}, 1.2);  // on its way there
  add(2).off_spot = 1;                               // put beside it: a crowd's free place
  fill_people(people, ground, 10, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].settled, 1);
  EXPECT_EQ(out[1].settled, 0);
  EXPECT_EQ(out[2].settled, 0);
}

TEST_F(LocalPeople, NothingIsListedBeforeThePeopleHaveARealm) {
  add(0);
  people.views_realm = nullptr;
  // Leftover views from an earlier fill: the list must be emptied even when the filler has no
  // realm to work with.
  out.resize(4);
  fill_people(people, ground, 10, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(LocalPeople, BusyWithShowsOnlyWhileCarryingOrServing) {
  struct Case {
    std::uint8_t act;
    std::optional<std::uint32_t> word;
    std::optional<std::uint32_t> busy_with;
  };
  // Act 15 lies between the two acts that show a word, so the rule is two single codes and not a
  // range. Word 0 is a real value and must stay distinct from having no word.
  const Case cases[] = {{14, 5, 5}, {16, 0, 0}, {15, 5, std::nullopt}, {14, std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    people.persons.clear();
    Person& p = add(0);
    p.act = c.act;
    give_entry(p, c.word);
    fill_people(people, ground, 10, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].busy_with, c.busy_with) << int(c.act);
  }
  // An entry index past the plan is no current entry.
  people.persons.clear();
  // Act and word are those of the first case above, which reported 5. Just the entry index
  // differs, so the missing value comes from the index check, which must come before the plan is
  // read.
  Person& p = add(0);
  p.act = 14;
  give_entry(p, 5);
  p.plan_entry = 1;
  fill_people(people, ground, 10, out);
  EXPECT_EQ(out[0].busy_with, std::nullopt);
}

TEST_F(LocalPeople, OnlyAFiddlerShowsTheOtherAct) {
  struct Case {
    std::uint32_t realm_index;
    std::uint8_t act;
    bool entry;
    std::uint8_t fiddler_stay;
    std::uint8_t alt_act;
  };
  // Being the realm's fiddler (index 2) is required but not enough: it must also be at act 7 or
  // have a current entry with `fiddler_stay` set. Person 1 meets both of those and still shows the
  // plain act. The cases without an entry also cover a person whose plan is never filled in.
  const Case cases[] = {{1, 7, true, 1, 0}, {2, 7, false, 0, 1}, {2, 3, false, 0, 0}, {2, 3, true, 1, 1},
                        {2, 3, true, 0, 0}};
  for (const Case& c : cases) {
    people.persons.clear();
    Person& p = add(c.realm_index);
    p.act = c.act;
    if (c.entry) give_entry(p, std::nullopt, c.fiddler_stay);
    fill_people(people, ground, 10, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].alt_act, c.alt_act) << c.realm_index << " act " << int(c.act);
  }
}

TEST_F(LocalPeople, WalkTalkAndHeightComeFromTheRecord) {
  Person& p = add(0);
  p.ground_y = 3.5;
  p.path = walk_along({{0, 0}, {10, 0}}, 1.2);
  p.backwards = 1;
  p.talk_with = 9;
  // The end tick is exclusive: the talk shows at tick 10 and is over at tick 11, although
  // `talk_with` still holds 9 in the record.
  p.talk_until = 11;
  p.look_at = 4;
  p.revision = 17;
  fill_people(people, ground, 10, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].walk, -1.2);
  EXPECT_EQ(out[0].y, 3.5);
  EXPECT_EQ(out[0].has_height, 1);
  EXPECT_EQ(out[0].talk_with, 9u);
  EXPECT_EQ(out[0].look_at, 4u);
  EXPECT_EQ(out[0].revision, 17u);
  EXPECT_EQ(out[0].step, std::nullopt);  // no heights on the path
  fill_people(people, ground, 11, out);
  EXPECT_EQ(out[0].talk_with, 0u);  // the talk has ended
}

// The reported values belong to the segment, not to the walker's exact place on it: low end 0,
// rise 1.5. The steepness of 1.5 lies just above `kSteepStep`, 1.4.
TEST_F(LocalPeople, AWalkerOnStairsReportsTheStepUnderIt) {
  Person& p = add(0);
  // 1 m of floor, then a stair of 1 m run rising 1.5 m: at tick 15 the walker is on the floor, at 45 on the stair.
  p.path = walk_along({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1.0, std::vector<double>{0, 0, 1.5, 1.5});
  fill_people(people, ground, 15, out);
  EXPECT_EQ(out[0].step, std::nullopt);
  fill_people(people, ground, 45, out);
  ASSERT_TRUE(out[0].step.has_value());
  EXPECT_EQ(out[0].step->rise, 1.5);
  EXPECT_EQ(out[0].step->low, 0.0);
  EXPECT_EQ(out[0].step->down, 0);
}

TEST_F(LocalPeople, ARealmIndexPastTheRealmStopsTheProgram) {
  add(3);
  // The statement runs in a child process and its error output is matched against the text, so the
  // message naming the index is part of what is checked.
  EXPECT_DEATH(fill_people(people, ground, 10, out), "realm index 3");
}

TEST(StepRise, TellsSteepStepsFromGentleOnes) {
  struct Case {
    const char* what;
    std::vector<path::Point> points;
    std::vector<double> heights;
    double distance;
    std::optional<StepRise> step;
  };
  // The expected steps read low, rise, steepness, down. A ratio of exactly 1.4 is still gentle, as
  // the comparison is strict. Going downhill swaps which end is low and sets the last field, while
  // the rise stays positive. For the 0.01 m run the steepness is 0.5 / 0.05 = 10, not 50.
  const Case cases[] = {
      {"1.5 m over 1 m", {{0, 0}, {1, 0}}, {2.0, 3.5}, 0.5, StepRise{2.0, 1.5, 1.5, 0}},
      {"1.4 m over 1 m is gentle", {{0, 0}, {1, 0}}, {2.0, 3.4}, 0.5, std::nullopt},
      {"downhill", {{0, 0}, {0, 1}}, {3.5, 2.0}, 0.5, StepRise{2.0, 1.5, 1.5, 1}},
      {"a run of 0.01 m divides by 0.05", {{0, 0}, {0.01, 0}}, {0.0, 0.5}, 0.005, StepRise{0.0, 0.5, 10.0, 0}},
      {"second segment", {{0, 0}, {1, 0}, {2, 0}}, {0.0, 0.0, 2.0}, 1.5, StepRise{0.0, 2.0, 2.0, 0}},
      {"past the end", {{0, 0}, {1, 0}}, {2.0, 3.5}, 1.5, std::nullopt},
      {"a missing height", {{0, 0}, {1, 0}}, {2.0, kNaN}, 0.5, std::nullopt},
      {"heights short of the segment's end", {{0, 0}, {1, 0}}, {2.0}, 0.5, std::nullopt},
      {"no heights", {{0, 0}, {1, 0}}, {}, 0.5, std::nullopt},
      {"one point", {{0, 0}}, {2.0}, 0.0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(step_rise(c.points, c.heights, c.distance), c.step) << c.what;
}

TEST(LocalCreatures, WildlifeAndBeastsAreCopiedInKeyOrder) {
  Wildlife wildlife;
  systems::life::WildAnimal a;
  a.x = 1;
  a.y = 2;
  a.z = 3;
  // Velocities of 3 and −4 give a speed of √(9 + 16) = 5, the value expected below.
  a.vel_x = 3;
  a.vel_z = -4;
  a.state_time = 0.5;
  a.bleed_left = 0.1;
  a.kind = systems::life::WildKind{4};
  a.state = systems::life::WildState{2};
  // Key 9 goes in before key 3, yet the views must come out ascending by id.
  wildlife.animals[9] = a;
  wildlife.animals[3] = systems::life::WildAnimal{};
  std::vector<WildView> wild;
  fill_wildlife(wildlife, wild);
  ASSERT_EQ(wild.size(), 2u);
  EXPECT_EQ(wild[0].id, 3u);
  EXPECT_EQ(wild[1], (WildView{{1, 2, 3}, 0.0, 0.5, 5.0, 9, 4, 2, 1, 0}));

  Beasts beasts;
  systems::life::Beast b;
  b.from_x = 1;
  b.from_z = 2;
  b.target_x = 3;
  b.target_z = 4;
  // A negative tick keeps its bits: −5 becomes 2^64 − 5, which is 0xFFFFFFFFFFFFFFFB. The seed
  // below goes the other way, 0xFFFFFFFE read as a signed 32-bit −2.
  b.phase_start = -5;
  b.speed = 1.5;
  b.heading = 0.25;
  b.seed = 0xFFFFFFFEu;
  b.looks = 6;
  b.kind = 14;
  b.state = systems::life::BeastState{7};
  beasts.beasts[12] = b;
  std::vector<BeastView> herd;
  fill_beasts(beasts, herd);
  ASSERT_EQ(herd.size(), 1u);
  EXPECT_EQ(herd[0], (BeastView{{1, 2}, {3, 4}, 0xFFFFFFFFFFFFFFFBu, 1.5, 0.25, -2, 12, 6, 14, 7}));
}

TEST(ReplicaCreatures, RecordsWithCodesOutOfRangeAreSkipped) {
  using Wild = std::array<std::int64_t, kWildFields>;
  // Fields left out of the braces are zero. Species 11 and state 8 are the first codes past the
  // end; a negative code and id 0 are refused as well.
  EXPECT_EQ(replica_wild_view(5, Wild{0, 0, 0, 0, 11, 0}), std::nullopt);
  EXPECT_EQ(replica_wild_view(5, Wild{0, 0, 0, 0, 3, 8}), std::nullopt);
  EXPECT_EQ(replica_wild_view(5, Wild{0, 0, 0, 0, -1, 0}), std::nullopt);
  EXPECT_EQ(replica_wild_view(0, Wild{0, 0, 0, 0, 3, 0}), std::nullopt);
  // Species 10 and state 7 are the highest accepted. 1500 mm gives 1.5 m, 0x8000 of 65536 is half
  // a turn and comes out as π, 4500 / 3000 is 1.5 s and 250 / 100 is 2.5 m/s. The last flag is −1:
  // a value other than zero sets it, and the view holds 1.
  const auto wild = replica_wild_view(5, Wild{1500, -250, 3, 0x8000, 10, 7, 4500, 250, 0, -1});
  EXPECT_EQ(wild, (WildView{{1.5, -0.25, 0.003}, std::numbers::pi, 1.5, 2.5, 5, 10, 7, 0, 1}));

  using Beast = std::array<std::int64_t, kBeastFields>;
  EXPECT_EQ(replica_beast_view(6, Beast{0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0}), std::nullopt);
  EXPECT_EQ(replica_beast_view(6, Beast{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}), std::nullopt);
  // Wider values are cut to their low bits and not refused: the seed 0x1FFFFFFFE keeps 0xFFFFFFFE,
  // which is −2 as signed, and the looks 0x102 keep 2. The start tick −9 keeps its 64 bits.
  const auto beast = replica_beast_view(6, Beast{1000, 2000, -3000, 4000, -9, 1500, 0x4000, 0x1FFFFFFFE, 0x102, 14, 7});
  EXPECT_EQ(beast, (BeastView{{1, 2}, {-3, 4}, 0xFFFFFFFFFFFFFFF7u, 1.5, std::numbers::pi / 2, -2, 6, 2, 14, 7}));
}

// A hostile host's creature far out: at 2^31 chunks of 64 m the chunk coordinates saturate, and there it has no
// ground to stand on. Just inside the reach it is still shown.
TEST(ReplicaCreatures, RecordsPlacedBeyondTheChunksReachAreSkipped) {
  using Wild = std::array<std::int64_t, kWildFields>;
  using Beast = std::array<std::int64_t, kBeastFields>;
  // The constant is made 64 bits wide before the shift; 64,000 shifted by 31 does not fit 32 bits.
  constexpr std::int64_t kReachMm = std::int64_t{64'000} << 31;  // 2^31 × 64 m in millimetres
  // The bound itself is already out, on both sides. The smallest 64-bit value has no positive
  // counterpart, so a check that negated it as an integer would overflow.
  for (const std::int64_t far : {kReachMm, -kReachMm, std::int64_t{1'000'000'000'000'000}, std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_EQ(replica_wild_view(5, Wild{far, 0, 0, 0, 3, 0}), std::nullopt) << far;
    EXPECT_EQ(replica_wild_view(5, Wild{0, 0, far, 0, 3, 0}), std::nullopt) << far;
    // The first four fields are the start and the target of the move; one of them out of reach is
    // enough to refuse the beast.
    for (std::size_t field = 0; field < 4; ++field) {
      Beast record{0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0};
      record[field] = far;
      EXPECT_EQ(replica_beast_view(6, record), std::nullopt) << far << " in field " << field;
    }
  }
  const std::int64_t inside = kReachMm - 1000;
  // One metre inside the reach is accepted. The height is the greatest 64-bit value here, so for a
  // wild animal the bound covers x and z but not y.
  EXPECT_TRUE(replica_wild_view(5, Wild{inside, std::numeric_limits<std::int64_t>::max(), -inside, 0, 3, 0}));
  EXPECT_TRUE(replica_beast_view(6, Beast{inside, -inside, -inside, inside, 0, 0, 0, 0, 0, 3, 0}));
}

// People records with their route points in metres, as a replica publishes them.
struct ReplicaPeople : ::testing::Test {
  RaisedWorld ground;
  std::vector<path::Point> points;
  std::vector<double> heights;
  std::vector<PersonView> out;

  // Views a single record against the fixture's current `points` and `heights`, so fill those
  // first if the record has a run. A refused record fails the check and yields a default view
  // instead of reading an empty list.
  PersonView one(const PersonRecord& record, std::uint64_t tick = 0) {
    replica_person_views(std::span(&record, 1), points, heights, ground, tick, out);
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? PersonView{} : out[0];
  }
};

TEST_F(ReplicaPeople, AStandingPersonTakesItsRecordsValues) {
  // Flags 0x0C join `kPersonOwnHeight` and `kPersonAltAct`. Places are in centimetres, so 150 is
  // 1.5 m. The heading 0xC000 is three quarters of a turn, which wraps to −π/2 to stay within (−π,
  // π].
  const PersonRecord r{.id = 40, .flags = 0x0C, .x = 150, .z = -250, .heading = 0xC000, .value_7 = 1, .value_8 = 46,
                       .value_10 = 9, .value_11 = std::int64_t{1} << 32};
  const PersonView v = one(r);
  EXPECT_EQ(v.x, 1.5);
  EXPECT_EQ(v.z, -2.5);
  EXPECT_EQ(v.y, 7.0);  // no height of its own: the ground's
  EXPECT_DOUBLE_EQ(v.heading, -std::numbers::pi / 2);
  EXPECT_EQ(v.walk, 0.0);
  EXPECT_EQ(v.busy_with, 0u);   // wire 1 is id 0
  EXPECT_EQ(v.act, 0);          // 46 is past the act codes
  EXPECT_EQ(v.realm_index, 40u);
  EXPECT_EQ(v.look_at, 9u);
  EXPECT_EQ(v.talk_with, 0u);   // does not fit 32 bits
  EXPECT_EQ(v.alt_act, 1);
  // Follows the 0x04 flag alone: this record brings no height, so `y` is still the ground's.
  EXPECT_EQ(v.has_height, 1);
}

TEST_F(ReplicaPeople, BusyWithAndActFollowTheirWireRules) {
  struct Case {
    std::int64_t wire;
    std::optional<std::uint32_t> busy_with;
  };
  // The wire holds the word plus one, leaving 0 for none. So 2^32 stands for the greatest word,
  // 0xFFFFFFFF, while one more, or a negative value, no longer fits and reads as none.
  const Case cases[] = {{0, std::nullopt}, {1, 0u}, {std::int64_t{1} << 32, 0xFFFFFFFFu},
                        {(std::int64_t{1} << 32) + 1, std::nullopt}, {-1, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(one({.id = 1, .value_7 = c.wire}).busy_with, c.busy_with) << c.wire;
  EXPECT_EQ(one({.id = 1, .value_8 = 45}).act, 45);
  EXPECT_EQ(one({.id = 1, .value_8 = -1}).act, 0);
  // Flag 0x20 makes the record's own height count, in centimetres; without it the ground's 7 m
  // would show.
  EXPECT_EQ(one({.id = 1, .flags = 0x20, .height = -125}).y, -1.25);
}

TEST_F(ReplicaPeople, AWalkerIsPlacedAlongItsRouteAtTheTick) {
  points = {{0, 0}, {0, -10}};
  heights = {kNaN, kNaN};
  // 1.5 m/s from tick 30: at tick 60 it has walked 1.5 m toward −z, which faces heading 0.
  const PersonRecord r{.id = 2, .flags = 0x01, .route_start = 30'000, .speed = 1500, .point_count = 2};
  PersonView v = one(r, 60);
  EXPECT_EQ(v.x, 0.0);
  EXPECT_EQ(v.z, -1.5);
  EXPECT_EQ(v.heading, 0.0);
  EXPECT_EQ(v.walk, 1.5);
  EXPECT_EQ(v.y, 7.0);
  // Walking backwards it faces the way it came.
  PersonRecord back = r;
  back.flags |= 0x02;
  v = one(back, 60);
  EXPECT_DOUBLE_EQ(v.heading, std::numbers::pi);
  EXPECT_EQ(v.walk, -1.5);
  // Past the end it stands at the last point.
  v = one(r, 600);
  EXPECT_EQ(v.z, -10.0);
  EXPECT_EQ(v.walk, 0.0);
}

TEST_F(ReplicaPeople, RouteHeightsGiveTheHeightAndTheStep) {
  points = {{0, 0}, {1, 0}, {2, 0}};
  heights = {0.0, 2.0, kNaN};
  const PersonRecord r{.id = 2, .flags = 0x11, .speed = 1000, .point_count = 3};
  // The rising segment costs more than its length to walk: some way up it at tick 15.
  PersonView v = one(r, 15);
  ASSERT_TRUE(v.step.has_value());
  EXPECT_EQ(v.step->rise, 2.0);
  EXPECT_GT(v.y, 0.0);
  EXPECT_LT(v.y, 2.0);
  EXPECT_EQ(v.has_height, 1);
  // On the last segment its end height is missing: the ground's height, and no height of its own.
  v = one(r, 3000);
  EXPECT_EQ(v.has_height, 0);
  EXPECT_EQ(v.y, 7.0);
}

TEST_F(ReplicaPeople, RecordsWhoseRunLiesOutsideThePointsAreLeftOut) {
  points = {{0, 0}, {1, 0}};
  heights = {kNaN, kNaN};
  // A run may end exactly at the last point (1 + 1 = 2) but not beyond (1 + 2 = 3). For the third
  // record the sum would wrap to 1 in 32 bits and seem to fit, so the check must not add in that
  // width. None of them walks: the run is checked all the same.
  const PersonRecord records[] = {{.id = 1, .first_point = 1, .point_count = 1},
                                  {.id = 2, .first_point = 1, .point_count = 2},
                                  {.id = 3, .first_point = 0xFFFFFFFF, .point_count = 2}};
  replica_person_views(records, points, heights, ground, 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].realm_index, 1u);
}

TEST_F(ReplicaPeople, PersonsPlacedBeyondTheChunksReachAreLeftOut) {
  constexpr std::int64_t kReachCm = std::int64_t{6'400} << 31;  // 2^31 × 64 m in centimetres
  constexpr double kReachM = 64.0 * 2147483648.0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Points 0-1 a route within reach, 2-3 one that leaves it, 4-5 one whose height does.
  points = {{0, 0}, {0, -10}, {0, 0}, {kReachM, 0}, {0, 0}, {1, 0}};
  // The heights pair with the points by index, so the last entry belongs to point 5, whose x and z
  // are well within reach.
  heights = {kNaN, kNaN, kNaN, kNaN, 0.0, -kReachM};
  struct Case {
    const char* what;
    PersonRecord record;
    bool viewed;
  };
  // `1 - kReachCm` is one centimetre inside the bound. The greatest-speed case has a start and
  // speed whose product overflows 64-bit integers; it must still give a finite place. The last
  // case stands at the origin and is refused for its run alone.
  const Case cases[] = {
      {"a standing person within reach", {.id = 1, .x = kReachCm - 100, .z = 1 - kReachCm}, true},
      {"at the reach along x", {.id = 2, .x = kReachCm}, false},
      {"at the reach along z", {.id = 3, .z = -kReachCm}, false},
      {"at 2.3e16 m", {.id = 4, .x = 2'300'000'000'000'000'000}, false},
      {"at the wire's extreme", {.id = 5, .x = std::numeric_limits<std::int64_t>::min(), .z = kMax}, false},
      {"with its own height beyond reach", {.id = 6, .flags = 0x20, .height = kReachCm}, false},
      {"with its own height within reach", {.id = 7, .flags = 0x20, .height = 1 - kReachCm}, true},
      {"walking a route within reach", {.id = 8, .flags = 0x01, .speed = 1000, .point_count = 2}, true},
      {"walking at the wire's greatest speed",
       {.id = 9, .flags = 0x01, .route_start = -kMax, .speed = kMax, .point_count = 2}, true},
      {"walking a route that leaves the reach", {.id = 10, .flags = 0x01, .first_point = 2, .point_count = 2}, false},
      {"walking a route whose height leaves the reach",
       {.id = 11, .flags = 0x11, .first_point = 4, .point_count = 2}, false},
      {"standing with a run beyond reach", {.id = 12, .first_point = 2, .point_count = 2}, false},
  };
  for (const Case& c : cases) {
    replica_person_views(std::span(&c.record, 1), points, heights, ground, 600, out);
    ASSERT_EQ(out.size(), c.viewed ? 1u : 0u) << c.what;
    if (!c.viewed) continue;
    EXPECT_TRUE(std::isfinite(out[0].x) && std::isfinite(out[0].y) && std::isfinite(out[0].z)) << c.what;
  }
  // The fastest walker has walked its whole route.
  replica_person_views(std::span(&cases[8].record, 1), points, heights, ground, 600, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].z, -10.0);
  EXPECT_EQ(out[0].walk, 0.0);
}

TEST_F(ReplicaPeople, TheRevisionChangesWithAnyField) {
  const PersonRecord base{.id = 1, .flags = 1, .x = 2, .z = 3};
  const std::uint32_t first = one(base).revision;
  // Fields are reached by number, 1 to 11, and changed by the smallest step, so a field left out
  // of the revision fails with its number. The base record has the walking flag but no points, and
  // must still get a view.
  for (unsigned k = 1; k <= 11; ++k) {
    PersonRecord changed = base;
    net::replica::person_field(changed, k) += 1;
    EXPECT_NE(one(changed).revision, first) << k;
  }
  PersonRecord other_id = base;
  other_id.id = 2;
  // The id does not enter the revision: two persons with the same values share one, so it tells
  // changes of one person apart, not persons.
  EXPECT_EQ(one(other_id).revision, first);
}

TEST(ReplicaWorldPeople, ComeFromTheNewestAppliedSnapshot) {
  Simulation sim = net::replica::build_schedule(OptionsRecord{.seed = 3, .options = {}}, 7);
  ground::insert_ground(sim.world, PlainWorld{});
  const net::replica::Replica* replica = replica::get_replica(sim.world);
  ASSERT_NE(replica, nullptr);
  // Starts with three views so that the empty result shows the list was cleared.
  std::vector<PersonView> out(3);
  fill_replica_people(*replica, *sim.world.resource<ground::Ground>(), 0, out);
  EXPECT_TRUE(out.empty());  // frame 0: nothing applied yet

  // A host's snapshot a tick on, with one standing person handed over in place of its own.
  namespace recorded = ov_sim::testing::recorded;
  // Pins the recorded person, since the checks below are worked from it: x 100 cm gives 1.0 m,
  // height 50 cm with flag 0x20 gives 0.5 m, and act 33 passes unchanged.
  EXPECT_EQ(recorded::kStandingPerson,
            (PersonRecord{.id = 4, .flags = 0x20, .x = 100, .z = 200, .value_8 = 33, .height = 50}));
  const ov_net::codec::Bytes bytes = ov_sim::testing::recorded_snapshot(recorded::kStandingPersonSnapshot);
  const std::uint32_t tick = recorded::kStandingPersonTick;
  ASSERT_EQ(net::replica::apply_snapshot(sim, tick, 0, 0, bytes), net::replica::kApplied);
  fill_replica_people(*replica, *sim.world.resource<ground::Ground>(), tick, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].realm_index, 4u);
  EXPECT_EQ(out[0].x, 1.0);
  EXPECT_EQ(out[0].y, 0.5);
  EXPECT_EQ(out[0].act, 33);

  // A ring slot that holds another tick is no newest state.
  sim.world.resource_mut<net::replica::Replica>().last_tick += net::replica::kRingSize;
  fill_replica_people(*replica, *sim.world.resource<ground::Ground>(), tick, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace people_view_cases
}  // namespace ov_sim::view
