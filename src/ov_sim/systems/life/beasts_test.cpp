#include "ov_sim/systems/life/beasts.hpp"

#include "ov_realm/testing/realm_writer.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/systems/life/beast_motion.hpp"
#include "ov_sim/systems/life/beast_think.hpp"
#include "ov_sim/systems/life/herd_spawn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::systems::life {
namespace {

using ov_realm::Herd;
using ov_realm::HerdMark;

// The test realm: one place at the origin with a pen herd (sheep with stalls and a pen path), a fold herd
// (cattle), a free-ground herd (horses) and hens with a roost.
constexpr std::uint32_t kPenHerd = 0;
constexpr std::uint32_t kFoldHerd = 1;
constexpr std::uint32_t kFreeHerd = 2;
constexpr std::uint32_t kHenHerd = 3;

Path square(double x0, double z0, double x1, double z1) { return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}; }

std::shared_ptr<const ov_realm::Realm> herd_realm() {
  ov_realm::testing::RealmBuilder b;
  b.add_place({.kind = b.text("village"), .centre = {0, 0}, .radius = 100});
  auto& herds = b.realm().herds;
  Herd pen{.kind = 0, .variant = 2, .home_place = 0, .household = -1, .count = 4, .second_count = 2, .extra = 77,
           .flag0 = true};
  pen.area = square(-10, -20, 30, 20);
  pen.anchor = {10, 0};
  pen.gather_point = {10, 0};
  pen.option_7 = ov_realm::HerdMarks{.path = {{20, 0}, {25, 0}, {30, 0}, {35, 0}, {40, 0}},
                                     .point = {41, 0},
                                     .u = -1,
                                     .v = 0,
                                     .marks = {HerdMark{{44, -2}, 0.0, {42, -2}},
                                               HerdMark{{44, 0}, 0.0, {42, 0}},
                                               HerdMark{{44, 2}, 0.0, {42, 2}}}};
  herds.push_back(pen);
  Herd fold{.kind = 1, .home_place = 0, .household = -1, .count = 3, .second_count = 1, .extra = 5};
  fold.area = square(-70, -20, -30, 20);
  fold.anchor = {-40, 0};
  fold.gather_point = {-40, 0};
  fold.option_6 = ov_realm::HerdPathPoints{.path = square(-68, -18, -58, -8), .a = {-63, -8}, .b = {-63, -5}};
  herds.push_back(fold);
  Herd free{.kind = 5, .home_place = 0, .household = -1, .count = 3, .extra = 9, .flag2 = true};
  free.anchor = {0, 40};
  free.gather_point = {0, 40};
  herds.push_back(free);
  Herd hens{.kind = 8, .home_place = 0, .household = -1, .count = 4, .second_count = 2, .extra = 3};
  hens.area = square(-5, -50, 15, -30);
  hens.anchor = {5, -40};
  hens.gather_point = {5, -40};
  hens.option_4 = ov_realm::HerdPointPlace{.point = {0, -45}, .place = 0};
  herds.push_back(hens);
  return b.decode();
}

// A beasts tick on the empty world (an endless flat plain, loaded everywhere) with props loaded around the
// origin.
struct BeastWorld {
  EmptyWorld ground;
  std::shared_ptr<const ov_realm::Realm> realm = herd_realm();
  world_data::Props props;
  residency::LifeIds life_ids;
  ground::OpenDoors doors;
  Beasts beasts = starting_beasts(11);
  BeastsScratch scratch;
  std::vector<residency::Watcher> watchers;
  std::int64_t tick = 0;

  BeastWorld() {
    for (std::int32_t j = -4; j <= 3; ++j) {
      for (std::int32_t i = -4; i <= 3; ++i) {
        props.props[ov_world::ChunkCoord{i, j}] = std::make_shared<const ov_world::chunk_data::ChunkSolids>();
      }
    }
  }
  void watch(double x, double z) { watchers.push_back({.x = x, .z = z, .facing_x = 0, .facing_z = -1, .id = 1}); }
  void run(double hour) {
    const double phase = (hour - 24.0) / 24.0 + 0.73;
    run_beasts(BeastsTick{.ground = ground,
                          .realm = realm.get(),
                          .props = props,
                          .watchers = watchers,
                          .tick = tick++,
                          .phase = phase - std::floor(phase),
                          .secs_per_hour = 60},
               life_ids, doors, beasts, scratch);
  }
  std::size_t beasts_of(std::uint32_t herd) const {
    std::size_t n = 0;
    for (const auto& [id, b] : beasts.beasts) n += b.herd == herd ? 1 : 0;
    return n;
  }
};

TEST(BeastTicks, RoundHalvesUp) {
  struct Case {
    double seconds;
    std::int64_t ticks;
  };
  const Case cases[] = {{0.05, 2}, {1.0 / 30, 1}, {0.0, 0}, {40.0, 1200}, {NAN, 0}, {1e300, INT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(secs_to_ticks(c.seconds), c.ticks) << c.seconds;
  EXPECT_EQ(whole_ticks(46.2), 46);
  EXPECT_EQ(get_up_step_ticks(kCattle), 46);
  EXPECT_EQ(get_up_flee_ticks(kCattle), 40);
  EXPECT_EQ(get_up_flee_ticks(0), 18);
}

TEST(BeastMotion, PositionAndActivity) {
  Beast b;
  b.from_x = 0;
  b.target_x = 3;
  b.speed = 1.5;  // 3 m in 60 ticks
  b.phase_start = 100;
  EXPECT_DOUBLE_EQ(beast_position_at(b, 130).x, 1.5);
  EXPECT_DOUBLE_EQ(beast_position_at(b, 500).x, 3.0);
  Beast still;
  still.speed = 2;  // from equals target: it is at its target
  EXPECT_DOUBLE_EQ(beast_position_at(still, 999).x, 0.0);

  Beast lying;
  lying.state = BeastState::Lying;
  lying.lying_since = 40;
  lying.phase_start = 40;
  set_beast_activity(lying, 90, BeastState::Lying, 0.04, 0, 1.0, 200);  // 0.04 m: a stand
  EXPECT_EQ(lying.phase_start, 40) << "the same stand writes only the think";
  EXPECT_EQ(lying.lying_since, 40);
  EXPECT_EQ(lying.next_think, 200);
  stand(lying, 95, BeastState::Standing, 300);
  EXPECT_FALSE(lying.lying_since);
  stand(lying, 99, BeastState::Lying, 300);
  EXPECT_EQ(lying.lying_since, 99);
}

TEST(BeastMotion, PolygonMarginAndSteps) {
  const Path box = square(0, 0, 10, 10);
  EXPECT_FALSE(inside_with_margin(0.69, 5, box, 0.7));
  EXPECT_TRUE(inside_with_margin(0.7, 5, box, 0.7));
  EXPECT_FALSE(point_in_polygon(1, 1, {}));

  // A world that counts the height samples of a step.
  struct Counting : EmptyWorld {
    mutable int heights = 0;
    double height_at(double, double) const override {
      ++heights;
      return 0.0;
    }
  } world;
  std::vector<NearPerson> others;
  std::vector<ground::Solid> solids;
  std::uint32_t rng = 1;
  const auto realm = herd_realm();
  const BeastStepContext ctx{.others = others, .ground = world, .herds = realm->herds, .watchers = {},
                             .onlookers = {}, .persons = {}, .rng = rng, .scratch = solids, .hour = 12, .tick = 0};
  const HerdView herd{realm->herds[kFreeHerd]};
  struct Case {
    double length;
    int samples;
  };
  for (const Case c : {Case{1.2, 1}, Case{1.3, 2}, Case{3.6, 3}}) {
    world.heights = 0;
    EXPECT_TRUE(beast_can_step(ctx, herd, 5, {0, 0}, {c.length, 0}, nullptr, true));
    EXPECT_EQ(world.heights, c.samples + 1) << c.length;  // the start, then each sample
  }
}

TEST(HerdSlots, MothersStaggerAndStalls) {
  const auto realm = herd_realm();
  Herd sheep = realm->herds[kPenHerd];
  sheep.flag0 = false;
  const HerdView view{sheep};
  std::vector<std::uint32_t> mothers;
  for (std::uint64_t j = 0; j < 6; ++j) mothers.push_back(mother_of(view, j));
  EXPECT_EQ(mothers, (std::vector<std::uint32_t>{0, 0, 1, 2, 3, 3}));

  Herd pigs = sheep;
  pigs.kind = kPig;
  EXPECT_EQ(slot_stagger(HerdView{pigs}, kPig, 5), 0.5);
  EXPECT_EQ(slot_stagger(HerdView{pigs}, kPig, 4), 0.5);

  // 3 stalls, 4 adults and no dog: adult 3 laps once and takes the last stall, 0.38 m to the side.
  const StallSpot s = stall_for_slot(view, 0, 3);
  EXPECT_DOUBLE_EQ(s.inner.x, 44 + 0.38);
  EXPECT_DOUBLE_EQ(s.inner.z, 2);
  EXPECT_DOUBLE_EQ(stall_for_slot(view, 0, 0).inner.z, 2) << "handed out from the last stall";
  EXPECT_DOUBLE_EQ(stall_for_slot(view, 0, 2).inner.z, -2);

  std::uint32_t rng = 5;
  const std::uint32_t before = rng;
  const std::vector<Path> all{square(-100, -100, 100, 100)};
  EXPECT_FALSE(random_point_in_area(rng, square(0, 0, 5, 5), 0, std::nullopt, all));
  std::uint32_t expect = before;
  for (int i = 0; i < 48; ++i) random_unit(expect);
  EXPECT_EQ(rng, expect) << "24 tries of two draws";
}

TEST(SpawnPass, ModesByHour) {
  const auto realm = herd_realm();
  struct Case {
    std::uint32_t herd;
    bool active;
    double hour;
    HerdMode mode;
  };
  const Case cases[] = {
      {kPenHerd, false, 18.5, HerdMode::Pen}, {kPenHerd, true, 18.5, HerdMode::Out},
      {kPenHerd, true, 19.6, HerdMode::Pen},  {kPenHerd, false, 12, HerdMode::Out},
      {kHenHerd, true, 19.0, HerdMode::Away}, {kHenHerd, false, 6.19, HerdMode::Away},
      {kHenHerd, false, 6.2, HerdMode::Out},  {kFreeHerd, false, 18.4, HerdMode::Away},
      {kFreeHerd, false, 6.6, HerdMode::Out}, {kFoldHerd, false, 23, HerdMode::Out},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(herd_mode_at(HerdView{realm->herds[c.herd]}, c.active, c.hour).first, c.mode)
        << c.herd << " at " << c.hour;
  }
}

TEST(SpawnPass, SpawnsNearWatchersAndRetiresWhenTheyLeave) {
  BeastWorld w;
  w.run(12);
  EXPECT_TRUE(w.beasts.beasts.empty()) << "no watcher";
  EXPECT_TRUE(w.beasts.herds.empty());
  w.watch(0, 0);
  w.tick = 15;
  w.run(12);
  EXPECT_EQ(w.beasts_of(kPenHerd), 7u);
  EXPECT_EQ(w.beasts_of(kFoldHerd), 4u);
  EXPECT_EQ(w.beasts_of(kFreeHerd), 3u);
  EXPECT_EQ(w.beasts_of(kHenHerd), 6u);
  EXPECT_EQ(w.beasts.beasts.begin()->first, residency::kFirstLifeId);
  w.watchers.clear();
  w.tick = 30;
  w.run(12);
  EXPECT_TRUE(w.beasts.beasts.empty());
  EXPECT_TRUE(w.beasts.herds.empty()) << "inactive states without gone slots are forgotten";
}

TEST(SpawnPass, StopsAtTheFirstHerdThatDoesNotFitAndSkipsPartlyLoadedBoxes) {
  BeastWorld w;
  w.watch(0, 0);
  // 215 beasts already live: the nearest herd (7 beasts) fits no more than 240 − 7 = 233... fill to 234.
  for (std::uint32_t i = 0; i < 234; ++i) w.beasts.beasts[i + 1] = Beast{.from_x = 500, .from_z = 500};
  w.run(12);
  EXPECT_EQ(w.beasts.beasts.size(), 234u) << "the pass stops at the first herd that does not fit";

  BeastWorld part;
  part.watch(0, 0);
  part.props.props.erase(ov_world::ChunkCoord{-1, -1});  // the boxes of every herd touch it
  part.run(12);
  EXPECT_TRUE(part.beasts.beasts.empty());
  EXPECT_EQ(part.beasts.next_pass, 15) << "tried again half a second later";
}

TEST(SpawnPass, KilledSlotsStayEmptyUntilTheNewDay) {
  BeastWorld w;
  w.watch(0, 0);
  w.beasts.killed_today[kPenHerd] = {2};
  w.run(12);
  const HerdState& pen = w.beasts.herds.at(kPenHerd);
  ASSERT_EQ(pen.ids.size(), 7u);
  EXPECT_EQ(pen.ids[2], 0u);
  EXPECT_EQ(w.beasts_of(kPenHerd), 6u);
  w.beasts.last_hour = 27.99;
  w.tick = 15;
  w.run(4.01);
  EXPECT_EQ(w.beasts.day, 1u);
  EXPECT_TRUE(w.beasts.killed_today.empty());
}

TEST(BeastsSystem, NothingWithoutHerds) {
  BeastWorld w;
  w.realm = std::make_shared<const ov_realm::Realm>();
  w.watch(0, 0);
  w.run(12);
  EXPECT_EQ(w.beasts, starting_beasts(11)) << "not even the hour";
}

TEST(BeastsSystem, CarcassesGoAfterTwelveHundredTicks) {
  BeastWorld w;
  w.watch(0, 0);
  w.run(12);
  const std::uint32_t id = w.beasts.herds.at(kFreeHerd).ids[0];
  Beast& b = w.beasts.beasts.at(id);
  b.state = BeastState::Dead;
  b.phase_start = 1000;
  w.tick = 2200;
  w.run(12);
  EXPECT_TRUE(w.beasts.beasts.contains(id));
  w.tick = 2201;
  w.run(12);
  EXPECT_FALSE(w.beasts.beasts.contains(id));
  EXPECT_EQ(w.beasts.herds.at(kFreeHerd).ids[0], 0u);
}

TEST(BeastsSystem, AFightingOnlookerAlarmsWithinSixTenthsOfTheRange) {
  struct Case {
    double gap;
    bool alarmed;
  };
  for (const Case c : {Case{7.0, true}, Case{7.2, false}}) {
    BeastWorld w;
    w.watch(0, 0);
    w.run(12);
    // Put the sheep herd's first adult at a known spot, the onlooker c.gap away.
    const std::uint32_t id = w.beasts.herds.at(kPenHerd).ids[0];
    Beast& b = w.beasts.beasts.at(id);
    b.from_x = b.target_x = 100;
    b.from_z = b.target_z = 100;
    for (const std::uint32_t other : w.beasts.herds.at(kPenHerd).ids) {
      if (other != id) w.beasts.beasts.at(other).kind = kDog;  // dogs are never alarmed
    }
    w.scratch.onlookers.clear();
    w.watchers.clear();
    w.watch(100 + c.gap, 100);
    // run_beasts takes the onlookers the caller gathered.
    w.scratch.onlookers.push_back(Onlooker{.x = 100 + c.gap, .z = 100, .fighting = true});
    w.beasts.next_pass = 1000;
    w.run(12);
    EXPECT_EQ(w.beasts.herds.at(kPenHerd).alarm.has_value(), c.alarmed) << c.gap;
  }
}

}  // namespace
}  // namespace ov_sim::systems::life
