#include "ov_sim/view/people_views.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_host/messages/server_encoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
using systems::people::PlanEntry;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A walk along `points` from tick 0 at `speed`.
systems::people::Walk walk_along(std::vector<path::Point> points, double speed,
                                 std::optional<std::vector<double>> heights = std::nullopt) {
  systems::people::Walk walk;
  walk.path.points = std::move(points);
  walk.path.heights = std::move(heights);
  walk.start_tick = 0.0;
  walk.speed = speed;
  return walk;
}

// The flat world with its ground at 7 m, so that a height taken from the ground shows.
class RaisedWorld : public EmptyWorld {
 public:
  double floor_height(double, double, std::optional<double>) const override { return 7.0; }
};

// People of a realm of three persons; person 2 is a fiddler.
struct LocalPeople : ::testing::Test {
  systems::people::People people;
  RaisedWorld ground;
  std::vector<PersonView> out;

  LocalPeople() {
    auto realm = std::make_shared<ov_realm::Realm>();
    realm->persons.resize(3);
    realm->persons[2].fiddler = true;
    people.views_realm = realm;
  }

  Person& add(std::uint32_t realm_index) {
    Person p;
    p.realm_index = realm_index;
    p.x = 1.0 + realm_index;
    p.z = 2.0;
    people.persons.push_back(p);
    return people.persons.back();
  }
  // A one-entry plan whose spot carries `word`, made current.
  static void give_entry(Person& p, std::optional<std::uint32_t> word, std::uint8_t fiddler_stay = 0) {
    PlanEntry e;
    e.place.word = word;
    e.fiddler_stay = fiddler_stay;
    p.plan_entries = std::make_shared<const std::vector<PlanEntry>>(std::vector<PlanEntry>{e});
    p.plan_entry = 0;
  }
};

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
  a.vel_x = 3;
  a.vel_z = -4;
  a.state_time = 0.5;
  a.bleed_left = 0.1;
  a.kind = systems::life::WildKind{4};
  a.state = systems::life::WildState{2};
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
  EXPECT_EQ(replica_wild_view(5, Wild{0, 0, 0, 0, 11, 0}), std::nullopt);
  EXPECT_EQ(replica_wild_view(5, Wild{0, 0, 0, 0, 3, 8}), std::nullopt);
  EXPECT_EQ(replica_wild_view(5, Wild{0, 0, 0, 0, -1, 0}), std::nullopt);
  EXPECT_EQ(replica_wild_view(0, Wild{0, 0, 0, 0, 3, 0}), std::nullopt);
  const auto wild = replica_wild_view(5, Wild{1500, -250, 3, 0x8000, 10, 7, 4500, 250, 0, -1});
  EXPECT_EQ(wild, (WildView{{1.5, -0.25, 0.003}, std::numbers::pi, 1.5, 2.5, 5, 10, 7, 0, 1}));

  using Beast = std::array<std::int64_t, kBeastFields>;
  EXPECT_EQ(replica_beast_view(6, Beast{0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0}), std::nullopt);
  EXPECT_EQ(replica_beast_view(6, Beast{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}), std::nullopt);
  const auto beast = replica_beast_view(6, Beast{1000, 2000, -3000, 4000, -9, 1500, 0x4000, 0x1FFFFFFFE, 0x102, 14, 7});
  EXPECT_EQ(beast, (BeastView{{1, 2}, {-3, 4}, 0xFFFFFFFFFFFFFFF7u, 1.5, std::numbers::pi / 2, -2, 6, 2, 14, 7}));
}

// A hostile host's creature far out: at 2^31 chunks of 64 m the chunk coordinates saturate, and there it has no
// ground to stand on. Just inside the reach it is still shown.
TEST(ReplicaCreatures, RecordsPlacedBeyondTheChunksReachAreSkipped) {
  using Wild = std::array<std::int64_t, kWildFields>;
  using Beast = std::array<std::int64_t, kBeastFields>;
  constexpr std::int64_t kReachMm = std::int64_t{64'000} << 31;  // 2^31 × 64 m in millimetres
  for (const std::int64_t far : {kReachMm, -kReachMm, std::int64_t{1'000'000'000'000'000}, std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_EQ(replica_wild_view(5, Wild{far, 0, 0, 0, 3, 0}), std::nullopt) << far;
    EXPECT_EQ(replica_wild_view(5, Wild{0, 0, far, 0, 3, 0}), std::nullopt) << far;
    for (std::size_t field = 0; field < 4; ++field) {
      Beast record{0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0};
      record[field] = far;
      EXPECT_EQ(replica_beast_view(6, record), std::nullopt) << far << " in field " << field;
    }
  }
  const std::int64_t inside = kReachMm - 1000;
  EXPECT_TRUE(replica_wild_view(5, Wild{inside, std::numeric_limits<std::int64_t>::max(), -inside, 0, 3, 0}));
  EXPECT_TRUE(replica_beast_view(6, Beast{inside, -inside, -inside, inside, 0, 0, 0, 0, 0, 3, 0}));
}

// People records with their route points in metres, as a replica publishes them.
struct ReplicaPeople : ::testing::Test {
  RaisedWorld ground;
  std::vector<path::Point> points;
  std::vector<double> heights;
  std::vector<PersonView> out;

  PersonView one(const PersonRecord& record, std::uint64_t tick = 0) {
    replica_person_views(std::span(&record, 1), points, heights, ground, tick, out);
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? PersonView{} : out[0];
  }
};

TEST_F(ReplicaPeople, AStandingPersonTakesItsRecordsValues) {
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
  EXPECT_EQ(v.has_height, 1);
}

TEST_F(ReplicaPeople, BusyWithAndActFollowTheirWireRules) {
  struct Case {
    std::int64_t wire;
    std::optional<std::uint32_t> busy_with;
  };
  const Case cases[] = {{0, std::nullopt}, {1, 0u}, {std::int64_t{1} << 32, 0xFFFFFFFFu},
                        {(std::int64_t{1} << 32) + 1, std::nullopt}, {-1, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(one({.id = 1, .value_7 = c.wire}).busy_with, c.busy_with) << c.wire;
  EXPECT_EQ(one({.id = 1, .value_8 = 45}).act, 45);
  EXPECT_EQ(one({.id = 1, .value_8 = -1}).act, 0);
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
  heights = {kNaN, kNaN, kNaN, kNaN, 0.0, -kReachM};
  struct Case {
    const char* what;
    PersonRecord record;
    bool viewed;
  };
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
  for (unsigned k = 1; k <= 11; ++k) {
    PersonRecord changed = base;
    net::replica::person_field(changed, k) += 1;
    EXPECT_NE(one(changed).revision, first) << k;
  }
  PersonRecord other_id = base;
  other_id.id = 2;
  EXPECT_EQ(one(other_id).revision, first);
}

TEST(ReplicaWorldPeople, ComeFromTheNewestAppliedSnapshot) {
  Simulation sim = net::replica::build_schedule(OptionsRecord{.seed = 3, .options = {}}, 7);
  ground::insert_ground(sim.world, PlainWorld{});
  const net::replica::Replica* replica = replica::get_replica(sim.world);
  ASSERT_NE(replica, nullptr);
  std::vector<PersonView> out(3);
  fill_replica_people(*replica, *sim.world.resource<ground::Ground>(), 0, out);
  EXPECT_TRUE(out.empty());  // frame 0: nothing applied yet

  Simulation host = new_simulation(OptionsRecord{.seed = 3, .options = {}});
  EXPECT_EQ(replica::get_replica(host.world), nullptr);
  ov_host::snapshot::SnapshotWriter writer(7);
  writer.set_people({{.id = 4, .flags = 0x20, .x = 100, .z = 200, .value_8 = 33, .height = 50}}, {});
  step(host, resources::PlayerInput{});
  const ov_net::codec::Bytes bytes = writer.write(host.world, 0);
  ASSERT_EQ(net::replica::apply_snapshot(sim, writer.tick(), 0, 0, bytes), net::replica::kApplied);
  fill_replica_people(*replica, *sim.world.resource<ground::Ground>(), writer.tick(), out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].realm_index, 4u);
  EXPECT_EQ(out[0].x, 1.0);
  EXPECT_EQ(out[0].y, 0.5);
  EXPECT_EQ(out[0].act, 33);

  // A ring slot that holds another tick is no newest state.
  sim.world.resource_mut<net::replica::Replica>().last_tick += net::replica::kRingSize;
  fill_replica_people(*replica, *sim.world.resource<ground::Ground>(), writer.tick(), out);
  EXPECT_TRUE(out.empty());
}

// A host with people of its own and a replica of its knight's member: the people go from the host's records
// through section 20 into the replica, whose views must be the host's own.
struct HostToReplica : ::testing::Test {
  Simulation host = new_simulation(OptionsRecord{.seed = 3, .options = {}});
  std::uint32_t knight = 0;
  Simulation replica_sim;
  std::unique_ptr<ov_host::snapshot::SnapshotWriter> writer;
  std::uint32_t acked = 0;

  HostToReplica() {
    ground::insert_ground(host.world, PlainWorld{});
    knight = spawn_player(host.world, 0.0, 0.0, 0.0, 0.0);
    replica_sim = net::replica::build_schedule(OptionsRecord{.seed = 3, .options = {}}, knight);
    ground::insert_ground(replica_sim.world, PlainWorld{});
    writer = std::make_unique<ov_host::snapshot::SnapshotWriter>(knight);
    auto realm = std::make_shared<ov_realm::Realm>();
    realm->persons.resize(400);
    realm->persons[5].fiddler = true;
    people().views_realm = realm;
    people().persons.reserve(400);  // the cases hold on to the persons they add
  }

  systems::people::People& people() { return host.world.resource_mut<systems::people::People>(); }
  Person& add(std::uint32_t realm_index, double x, double z) {
    Person p;
    p.realm_index = realm_index;
    p.x = x;
    p.z = z;
    p.heading = 0.3 * realm_index - 1.0;
    people().persons.push_back(p);
    return people().persons.back();
  }
  // Puts a walker where the people system has it once the clock reads `tick`: the people move before the clock,
  // so where its walk had it a tick before.
  static void place(Person& p, std::uint64_t tick) {
    const systems::people::Walk& walk = *p.path;
    const std::span<const double> heights = path::heights_of(walk.path);
    const double walked = (static_cast<double>(tick) - 1.0 - walk.start_tick) / 30.0 * walk.speed;
    const path::PathPosition at = path::point_at(walk.path.points, path::length_from(walk.path.points, heights, walked));
    p.x = at.at.x;
    p.z = at.at.z;
    // A backwards walker faces back along its way.
    const double turn = p.backwards != 0 ? -1.0 : 1.0;
    p.heading = std::atan2(-turn * at.direction.x, -turn * at.direction.z);
    if (!heights.empty() && at.segment + 1 < heights.size() && !std::isnan(heights[at.segment]) &&
        !std::isnan(heights[at.segment + 1])) {
      p.ground_y = heights[at.segment] + (heights[at.segment + 1] - heights[at.segment]) * at.fraction;
    }
  }
  // The host at `tick` writes its snapshot against what the replica acknowledged, and the replica applies it.
  void send(std::uint64_t tick) {
    host.world.resource_mut<SimClock>().ticks = tick;
    const std::uint32_t base = writer->holds(acked) ? acked : 0;
    const ov_net::codec::Bytes bytes = writer->write(host.world, base);
    ASSERT_EQ(net::replica::apply_snapshot(replica_sim, writer->tick(), base, 0, bytes), net::replica::kApplied);
    acked = writer->tick();
  }
  std::vector<PersonView> local(std::uint64_t tick) {
    std::vector<PersonView> out;
    fill_people(host.world.resource<systems::people::People>(), *host.world.resource<ground::Ground>(), tick, out);
    return out;
  }
  std::vector<PersonView> online(std::uint64_t tick) {
    std::vector<PersonView> out;
    fill_replica_people(replica_sim.world.resource<net::replica::Replica>(), *replica_sim.world.resource<ground::Ground>(),
                        tick, out);
    return out;
  }
  // The replica's views against the host's: places to a centimetre, headings to 1/65536 of a turn, the rest
  // as they are (the revision is the record's own).
  static void expect_same(const std::vector<PersonView>& online, const std::vector<PersonView>& local) {
    constexpr double kTurn = 2.0 * std::numbers::pi / 65536.0;
    ASSERT_EQ(online.size(), local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
      const PersonView& a = online[i];
      const PersonView& b = local[i];
      SCOPED_TRACE(b.realm_index);
      EXPECT_EQ(a.realm_index, b.realm_index);
      EXPECT_NEAR(a.x, b.x, 0.01);
      EXPECT_NEAR(a.y, b.y, 0.01);
      EXPECT_NEAR(a.z, b.z, 0.01);
      EXPECT_NEAR(std::remainder(a.heading - b.heading, 2.0 * std::numbers::pi), 0.0, kTurn);
      EXPECT_NEAR(a.walk, b.walk, 0.001);
      EXPECT_EQ(a.busy_with, b.busy_with);
      EXPECT_EQ(a.look_at, b.look_at);
      EXPECT_EQ(a.talk_with, b.talk_with);
      EXPECT_EQ(a.alt_act, b.alt_act);
      EXPECT_EQ(a.has_height, b.has_height);
      EXPECT_EQ(a.settled, b.settled);
      EXPECT_EQ(a.act, b.act);
      ASSERT_EQ(a.step.has_value(), b.step.has_value());
      if (a.step) {
        EXPECT_NEAR(a.step->low, b.step->low, 0.01);
        EXPECT_NEAR(a.step->rise, b.step->rise, 0.01);
        EXPECT_EQ(a.step->down, b.step->down);
      }
    }
  }
};

TEST_F(HostToReplica, EachKindOfPersonComesOutAsTheHostShowsIt) {
  constexpr std::uint64_t kTick = 120;
  // A walker on a route with heights: a floor, a stair, a landing; halfway up the stair at the tick.
  Person& climber = add(0, 0.0, 0.0);
  climber.path = walk_along({{3.004, 1.0}, {4.0, 1.0}, {5.0, 1.0}, {6.0, 2.5}}, 1.0, std::vector<double>{0, 0, 1.5, 1.5});
  climber.path->start_tick = 75.0;
  place(climber, kTick);
  // A backwards walker, mid-way along an outdoor route that bends.
  Person& back = add(1, 0.0, 0.0);
  back.path = walk_along({{-10.0, 4.0}, {-2.0, 4.0}, {-2.0, 20.0}}, 1.35);
  back.path->start_tick = 10.5;
  back.backwards = 1;
  place(back, kTick);
  // A person standing on an upper floor.
  add(2, 7.25, -3.5).ground_y = 3.2;
  // A person at act 14 carrying what its spot holds.
  Person& carrier = add(3, 1.0, 1.0);
  carrier.act = 14;
  LocalPeople::give_entry(carrier, 77);
  // A person whose talk ended before the tick, looking at another.
  Person& talker = add(4, -4.0, 2.0);
  talker.talk_with = 2;
  talker.talk_until = kTick - 5;
  talker.look_at = 3;
  // A fiddler playing: the act's other animation.
  add(5, 9.0, 9.0).act = 7;
  // A person whose talk still lasts.
  Person& listener = add(6, -6.0, -6.0);
  listener.talk_with = 4;
  listener.talk_until = kTick + 30;
  send(kTick);
  const std::vector<PersonView> host_views = local(kTick);
  ASSERT_EQ(host_views.size(), 7u);
  ASSERT_TRUE(host_views[0].step.has_value());  // the climber is on the stair
  EXPECT_EQ(host_views[1].walk, -1.35);
  expect_same(online(kTick), host_views);
  // Between snapshots the walkers walk on, the replica's as the host's.
  for (Person& p : people().persons) {
    if (p.path) place(p, kTick + 20);
  }
  expect_same(online(kTick + 20), local(kTick + 20));
}

TEST_F(HostToReplica, PersonsGoneHeldOrOutOfReachAreRemovedAndChangesFollowTheBase) {
  add(0, 1.0, 1.0);
  add(1, 2.0, 2.0);
  add(2, 3.0, 3.0);
  add(3, 100.0, 100.0);  // within reach, 141 m off
  add(4, 120.0, 120.0);  // beyond it, 170 m off
  send(30);
  std::vector<PersonView> within = local(30);
  within.pop_back();
  expect_same(online(30), within);
  people().persons[0].gone = 1;
  people().persons[1].held = 2;
  people().persons[2].act = 9;
  people().persons[3].x = 130.0;  // walked out of reach
  send(31);
  const std::vector<PersonView> now = online(31);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].realm_index, 2u);
  EXPECT_EQ(now[0].act, 9);
  // Back in reach and no longer held.
  people().persons[1].held = 0;
  people().persons[3].x = 100.0;
  send(32);
  within = local(32);
  within.pop_back();
  expect_same(online(32), within);
}

TEST_F(HostToReplica, ABaseTheWriterNoLongerHoldsIsSentWhole) {
  Person& walker = add(0, 0.0, 0.0);
  walker.path = walk_along({{0.0, 0.0}, {30.0, 0.0}}, 1.35);
  add(1, 5.0, 5.0).ground_y = 2.0;
  send(10);
  const std::uint32_t old = acked;
  for (std::uint64_t tick = 11; tick < 90; ++tick) {
    const std::uint32_t base = writer->holds(old) ? old : 0;
    host.world.resource_mut<SimClock>().ticks = tick;
    (void)writer->write(host.world, base);
  }
  ASSERT_FALSE(writer->holds(old));
  people().persons[1].act = 4;
  place(walker, 90);
  // The replica still holds only its first snapshot, which the writer forgot: it writes everything anew.
  host.world.resource_mut<SimClock>().ticks = 90;
  const ov_net::codec::Bytes bytes = writer->write(host.world, old);
  ASSERT_EQ(net::replica::apply_snapshot(replica_sim, writer->tick(), 0, 0, bytes), net::replica::kApplied);
  expect_same(online(90), local(90));
}

TEST_F(HostToReplica, AJoinInACrowdOfWalkersFitsItsPartsAndTheRestFollowNearestFirst) {
  // 400 walkers round the knight, each on a winding route of 30 points: far more than one snapshot may carry.
  for (std::uint32_t i = 0; i < 400; ++i) {
    const double angle = 0.37 * i;
    const double r = 5.0 + 0.3 * i;
    Person& p = add(i, r * std::cos(angle), r * std::sin(angle));
    std::vector<path::Point> route;
    for (int k = 0; k < 30; ++k) route.push_back({p.x + 1.37 * k, p.z + ((k % 2) != 0 ? 1.13 : -0.71)});
    p.path = walk_along(std::move(route), 1.35);
    place(p, 0);
  }
  constexpr std::size_t kPartBytes = 1000;
  constexpr std::size_t kMaxParts = 32;
  std::size_t seen = 0;
  for (std::uint64_t tick = 1; tick <= 12; ++tick) {
    host.world.resource_mut<SimClock>().ticks = tick;
    const std::uint32_t base = writer->holds(acked) ? acked : 0;
    const ov_net::codec::Bytes bytes = writer->write(host.world, base);
    EXPECT_LE(ov_host::messages::split_into_parts(bytes, writer->tick(), base, 0, kPartBytes).size(), kMaxParts) << tick;
    ASSERT_EQ(net::replica::apply_snapshot(replica_sim, writer->tick(), base, 0, bytes), net::replica::kApplied);
    acked = writer->tick();
    const std::vector<PersonView> now = online(tick);
    if (tick == 1) {
      // The first takes the nearest it has room for: as many routes of 30 points as its points allow.
      const std::size_t room = std::min(kNewPeoplePerSnapshot, kNewRoutePointsPerSnapshot / 30);
      ASSERT_EQ(now.size(), room);
      EXPECT_EQ(now.back().realm_index, room - 1);
    }
    EXPECT_GE(now.size(), seen);
    seen = now.size();
  }
  for (Person& p : people().persons) place(p, 12);
  expect_same(online(12), local(12));
}

}  // namespace people_view_cases
}  // namespace ov_sim::view
