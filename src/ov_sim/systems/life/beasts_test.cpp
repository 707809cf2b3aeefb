/*
 * Checks the rules of herd animals, mostly with pairs of inputs just inside and just outside a
 * limit. One small realm built by herd_realm feeds two fixtures. BeastWorld runs whole ticks
 * through run_beasts, so spawning, retiring, carcasses and alarms are seen as a caller sees them;
 * HerdBench skips that loop and hands one beast at a time to the think steps. Both keep their own
 * clock and state, which a test sets up before the call and inspects after it. Random choices are
 * checked as ranges, or over several seeds, because the exact draw is not part of the rule.
 */
#include "ov_sim/systems/life/beasts.hpp"

#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/rules/beast_motion.hpp"
#include "ov_sim/systems/life/beast_think.hpp"
#include "ov_sim/systems/life/herd_spawn.hpp"
#include "ov_world/chunk_solids.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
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
// These constants are indices into the realm's herds vector, so they are right only while
// herd_realm pushes the pen, fold, free and hen herds in this order.
constexpr std::uint32_t kFoldHerd = 1;
constexpr std::uint32_t kFreeHerd = 2;
constexpr std::uint32_t kHenHerd = 3;

// Takes the low corner first, then the high one, and returns the four corners in order around the
// edge. The first corner is not repeated at the end.
Path square(double x0, double z0, double x1, double z1) { return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}; }

// Builds a new realm on each call. Many expected numbers in the tests are worked out from the
// coordinates and counts here, so moving a point or changing a count means working those cases out
// again.
std::shared_ptr<const ov_realm::Realm> herd_realm() {
  ov_realm::sample::RealmBuilder b;
  b.add_place({.kind = b.text("village"), .centre = {0, 0}, .radius = 100});
  auto& herds = b.realm().herds;
  // Seven slots come out of this: adults in 0 to 3, the dog that flag0 adds in slot 4, and the two
  // young in slots 5 and 6.
  Herd pen{.kind = 0, .variant = 2, .home_place = 0, .household = -1, .count = 4, .second_count = 2, .extra = 77,
           .flag0 = true};
  pen.area = square(-10, -20, 30, 20);
  pen.anchor = {10, 0};
  pen.gather_point = {10, 0};
  // The path begins on the pasture's edge at x = 30 minus 10 and runs out of it along z = 0
  // towards the stalls. In each mark the first point is the stall's inner place and the last is
  // its entry, 2 m before it.
  pen.option_7 = ov_realm::HerdMarks{.path = {{20, 0}, {25, 0}, {30, 0}, {35, 0}, {40, 0}},
                                     .point = {41, 0},
                                     .u = -1,
                                     .v = 0,
                                     .marks = {HerdMark{{44, -2}, 0.0, {42, -2}},
                                               HerdMark{{44, 0}, 0.0, {42, 0}},
                                               HerdMark{{44, 2}, 0.0, {42, 2}}}};
  herds.push_back(pen);
  // Three adults and one young, four slots in all. There is no pen path here, so the cases that
  // try to drive this herd home expect nothing to happen.
  Herd fold{.kind = 1, .home_place = 0, .household = -1, .count = 3, .second_count = 1, .extra = 5};
  fold.area = square(-70, -20, -30, 20);
  fold.anchor = {-40, 0};
  fold.gather_point = {-40, 0};
  // The fold is a 10 m square inside the pasture. Its gate `a` lies on the z = -8 edge and the
  // approach `b` 3 m outside it, so the way in runs towards lower z.
  fold.option_6 = ov_realm::HerdPathPoints{.path = square(-68, -18, -58, -8), .a = {-63, -8}, .b = {-63, -5}};
  herds.push_back(fold);
  // This herd has no area, only a home point. The tests use it for the rules of a herd without a
  // pasture, a fold or a pen.
  Herd free{.kind = 5, .home_place = 0, .household = -1, .count = 3, .extra = 9, .flag2 = true};
  free.anchor = {0, 40};
  free.gather_point = {0, 40};
  herds.push_back(free);
  // Four adults and two young give six slots. The roost at (0, -45) lies inside the hens' area, 5
  // m from the point where they gather.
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
  // NothingWithoutHerds compares against a fresh starting state made with the same argument, so
  // the two must be changed together.
  Beasts beasts = starting_beasts(11);
  BeastsScratch scratch;
  std::vector<residency::Watcher> watchers;
  std::int64_t tick = 0;

  // Fills the chunks from -4 to 3 on both axes, 64 entries, with empty solids. An entry must exist
  // even when it holds nothing: a herd whose box touches a chunk without one does not spawn.
  BeastWorld() {
    for (std::int32_t j = -4; j <= 3; ++j) {
      for (std::int32_t i = -4; i <= 3; ++i) {
        props.props[ov_world::ChunkCoord{i, j}] = std::make_shared<const ov_world::chunk_data::ChunkSolids>();
      }
    }
  }
  // Adds a watcher rather than moving the last one, and gives each the same id. A test that wants
  // a watcher elsewhere clears the list first.
  void watch(double x, double z) { watchers.push_back({.x = x, .z = z, .facing_x = 0, .facing_z = -1, .id = 1}); }
  void run(double hour) {
    // Turns a clock hour into the day phase, with hour 24 at 0.73. Hour 12 gives 0.23, but hour
    // 4.01 gives about -0.103, and taking off the floor brings that back into range as about
    // 0.897.
    const double phase = (hour - 24.0) / 24.0 + 0.73;
    // The current tick is used and then stepped on, so a test that sets tick to 15 runs at 15 and
    // leaves the clock at 16.
    run_beasts(BeastsTick{.ground = ground,
                          .realm = realm.get(),
                          .props = props,
                          .watchers = watchers,
                          .tick = tick++,
                          .phase = phase - std::floor(phase),
                          .secs_per_hour = 60},
               life_ids, doors, beasts, scratch);
  }
  // Counts beasts in the live map, not slots. A herd's ids list keeps its full length when a slot
  // is empty, so the two numbers can differ, as they do after a kill.
  std::size_t beasts_of(std::uint32_t herd) const {
    std::size_t n = 0;
    for (const auto& [id, b] : beasts.beasts) n += b.herd == herd ? 1 : 0;
    return n;
  }
};

// Fixes the change from seconds to ticks at 30 ticks a second. Nearly every wait checked further
// down goes through secs_to_ticks, so a different rounding there would move those limits too.
TEST(BeastTicks, RoundHalvesUp) {
  struct Case {
    double seconds;
    std::int64_t ticks;
  };
  // 0.05 s is 1.5 ticks and rounds up to 2. NaN gives 0 and 1e300 gives the largest value, and
  // both have to be caught before the conversion, because turning such a double into an integer is
  // undefined in C++.
  const Case cases[] = {{0.05, 2}, {1.0 / 30, 1}, {0.0, 0}, {40.0, 1200}, {NAN, 0}, {1e300, INT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(secs_to_ticks(c.seconds), c.ticks) << c.seconds;
  // The argument is already in ticks: 46.2 becomes 46, where secs_to_ticks would make it 1386.
  EXPECT_EQ(whole_ticks(46.2), 46);
  EXPECT_EQ(get_up_step_ticks(kCattle), 46);
  EXPECT_EQ(get_up_flee_ticks(kCattle), 40);
  EXPECT_EQ(get_up_flee_ticks(0), 18);
}

// A beast stores a leg (start, target, speed, start tick) and its position is worked out on
// demand. The second half checks which of these fields a new activity may overwrite.
TEST(BeastMotion, PositionAndActivity) {
  Beast b;
  b.from_x = 0;
  b.target_x = 3;
  b.speed = 1.5;  // 3 m in 60 ticks
  b.phase_start = 100;
  // Thirty ticks after the start is one second, so 1.5 m of the 3 m are done. At tick 500 the leg
  // is long over and the result stays at the target instead of running past it.
  EXPECT_DOUBLE_EQ(beast_position_at(b, 130).x, 1.5);
  EXPECT_DOUBLE_EQ(beast_position_at(b, 500).x, 3.0);
  // A leg of no length must give the target itself; a share of the way worked out by dividing by
  // the distance would be 0 / 0.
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
  // Leaving the lying state clears lying_since, and lying down again sets it to the new tick. The
  // rule that makes a beast rise after lying long enough depends on this restart.
  stand(lying, 95, BeastState::Standing, 300);
  EXPECT_FALSE(lying.lying_since);
  stand(lying, 99, BeastState::Lying, 300);
  EXPECT_EQ(lying.lying_since, 99);
}

// Covers the geometry below the movement rules: the margin test against a polygon, and how densely
// a step is sampled.
TEST(BeastMotion, PolygonMarginAndSteps) {
  const Path box = square(0, 0, 10, 10);
  // The margin is inclusive: 0.7 m from the edge passes and 0.69 m does not. A polygon without
  // points contains nothing.
  EXPECT_FALSE(inside_with_margin(0.69, 5, box, 0.7));
  EXPECT_TRUE(inside_with_margin(0.7, 5, box, 0.7));
  EXPECT_FALSE(point_in_polygon(1, 1, {}));

  // A world that counts the height samples of a step.
  struct Counting : EmptyWorld {
    // The counter is mutable because height_at is const in the interface it overrides.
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
  // The counts fit one sample for each started 1.2 m: 1.3 / 1.2 is about 1.08 and takes two
  // samples, while 3.6 m is exactly three.
  for (const Case c : {Case{1.2, 1}, Case{1.3, 2}, Case{3.6, 3}}) {
    // The world is shared by the three cases, so the count has to start from zero each time.
    world.heights = 0;
    EXPECT_TRUE(beast_can_step(ctx, herd, 5, {0, 0}, {c.length, 0}, nullptr, true));
    EXPECT_EQ(world.heights, c.samples + 1) << c.length;  // the start, then each sample
  }
}

// Checks how a slot number decides a beast's mother, its place in the marching order and its
// stall. These come from the slot alone, so a beast gets the same ones each time it is asked.
TEST(HerdSlots, MothersStaggerAndStalls) {
  const auto realm = herd_realm();
  Herd sheep = realm->herds[kPenHerd];
  // Without the dog the young start right after the adults, in slot 4 instead of 5. The realm is
  // const, so the change is made on a copy.
  sheep.flag0 = false;
  const HerdView view{sheep};
  std::vector<std::uint32_t> mothers;
  // The argument counts the young from 0 and is not a slot number. In the full sheep herd the
  // lambs in slots 5 and 6 are young 0 and 1, so both belong to adult 0.
  for (std::uint64_t j = 0; j < 6; ++j) mothers.push_back(mother_of(view, j));
  EXPECT_EQ(mothers, (std::vector<std::uint32_t>{0, 0, 1, 2, 3, 3}));

  Herd pigs = sheep;
  pigs.kind = kPig;
  // Slots 4 and 5 are the first two young and both have mother 0, so they share a stagger half a
  // slot behind her. With a start at 17 h and 0.03 h per slot, as used for sheep below, that is
  // 17.015 h.
  EXPECT_EQ(slot_stagger(HerdView{pigs}, kPig, 5), 0.5);
  EXPECT_EQ(slot_stagger(HerdView{pigs}, kPig, 4), 0.5);

  // 3 stalls, 4 adults and no dog: adult 3 laps once and takes the last stall, 0.38 m to the side.
  const StallSpot s = stall_for_slot(view, 0, 3);
  // Adult 3 wraps round to the stall that adult 0 has, at z = 2. The 0.38 m shift keeps the two
  // from being given the same point.
  EXPECT_DOUBLE_EQ(s.inner.x, 44 + 0.38);
  EXPECT_DOUBLE_EQ(s.inner.z, 2);
  EXPECT_DOUBLE_EQ(stall_for_slot(view, 0, 0).inner.z, 2) << "handed out from the last stall";
  EXPECT_DOUBLE_EQ(stall_for_slot(view, 0, 2).inner.z, -2);

  std::uint32_t rng = 5;
  const std::uint32_t before = rng;
  const std::vector<Path> all{square(-100, -100, 100, 100)};
  // The list of areas to keep out of covers the whole square, so no try can succeed and the result
  // is empty.
  EXPECT_FALSE(random_point_in_area(rng, square(0, 0, 5, 5), 0, std::nullopt, all));
  // Repeats the expected draws from the same seed and compares the generator states. A different
  // number of tries or draws would shift each later random choice in a tick, and this catches it
  // even though no point is returned.
  std::uint32_t expect = before;
  for (int i = 0; i < 48; ++i) random_unit(expect);
  EXPECT_EQ(rng, expect) << "24 tries of two draws";
}

// The mode depends on the hour and on whether the herd is already active. A pen herd that is not
// active is put in its pen at 18.5 h, while an active one stays out at that hour and has until
// 19.6 h to walk home.
TEST(SpawnPass, ModesByHour) {
  const auto realm = herd_realm();
  struct Case {
    std::uint32_t herd;
    bool active;
    double hour;
    HerdMode mode;
  };
  // Where two hours sit close together the limit is inclusive: hens are still away at 6.19 h and
  // out at 6.2 h. The fold herd is out even at 23 h, since it spends the night on its pasture.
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

// Follows the herds through three spawn passes: nobody near, a watcher at the origin, and nobody
// again.
TEST(SpawnPass, SpawnsNearWatchersAndRetiresWhenTheyLeave) {
  BeastWorld w;
  w.run(12);
  EXPECT_TRUE(w.beasts.beasts.empty()) << "no watcher";
  EXPECT_TRUE(w.beasts.herds.empty());
  w.watch(0, 0);
  // The pass does not run on each tick. After the one at tick 0 the next is due at tick 15, so the
  // clock is moved there, and to 30 for the last step.
  w.tick = 15;
  w.run(12);
  // The counts are adults plus dog plus young: 4 + 1 + 2 for the sheep, 3 + 1 for the cattle, 3
  // horses, and 4 + 2 for the hens.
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

// Two reasons for a herd not to appear: too many live beasts, and props that are not loaded under
// part of its box.
TEST(SpawnPass, StopsAtTheFirstHerdThatDoesNotFitAndSkipsPartlyLoadedBoxes) {
  BeastWorld w;
  w.watch(0, 0);
  // 215 beasts already live: the nearest herd (7 beasts) fits no more than 240 − 7 = 233... fill to 234.
  for (std::uint32_t i = 0; i < 234; ++i) w.beasts.beasts[i + 1] = Beast{.from_x = 500, .from_z = 500};
  // 234 + 7 is 241, one over the limit of 240. The four cattle would still fit at 238, so an
  // unchanged count shows that the pass ends there and does not go on to smaller herds.
  w.run(12);
  EXPECT_EQ(w.beasts.beasts.size(), 234u) << "the pass stops at the first herd that does not fit";

  BeastWorld part;
  part.watch(0, 0);
  part.props.props.erase(ov_world::ChunkCoord{-1, -1});  // the boxes of every herd touch it
  part.run(12);
  EXPECT_TRUE(part.beasts.beasts.empty());
  // The pass still books its next turn after finding nothing to spawn: 15 ticks at 30 a second.
  EXPECT_EQ(part.beasts.next_pass, 15) << "tried again half a second later";
}

// A killed beast leaves a hole in its herd. The ids list keeps all seven entries with 0 at the
// killed slot, because mothers, stalls and staggers are worked out from slot numbers and would
// shift if the list closed up.
TEST(SpawnPass, KilledSlotsStayEmptyUntilTheNewDay) {
  BeastWorld w;
  w.watch(0, 0);
  w.beasts.killed_today[kPenHerd] = {2};
  w.run(12);
  // This reference points into the herds map and is read only before the next run, which may
  // change that map.
  const HerdState& pen = w.beasts.herds.at(kPenHerd);
  ASSERT_EQ(pen.ids.size(), 7u);
  EXPECT_EQ(pen.ids[2], 0u);
  EXPECT_EQ(w.beasts_of(kPenHerd), 6u);
  // The herd clock runs on past 24, so 27.99 is just before four in the morning. Going from there
  // to 4.01 crosses into the new day, which raises the day count and clears the list of kills.
  w.beasts.last_hour = 27.99;
  w.tick = 15;
  w.run(4.01);
  EXPECT_EQ(w.beasts.day, 1u);
  EXPECT_TRUE(w.beasts.killed_today.empty());
}

// A realm without herds must leave the whole state as it started. Comparing the full struct also
// catches a stray write to the hour or to the time of the next pass.
TEST(BeastsSystem, NothingWithoutHerds) {
  BeastWorld w;
  w.realm = std::make_shared<const ov_realm::Realm>();
  w.watch(0, 0);
  w.run(12);
  EXPECT_EQ(w.beasts, starting_beasts(11)) << "not even the hour";
}

// The carcass is still there when exactly 1200 ticks have passed since phase_start (2200 - 1000)
// and gone at 1201. Its slot then reads 0, as for a killed beast.
TEST(BeastsSystem, CarcassesGoAfterTwelveHundredTicks) {
  BeastWorld w;
  w.watch(0, 0);
  w.run(12);
  const std::uint32_t id = w.beasts.herds.at(kFreeHerd).ids[0];
  // The reference is used only before the runs below, because the second of them erases this beast
  // from the map.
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
    // Start and target are set to the same point, so the beast stands at (100, 100) whatever the
    // tick is.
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
    // Puts off the spawn pass. The watcher has just moved far from the herds, and a pass now could
    // retire the sheep before the alarm is looked at.
    w.beasts.next_pass = 1000;
    w.run(12);
    EXPECT_EQ(w.beasts.herds.at(kPenHerd).alarm.has_value(), c.alarmed) << c.gap;
  }
}

// One herd of the test realm and its state, for calling the think steps straight: the test holds the beast
// that thinks (taken out of the map, as the beasts system does); the herd's other beasts sit in `beasts`,
// every slot's id being slot + 1.
struct HerdBench {
  EmptyWorld ground;
  // A copy that the bench owns, so that a case can remove a fold or change a path without touching
  // another case.
  std::vector<Herd> herds = herd_realm()->herds;
  std::uint32_t index = 0;
  std::vector<NearPerson> others;
  std::vector<ground::Solid> solids;
  std::vector<residency::Watcher> watchers;
  std::uint32_t rng = 7;
  world_data::Props props;
  ground::OpenDoors doors;
  BeastMap beasts;
  HerdState state;
  double hour = 12;
  // Well above zero, so that times in the past, such as having lain for 40 s (1200 ticks), stay
  // positive.
  std::int64_t tick = 30000;
  double secs_per_hour = 60;

  explicit HerdBench(std::uint32_t herd) : index(herd) { reset_state(); }
  // Must be called again after a case changes the herd's counts. The ids list is sized from the
  // herd here, and beast() reads its id from that list by slot.
  void reset_state() {
    state = HerdState::at(herds[index].anchor);
    state.regroup_at = tick + 100000;  // no new gather point unless a case asks for one
    state.ids.clear();
    for (std::uint64_t s = 0; s < view().size(); ++s) state.ids.push_back(static_cast<std::uint32_t>(s + 1));
  }
  HerdView view() const { return HerdView{herds[index]}; }
  // Built afresh for each think, so that an hour or tick set by the test just before is the one
  // used.
  BeastStepContext ctx() {
    return BeastStepContext{.others = others, .ground = ground, .herds = herds, .watchers = watchers,
                            .onlookers = {}, .persons = {}, .rng = rng, .scratch = solids, .hour = hour,
                            .tick = tick, .secs_per_hour = secs_per_hour};
  }
  // Makes a beast that stands at `at`, started 100 ticks ago and is due to think now. It is not
  // placed in the map: the beast under test must stay out of it, and herd mates go in through
  // put().
  Beast beast(std::uint64_t slot, std::uint8_t kind, Point at, BeastState s = BeastState::Standing) const {
    return Beast{.slot = slot, .from_x = at.x, .from_z = at.z, .target_x = at.x, .target_z = at.z,
                 .phase_start = tick - 100, .next_think = tick, .life_id = state.ids[slot], .herd = index,
                 .state = s, .kind = kind};
  }
  // Stores a copy. Changes made afterwards to the beast that was passed in do not reach the map.
  Beast& put(const Beast& b) { return beasts[b.life_id] = b; }
  void think(Beast& b) {
    const BeastStepContext c = ctx();
    think_beast(c, index, state, beasts, b, props, doors);
  }
  // Calls the pen path step directly, without the checks think_beast makes first. The result says
  // whether the step took charge of the beast, so false means the caller has to find it something
  // else to do.
  bool walk_path(Beast& b, bool driven) {
    const BeastStepContext c = ctx();
    return walk_pen_path(c, index, state, beasts, b, beast_position_at(b, tick), driven, props, doors);
  }
  std::int64_t wait(const Beast& b) const { return b.next_think - tick; }
};

Point at_now(const Beast& b, std::int64_t tick) { return beast_position_at(b, tick); }
Point target_of(const Beast& b) { return Point{b.target_x, b.target_z}; }
// Standing still is stored as speed 0 with the target on the spot, so both are checked.
bool stood_still(const Beast& b, Point at) { return b.speed == 0 && distance(target_of(b), at) < 1e-9; }
// A spot drawn within `radius` of `centre` for a beast at `from`: pulled back to 9 m from it when farther.
void expect_spot_near(const Beast& b, Point from, Point centre, double radius) {
  const Point t = target_of(b);
  EXPECT_LE(distance(t, from), 9.0 + 1e-9);
  // Pulling back to 9 m can leave the spot outside the radius, so the limit is widened. From (0,
  // 0) to a centre 10 m off with radius 1.5 it is 10 - 9 + 3 = 4 m: the drawn spot may be 1.5 m
  // too far, and 1.5 m to the side.
  EXPECT_LE(distance(t, centre), std::max(radius, distance(from, centre) - 9.0 + 2 * radius) + 1e-9);
}

// Shows which rule wins when several apply. A rising beast finishes getting up before it heeds an
// alarm, and dogs and penned beasts do not flee at all.
TEST(ThinkBeast, DispatchAlarmAndFlight) {
  // Names the outcome of one think. Untouched means that no field changed, not even the time of
  // the next think, so the herd's mode left that beast alone.
  enum class Expect { Untouched, ShortStand, FleeRise, Flees, Watches15, DoesNotFlee };
  struct Case {
    const char* name;
    std::uint32_t herd;
    std::uint64_t slot;
    std::uint8_t kind;
    BeastState state;
    bool penned;
    std::optional<std::int64_t> alarm_for;  // ticks the alarm still runs
    HerdMode mode;
    Point at;
    Expect expect;
  };
  const Point pasture{-40, 0};
  const Case cases[] = {
      {"rising beats the alarm", kFoldHerd, 0, kCattle, BeastState::Rising, false, 300, HerdMode::Out, pasture,
       Expect::ShortStand},
      {"lying cattle rise for the flee time", kFoldHerd, 0, kCattle, BeastState::Lying, false, 300, HerdMode::Out,
       pasture, Expect::FleeRise},
      {"standing cattle flee", kFoldHerd, 1, kCattle, BeastState::Standing, false, 300, HerdMode::Out, pasture,
       Expect::Flees},
      {"grazing cattle flee", kFoldHerd, 2, kCattle, BeastState::Grazing, false, 1, HerdMode::Out, pasture,
       Expect::Flees},
      {"an alarm until now has ended", kFoldHerd, 1, kCattle, BeastState::Standing, false, 0, HerdMode::Out,
       pasture, Expect::DoesNotFlee},
      {"the dog never flees", kPenHerd, 4, kDog, BeastState::Standing, false, 300, HerdMode::Out, {10, 0},
       Expect::DoesNotFlee},
      {"a penned beast never flees", kPenHerd, 0, 0, BeastState::Standing, true, 300, HerdMode::Pen, {44, 2},
       Expect::DoesNotFlee},
      {"nowhere to run outside the pasture", kPenHerd, 1, 0, BeastState::Standing, false, 300, HerdMode::Out,
       {500, 500}, Expect::Watches15},
      {"away herds are left alone", kFoldHerd, 1, kCattle, BeastState::Standing, false, std::nullopt,
       HerdMode::Away, pasture, Expect::Untouched},
      {"away herds are left alone, even lying", kPenHerd, 5, 9, BeastState::Lying, false, std::nullopt,
       HerdMode::Away, {10, 0}, Expect::Untouched},
      {"the dog is not driven home", kPenHerd, 4, kDog, BeastState::Standing, false, std::nullopt, HerdMode::Pen,
       {10, 0}, Expect::Untouched},
      {"a herd without a pen is not driven", kFoldHerd, 1, kCattle, BeastState::Standing, false, std::nullopt,
       HerdMode::Pen, pasture, Expect::Untouched},
  };
  for (const Case& c : cases) {
    HerdBench w(c.herd);
    w.state.mode = c.mode;
    const Point threat{c.at.x + 2, c.at.z + 1};
    // The third value is the tick at which the alarm ends. With alarm_for at 0 it ends now and no
    // longer counts, while 1 is enough to make a beast flee.
    if (c.alarm_for) w.state.alarm = HerdAlarm{threat.x, threat.z, w.tick + *c.alarm_for};
    Beast b = w.beast(c.slot, c.kind, c.at, c.state);
    b.penned = c.penned;
    const Beast before = b;
    w.think(b);
    const Point pos = c.at;
    switch (c.expect) {
      case Expect::Untouched:
        EXPECT_EQ(b, before) << c.name;
        break;
      case Expect::ShortStand:
        EXPECT_EQ(b.state, BeastState::Standing) << c.name;
        // 12 to 45 ticks are the 0.4 to 1.5 s that a beast stands after getting up.
        EXPECT_GE(w.wait(b), 12) << c.name;
        EXPECT_LE(w.wait(b), 45) << c.name;
        break;
      case Expect::FleeRise:
        EXPECT_EQ(b.state, BeastState::Rising) << c.name;
        EXPECT_EQ(w.wait(b), get_up_flee_ticks(c.kind)) << c.name;
        break;
      case Expect::Flees: {
        ASSERT_EQ(b.state, BeastState::Fleeing) << c.name;
        const Point t = target_of(b);
        const double run = distance(t, pos);
        EXPECT_GE(run, 5.0) << c.name;
        EXPECT_LT(run, 9.0) << c.name;
        // A positive dot product means that the run lies within 90 degrees of straight away from
        // the threat. The exact direction is left open because it is drawn.
        EXPECT_GT((t.x - pos.x) * (pos.x - threat.x) + (t.z - pos.z) * (pos.z - threat.z), 0.0)
            << c.name << ": away from the threat";
        const double v = beast_kind(c.kind).run_speed;
        EXPECT_GE(b.speed, 0.85 * v) << c.name;
        EXPECT_LT(b.speed, 1.05 * v) << c.name;
        // The next think falls when the run ends, so a fleeing beast decides again on arrival.
        EXPECT_EQ(w.wait(b), secs_to_ticks(run / b.speed)) << c.name;
        break;
      }
      case Expect::Watches15:
        EXPECT_EQ(b.state, BeastState::Watching) << c.name;
        // Without a spot to run to the beast stands and watches, then tries again after half a
        // second.
        EXPECT_EQ(w.wait(b), 15) << c.name;
        EXPECT_TRUE(stood_still(b, pos)) << c.name;
        break;
      case Expect::DoesNotFlee:
        EXPECT_NE(b.state, BeastState::Fleeing) << c.name;
        EXPECT_NE(b, before) << c.name << ": it still thinks";
        break;
    }
  }

  // Lying cattle under a lasting alarm: up in 40 ticks, a stand of 0.4 to 1.5 s, then off.
  HerdBench w(kFoldHerd);
  // The alarm has to outlast the rising and the stand, at most 40 + 45 = 85 ticks; otherwise the
  // last think would find it over.
  w.state.alarm = HerdAlarm{-38, 0, w.tick + 1000};
  Beast b = w.beast(1, kCattle, pasture, BeastState::Lying);
  w.think(b);
  ASSERT_EQ(b.state, BeastState::Rising);
  EXPECT_EQ(w.wait(b), 40);
  // Moves the clock to the moment the beast asked for, which is when it would next be due.
  w.tick = b.next_think;
  w.think(b);
  ASSERT_EQ(b.state, BeastState::Standing);
  w.tick = b.next_think;
  w.think(b);
  EXPECT_EQ(b.state, BeastState::Fleeing);
  EXPECT_LT(b.target_x, pasture.x) << "away from a threat in +x";
}

// Beasts in stalls leave from 6.3 h plus 0.03 h per slot, and not from 16.6 h on. Slot 3 therefore
// waits until 6.39 h. Outside that window, or while the herd's mode is Pen, they only idle.
TEST(ThinkBeast, PennedBeastsLeaveAtDawnAndOtherwiseIdleAlongTheirStall) {
  enum class Expect { Leaves, Idles, Rises, Released };
  struct Case {
    std::uint32_t herd;
    std::uint64_t slot;
    double hour;
    HerdMode mode;
    BeastState state;
    Expect expect;
  };
  const Case cases[] = {
      {kPenHerd, 0, 6.3, HerdMode::Out, BeastState::Standing, Expect::Leaves},
      {kPenHerd, 0, 6.29, HerdMode::Out, BeastState::Standing, Expect::Idles},
      {kPenHerd, 3, 6.3 + 0.03 * 3, HerdMode::Out, BeastState::Grazing, Expect::Leaves},
      {kPenHerd, 3, 6.38, HerdMode::Out, BeastState::Grazing, Expect::Idles},
      {kPenHerd, 1, 16.59, HerdMode::Out, BeastState::Watching, Expect::Leaves},
      {kPenHerd, 1, 16.6, HerdMode::Out, BeastState::Standing, Expect::Idles},
      {kPenHerd, 0, 12, HerdMode::Pen, BeastState::Standing, Expect::Idles},
      {kPenHerd, 2, 12, HerdMode::Out, BeastState::Lying, Expect::Rises},
      {kPenHerd, 2, 23, HerdMode::Pen, BeastState::Lying, Expect::Idles},
      {kPenHerd, 5, 4.5, HerdMode::Pen, BeastState::Standing, Expect::Idles},
      {kFoldHerd, 0, 12, HerdMode::Out, BeastState::Standing, Expect::Released},
  };
  for (const Case& c : cases) {
    // What an idle beast does next is drawn, so each case runs over twelve seeds and the check
    // takes whichever state comes up.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
      HerdBench w(c.herd);
      w.rng = seed;
      w.hour = c.hour;
      w.state.mode = c.mode;
      const std::uint8_t kind = c.slot >= 5 ? 9 : (c.herd == kFoldHerd ? kCattle : 0);
      const Point at = c.herd == kPenHerd ? stall_for_slot(w.view(), 0, c.slot).inner : Point{-40, 0};
      Beast b = w.beast(c.slot, kind, at, c.state);
      b.penned = true;
      // A heading chosen by the test, so that turning to face along the stall shows as a change.
      b.heading = 1.0;
      const Beast before = b;
      w.think(b);
      const std::string name = std::to_string(c.slot) + " at " + std::to_string(c.hour);
      switch (c.expect) {
        case Expect::Leaves: {
          EXPECT_FALSE(b.penned) << name;
          ASSERT_TRUE(b.path) << name;
          const Path& path = *b.path;
          // Steps on the way out are negative: step s stands for path index -s - 1. A seven-point
          // stall path starts at -6, which is index 5, the stall's entry. Positive steps lead home
          // and are the index itself.
          EXPECT_EQ(b.path_step, 1 - static_cast<std::int32_t>(path.size())) << name;
          EXPECT_EQ(b.state, BeastState::Walking) << name;
          const Point entry = stall_for_slot(w.view(), 0, c.slot).entry;
          EXPECT_EQ(target_of(b), entry) << name << ": first to its stall's entry";
          EXPECT_EQ(path[path.size() - 2], entry) << name;
          EXPECT_EQ(b.speed, beast_kind(kind).walk_speed) << name;
          break;
        }
        case Expect::Rises:
          EXPECT_TRUE(b.penned) << name;
          EXPECT_EQ(b.state, BeastState::Rising) << name;
          EXPECT_EQ(w.wait(b), get_up_ticks(kind)) << name;
          break;
        case Expect::Released:
          EXPECT_FALSE(b.penned) << name;
          // Puts back the one field that may change, so that the rest can be compared as a whole.
          b.penned = true;
          EXPECT_EQ(b, before) << name << ": nothing else changes";
          break;
        case Expect::Idles: {
          EXPECT_TRUE(b.penned) << name;
          EXPECT_EQ(b.path_step, 0) << name;
          EXPECT_TRUE(stood_still(b, at)) << name;
          EXPECT_EQ(b.heading, stall_for_slot(w.view(), 0, c.slot).heading) << name << ": faces along its stall";
          // Resting times are longer at night. Only a beast that was already lying shows the
          // difference: 25 to 90 s by day against 60 to 200 s at night.
          const bool daytime = c.hour >= 5.4 && c.hour <= 21.3;
          const std::int64_t t = w.wait(b);
          const auto within = [&](double lo, double hi) { return t >= secs_to_ticks(lo) && t <= secs_to_ticks(hi); };
          switch (b.state) {
            case BeastState::Lying:
              if (c.state == BeastState::Lying) {
                EXPECT_TRUE(daytime ? within(25, 90) : within(60, 200)) << name << " keeps lying " << t;
              } else {
                EXPECT_TRUE(within(40, 160)) << name << " lies down " << t;
              }
              break;
            // Getting up can only follow lying down, so this outcome is wrong for a beast that
            // started on its feet.
            case BeastState::Rising:
              EXPECT_EQ(c.state, BeastState::Lying) << name;
              EXPECT_EQ(t, get_up_ticks(kind)) << name;
              break;
            case BeastState::Grazing: EXPECT_TRUE(within(4, 14)) << name << " " << t; break;
            case BeastState::Standing: EXPECT_TRUE(within(3, 9)) << name << " " << t; break;
            case BeastState::Watching: EXPECT_TRUE(within(1.5, 4)) << name << " " << t; break;
            default: ADD_FAILURE() << name << " state " << static_cast<int>(b.state);
          }
          break;
        }
      }
    }
  }
}

// Each case prepares a bench and a beast, lets it think once and checks the outcome. They cover
// the herd's daily round: choosing a gather point, going to roost, lying down, getting up and
// keeping together.
TEST(ThinkBeast, HerdDay) {
  struct Case {
    const char* name;
    std::uint32_t herd;
    double hour;
    std::function<Beast(HerdBench&)> setup;
    std::function<void(const HerdBench&, const Beast&)> check;
  };
  const Point gate{-63, -8};
  const Case cases[] = {
      {"gather point 6.9 m from the fold gate: a new one at once", kFoldHerd, 12,
       [&](HerdBench& w) {
         // The limit is 7 m from the gate. The bench sets regroup_at far in the future, so a new
         // time 30 to 80 s away can only mean that the point was replaced early.
         w.state.gather_x = gate.x;
         w.state.gather_z = gate.z + 6.9;
         return w.beast(1, kCattle, {-45, 5});
       },
       [](const HerdBench& w, const Beast&) {
         EXPECT_GE(w.state.regroup_at, w.tick + secs_to_ticks(30));
         EXPECT_LE(w.state.regroup_at, w.tick + secs_to_ticks(80));
       }},
      {"7.1 m from the gate: the point stays", kFoldHerd, 12,
       [&](HerdBench& w) {
         w.state.gather_x = gate.x;
         w.state.gather_z = gate.z + 7.1;
         return w.beast(1, kCattle, {-45, 5});
       },
       [](const HerdBench& w, const Beast&) {
         EXPECT_EQ(w.state.regroup_at, w.tick + 100000);
         EXPECT_EQ(w.state.gather_z, -8 + 7.1);
       }},
      {"no hurry at 17.6 h", kFoldHerd, 17.6,
       [&](HerdBench& w) {
         w.state.gather_x = gate.x;
         w.state.gather_z = gate.z + 6.9;
         return w.beast(1, kCattle, {-45, 5});
       },
       [](const HerdBench& w, const Beast&) { EXPECT_EQ(w.state.regroup_at, w.tick + 100000); }},
      {"without a pasture the gather point stays within 8 m of home", kFreeHerd, 12,
       [](HerdBench& w) {
         // Makes the regroup due now, so that this think draws a new gather point.
         w.state.regroup_at = w.tick;
         return w.beast(1, 5, {0, 40});
       },
       [](const HerdBench& w, const Beast&) {
         EXPECT_LE(std::fabs(w.state.gather_x - 0), 8.0);
         EXPECT_LE(std::fabs(w.state.gather_z - 40), 8.0);
         // The point starts at x = 0, so another value shows that a new one was really drawn.
         EXPECT_NE(w.state.gather_x, 0.0);
         EXPECT_GE(w.state.regroup_at, w.tick + secs_to_ticks(30));
       }},
      {"the dog trots to a gather point 5 m off", kPenHerd, 12,
       [](HerdBench& w) { return w.beast(4, kDog, {15, 0}); },
       [](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Walking);
         EXPECT_EQ(target_of(b), (Point{10, 0}));
         EXPECT_EQ(b.speed, beast_kind(kDog).trot_speed);
         // The walk takes 5 / 3 s at the trot and 0.3 s is added before the next think, 59 ticks
         // in all.
         EXPECT_EQ(w.wait(b), secs_to_ticks(5 / 3.0 + 0.3));
       }},
      {"a lying dog near the point gets up straight into a stand", kPenHerd, 12,
       [](HerdBench& w) { return w.beast(4, kDog, {11, 0}, BeastState::Lying); },
       [](const HerdBench& w, const Beast& b) {
         EXPECT_TRUE(b.state == BeastState::Watching || b.state == BeastState::Standing);
         EXPECT_GE(w.wait(b), secs_to_ticks(3));
         EXPECT_LE(w.wait(b), secs_to_ticks(8));
       }},
      {"pen herds gather at the path's start from 16.6 h", kPenHerd, 16.6,
       [](HerdBench& w) { return w.beast(1, 0, {10, 0}); },
       [](const HerdBench& w, const Beast&) {
         // (20, 0) is the first point of the pen path. Waiting there from 16.6 h puts the herd in
         // place before the first beast sets out at 17 h.
         EXPECT_EQ(w.state.gather_x, 20.0);
         EXPECT_EQ(w.state.gather_z, 0.0);
       }},
      {"not before", kPenHerd, 16.59,
       [](HerdBench& w) { return w.beast(1, 0, {10, 0}); },
       [](const HerdBench& w, const Beast&) { EXPECT_EQ(w.state.gather_x, 10.0); }},
      {"a hen 1.0 m from the roost goes in", kHenHerd, 18.1,
       [](HerdBench& w) { return w.beast(2, kHen, {1.0, -45}); },
       [](const HerdBench& w, const Beast&) {
         // Going into the roost empties the slot and also notes it in gone_slots. That separates a
         // beast gone for the night from one never spawned or killed, whose slot reads 0 as well.
         EXPECT_EQ(w.state.ids[2], 0u);
         EXPECT_EQ(w.state.gone_slots, (std::set<std::uint64_t>{2}));
       }},
      {"a hen 1.1 m off walks or pecks", kHenHerd, 18.5,
       [](HerdBench& w) { return w.beast(2, kHen, {1.1, -45}); },
       [](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(w.state.ids[2], 3u);
         if (b.state == BeastState::Walking) {
           EXPECT_NEAR(b.target_x, 0.0, 1e-12) << "the whole way: it is nearer than 3.5 m";
           EXPECT_DOUBLE_EQ(b.speed, 1.6 * beast_kind(kHen).walk_speed);
         } else {
           EXPECT_EQ(b.state, BeastState::Grazing);
           EXPECT_LE(w.wait(b), secs_to_ticks(2.5));
         }
       }},
      {"hens stay out before 18.1 h", kHenHerd, 18.09,
       [](HerdBench& w) { return w.beast(2, kHen, {1.0, -45}); },
       [](const HerdBench& w, const Beast&) { EXPECT_TRUE(w.state.gone_slots.empty()); }},
      {"lain 40 s by day: it rises", kFoldHerd, 12,
       [](HerdBench& w) {
         Beast b = w.beast(1, kCattle, {-40, 0}, BeastState::Lying);
         b.lying_since = w.tick - secs_to_ticks(40);
         return b;
       },
       [](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Rising);
         EXPECT_EQ(w.wait(b), get_up_ticks(kCattle));
       }},
      {"pen herds rise in the evening", kPenHerd, 16.2,
       [](HerdBench& w) {
         Beast b = w.beast(1, 0, {10, 0}, BeastState::Lying);
         // It lay down only one tick ago, so it cannot be getting up because of the time it has
         // lain; the evening rule does it.
         b.lying_since = w.tick - 1;
         return b;
       },
       [](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Rising);
         EXPECT_EQ(w.wait(b), get_up_ticks(0));
       }},
      {"at night a lying beast keeps lying", kFreeHerd, 23,
       [](HerdBench& w) { return w.beast(1, 5, {0, 40}, BeastState::Lying); },
       [](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Lying);
         EXPECT_GE(w.wait(b), secs_to_ticks(40));
         EXPECT_LE(w.wait(b), secs_to_ticks(160));
       }},
      {"at night the leader at the gather point lies down", kFreeHerd, 23,
       [](HerdBench& w) { return w.beast(0, 5, {0, 40}); },
       [](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Lying);
         EXPECT_GE(w.wait(b), secs_to_ticks(40));
         EXPECT_LE(w.wait(b), secs_to_ticks(160));
       }},
      {"the leader 10 m behind catches up at a trot", kPenHerd, 12,
       [](HerdBench& w) { return w.beast(0, 0, {0, 0}); },
       [](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Walking);
         expect_spot_near(b, {0, 0}, {10, 0}, 1.5);
         EXPECT_DOUBLE_EQ(b.speed, 0.7 * beast_kind(0).trot_speed);
         EXPECT_GE(w.wait(b), secs_to_ticks(distance(target_of(b), Point{0, 0}) / b.speed + 0.2));
       }},
      {"a follower aims between the leader and the centre", kPenHerd, 12,
       [](HerdBench& w) {
         w.put(w.beast(0, 0, {0, 10}));  // the leader; the centre is its position and the thinker's
         return w.beast(1, 0, {0, -10});
       },
       [](const HerdBench&, const Beast& b) {
         // centre (0, 0), leader (0, 10): aim (0, 6), 16 m off, far past the spread: 0.45 × spread around it.
         EXPECT_EQ(b.state, BeastState::Walking);
         expect_spot_near(b, {0, -10}, {0, 6}, 0.45 * spread_of(0));
       }},
  };
  for (const Case& c : cases) {
    HerdBench w(c.herd);
    w.hour = c.hour;
    // The setup runs first because it may change the herd state or place herd mates that the think
    // below reads.
    Beast b = c.setup(w);
    w.think(b);
    SCOPED_TRACE(c.name);
    c.check(w, b);
  }
}

// A young beast keeps to a place beside its mother: next to her target while she walks, next to
// herself when she has stopped. When she is missing or dead, or it is time to go home, it falls
// back to the rules for the whole herd.
TEST(ThinkBeast, YoungFollowTheirMother) {
  // The sheep herd: adults 0..3, the dog in slot 4, lambs in slots 5 and 6, both of mother 0.
  constexpr std::uint8_t kLamb = 9;
  // The distance at which lamb and ewe stand side by side: both radii and 0.1 m between them.
  const double gap = beast_kind(kLamb).radius + beast_kind(0).radius + 0.1;
  // The mother faces +x: her facing vector is (1, 0) and her side vector (0, 1).
  const double facing_x = -std::numbers::pi / 2;
  // The expected place beside a mother who faces +x: half a gap behind her and 0.85 of a gap to
  // one side. This short form is right for that heading only.
  const auto place = [&](Point g, double side) { return Point{g.x - 0.5 * gap, g.z + 0.85 * gap * side}; };
  enum class Mother { Missing, Dead, ZeroId, Standing, Walking, Arrived, Lying, Fleeing };
  struct Case {
    const char* name;
    Mother mother;
    double hour;
    BeastState young;
    Point young_at;
    std::uint64_t slot;
    std::function<void(const HerdBench&, const Beast&, const Beast& mother)> check;
  };
  // The two ways of getting up take different times, so the wait shows which rule acted. This one
  // belongs to the herd's day and means that the mother was not followed.
  const auto herd_day_rise = [](const HerdBench& w, const Beast& b, const Beast&) {
    EXPECT_EQ(b.state, BeastState::Rising);
    EXPECT_EQ(w.wait(b), get_up_ticks(kLamb)) << "risen by the herd's day, not by a step";
  };
  const auto step_rise = [](const HerdBench& w, const Beast& b, const Beast&) {
    EXPECT_EQ(b.state, BeastState::Rising);
    EXPECT_EQ(w.wait(b), get_up_step_ticks(kLamb));
  };
  const Case cases[] = {
      {"no mother in the map", Mother::Missing, 12, BeastState::Lying, {5, 5}, 5, herd_day_rise},
      {"a dead mother", Mother::Dead, 12, BeastState::Lying, {5, 5}, 5, herd_day_rise},
      {"the mother's slot is empty", Mother::ZeroId, 12, BeastState::Lying, {5, 5}, 5, herd_day_rise},
      {"walking home time", Mother::Standing, 17 + 0.03 * 0.5, BeastState::Lying, {5, 5}, 5, herd_day_rise},
      {"just before it", Mother::Standing, 17 + 0.03 * 0.5 - 0.01, BeastState::Lying, {5, 5}, 5, step_rise},
      {"a lying lamb whose mother walks rises first", Mother::Walking, 12, BeastState::Lying, {5, 0}, 5, step_rise},
      {"following a walking mother to her target's side", Mother::Walking, 12, BeastState::Standing, {5, 0}, 5,
       [&](const HerdBench& w, const Beast& b, const Beast& m) {
         const Point p = place(target_of(m), 1);
         EXPECT_EQ(b.state, BeastState::Walking);
         EXPECT_NEAR(distance(target_of(b), p), 0.0, 1e-9);
         const BeastKind& row = beast_kind(kLamb);
         // The lamb goes a little faster than its mother so that it can close the distance, but no
         // faster than 0.8 of its own running speed.
         EXPECT_DOUBLE_EQ(b.speed, std::min(0.8 * row.run_speed, 1.12 * m.speed + 0.5 * row.trot_speed));
         EXPECT_EQ(w.wait(b), secs_to_ticks(distance(p, Point{5, 0}) / b.speed));
       }},
      {"an even slot goes to the other side", Mother::Walking, 12, BeastState::Standing, {5, 0}, 6,
       [&](const HerdBench&, const Beast& b, const Beast& m) {
         EXPECT_NEAR(distance(target_of(b), place(target_of(m), -1)), 0.0, 1e-9);
       }},
      {"a mother within 0.2 m of her target counts as standing", Mother::Arrived, 12, BeastState::Standing,
       {-3, 0}, 5,
       [&](const HerdBench& w, const Beast& b, const Beast& m) {
         EXPECT_EQ(b.state, BeastState::Walking);
         // She set off 100 ticks ago with 0.15 m to go at 1 m/s, so she has arrived although her
         // state still says walking.
         EXPECT_NEAR(distance(target_of(b), place(at_now(m, w.tick), 1)), 0.0, 1e-9);
         EXPECT_DOUBLE_EQ(b.speed, 1.25 * beast_kind(kLamb).walk_speed);
       }},
      {"a far target is cut to 7 m", Mother::Standing, 12, BeastState::Standing, {0, 20}, 5,
       [&](const HerdBench&, const Beast& b, const Beast&) {
         // From (0, 20) the way is about 20 m, so only its first 7 m are walked and the lamb then
         // thinks again with the mother's newer position.
         EXPECT_NEAR(distance(target_of(b), Point{0, 20}), 7.0, 1e-9);
         EXPECT_DOUBLE_EQ(b.speed, 0.9 * beast_kind(kLamb).trot_speed);
       }},
      {"a lamb beside its lying mother lies down", Mother::Lying, 12, BeastState::Standing, {-0.4, 0.7}, 5,
       [&](const HerdBench& w, const Beast& b, const Beast&) {
         EXPECT_EQ(b.state, BeastState::Lying);
         EXPECT_GE(w.wait(b), secs_to_ticks(10));
         EXPECT_LE(w.wait(b), secs_to_ticks(50));
       }},
      {"a lamb far from its lying mother walks over", Mother::Lying, 12, BeastState::Standing, {-4, 0}, 5,
       [&](const HerdBench&, const Beast& b, const Beast& m) {
         EXPECT_EQ(b.state, BeastState::Walking);
         EXPECT_NEAR(distance(target_of(b), place(target_of(m), 1)), 0.0, 1e-9);
         EXPECT_DOUBLE_EQ(b.speed, 1.2 * beast_kind(kLamb).walk_speed);
       }},
      {"it runs with a fleeing mother", Mother::Fleeing, 12, BeastState::Standing, {-3, 0}, 5,
       [&](const HerdBench&, const Beast& b, const Beast& m) {
         EXPECT_EQ(b.state, BeastState::Walking);
         EXPECT_DOUBLE_EQ(b.speed, std::max(m.speed, 0.9 * beast_kind(kLamb).run_speed));
       }},
  };
  for (const Case& c : cases) {
    HerdBench w(kPenHerd);
    w.hour = c.hour;
    Beast mother = w.beast(0, 0, {0, 0});
    mother.heading = facing_x;
    switch (c.mother) {
      case Mother::Missing: break;
      case Mother::Dead: mother.state = BeastState::Dead; break;
      case Mother::ZeroId: w.state.ids[0] = 0; break;
      case Mother::Standing: break;
      case Mother::Walking:
        // Starts her walk at this very tick. The default start lies 100 ticks back and would
        // already have carried her more than 3 m along.
        mother.phase_start = w.tick;
        mother.target_x = 10;
        mother.speed = 1;
        mother.state = BeastState::Walking;
        break;
      case Mother::Arrived:
        mother.target_x = 0.15;
        mother.speed = 1;
        mother.state = BeastState::Walking;
        break;
      case Mother::Lying: mother.state = BeastState::Lying; break;
      case Mother::Fleeing:
        mother.phase_start = w.tick;
        mother.target_x = 8;
        mother.speed = 5;
        mother.state = BeastState::Fleeing;
        break;
    }
    if (c.mother != Mother::Missing && c.mother != Mother::ZeroId) w.put(mother);
    Beast b = w.beast(c.slot, kLamb, c.young_at, c.young);
    // Having lain for 40 s is enough to get up under the herd's day, so each lying case does rise
    // and differs only in how.
    if (c.young == BeastState::Lying) b.lying_since = w.tick - secs_to_ticks(40);
    w.think(b);
    SCOPED_TRACE(c.name);
    c.check(w, b, mother);
  }

  // With its own side taken the lamb goes to the other side without testing it.
  HerdBench w(kPenHerd);
  Beast mother = w.beast(0, 0, {0, 0}, BeastState::Walking);
  mother.heading = facing_x;
  mother.phase_start = w.tick;
  mother.target_x = 10;
  mother.speed = 1;
  w.put(mother);
  w.put(w.beast(1, 0, place({10, 0}, 1)));
  // The other side is taken as well, and the lamb is still sent there. Only its first choice is
  // checked for room.
  w.put(w.beast(2, 0, place({10, 0}, -1)));
  Beast b = w.beast(5, kLamb, {5, 0});
  w.think(b);
  EXPECT_NEAR(distance(target_of(b), place({10, 0}, -1)), 0.0, 1e-9);
}

// Covers the evening walk to the pen and the morning walk out again. path_step holds the progress:
// 0 is off the path, positive values lead home and negative ones lead out.
TEST(ThinkBeast, PenPathAndDoor) {
  struct Case {
    const char* name;
    std::uint64_t slot;
    double hour;
    bool driven;
    std::int32_t path_step;
    Point at;
    bool takes_charge;
    std::function<void(const HerdBench&, const Beast&)> check;
  };
  const double walk = beast_kind(0).walk_speed;
  const auto none = [](const HerdBench&, const Beast&) {};
  const Case cases[] = {
      {"slot 0 sets out at 17 h", 0, 17, false, 0, {18.71, 0}, true,
       [&](const HerdBench&, const Beast& b) {
         // The start counts as reached below 1.3 m, so at 1.29 m the beast goes straight on to the
         // second point.
         EXPECT_EQ(b.path_step, 1) << "1.29 m from the start: on the path";
         EXPECT_EQ(target_of(b), (Point{25, 0}));
         EXPECT_DOUBLE_EQ(b.speed, 1.3 * walk);
       }},
      {"1.3 m off it walks to the start first", 0, 17, false, 0, {18.7, 0}, true,
       [&](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.path_step, 0);
         EXPECT_EQ(target_of(b), (Point{20, 0}));
         EXPECT_DOUBLE_EQ(b.speed, 1.2 * walk);
         EXPECT_EQ(w.wait(b), secs_to_ticks(1.3 / b.speed + 0.1));
       }},
      {"slot 3 waits until 17.09 h", 3, 17.08, false, 0, {18.71, 0}, false, none},
      {"slot 3 sets out at 17.09 h", 3, 17 + 0.03 * 3, false, 0, {18.71, 0}, true, none},
      {"nobody sets out at 19.6 h", 0, 19.6, false, 0, {18.71, 0}, false, none},
      {"unless driven", 0, 19.6, true, 0, {18.71, 0}, true, none},
      {"driven at noon", 2, 12, true, 0, {18.71, 0}, true, none},
      {"far off it trots", 0, 17, false, 0, {-8, 0}, true,
       [&](const HerdBench&, const Beast& b) {
         EXPECT_DOUBLE_EQ(b.speed, 0.6 * beast_kind(0).trot_speed);
         expect_spot_near(b, {-8, 0}, {20, 0}, 1.2);
       }},
      {"unwatched, it hops to the next point", 0, 17, false, 2, {25, 0}, true,
       [](const HerdBench& w, const Beast& b) {
         // With nobody watching, the beast is set down on its next point and waits 3 ticks. The
         // step number does not move on yet; the next think finds the beast on the point and does
         // that.
         EXPECT_EQ(b.path_step, 2);
         EXPECT_EQ(b.from_x, 30);
         EXPECT_EQ(b.target_x, 30);
         EXPECT_EQ(b.speed, 0);
         EXPECT_EQ(b.phase_start, w.tick);
         EXPECT_EQ(b.state, BeastState::Walking);
         EXPECT_EQ(w.wait(b), 3);
       }},
      {"arrived within 0.7 m it moves a point on", 0, 17, false, 2, {29.35, 0}, true,
       [](const HerdBench&, const Beast& b) {
         // It is 0.65 m from point 2 at x = 30, which counts as there, so step and target both
         // move to point 3.
         EXPECT_EQ(b.path_step, 3);
         EXPECT_EQ(target_of(b), (Point{35, 0}));
       }},
      {"walking out, it moves a point back", 0, 8, false, -3, {30.5, 0}, true,
       [](const HerdBench&, const Beast& b) {
         // Step -3 stands for index 2 at x = 30, and 0.5 m from it counts as reached. Step -2 is
         // index 1, at x = 25.
         EXPECT_EQ(b.path_step, -2);
         EXPECT_EQ(target_of(b), (Point{25, 0}));
         EXPECT_DOUBLE_EQ(b.speed, 0.75 * 1.15);
       }},
      {"out at the path's start it spreads on the pasture", 0, 8, false, -1, {20.2, 0}, true,
       [](const HerdBench&, const Beast& b) {
         EXPECT_EQ(b.path_step, 0);
         EXPECT_GT(distance(target_of(b), Point{20, 0}), 2.5);
         EXPECT_LE(distance(target_of(b), Point{20, 0}), 8.0);
         EXPECT_TRUE(inside_with_margin(b.target_x, b.target_z, square(-10, -20, 30, 20), 1.0));
       }},
      {"home in its stall", 0, 18, false, 6, {44.1, 2}, true,
       [](const HerdBench& w, const Beast& b) {
         // Index 6 is the last of the seven points, the stall's inner place. Arriving clears the
         // step and sets penned, and the beast keeps its id because it stays in the world.
         EXPECT_EQ(b.path_step, 0);
         EXPECT_TRUE(b.penned);
         EXPECT_EQ(b.state, BeastState::Standing);
         EXPECT_EQ(b.heading, stall_for_slot(w.view(), 0, 0).heading);
         EXPECT_EQ(w.state.ids[0], 1u);
       }},
      {"0.25 m short of the stall it is not home yet", 0, 18, false, 6, {44.25, 2}, true,
       [](const HerdBench&, const Beast& b) {
         // The last point needs a closer arrival than the ones before it: 0.25 m is not enough
         // here, while 0.7 m does further back on the path.
         EXPECT_FALSE(b.penned);
         EXPECT_EQ(b.path_step, 6);
       }},
  };
  const auto watch = [](HerdBench& w) {
    w.watchers.push_back({.x = 25, .z = 10, .facing_x = 0, .facing_z = -1, .id = 1});
  };
  for (const Case& c : cases) {
    HerdBench w(kPenHerd);
    w.hour = c.hour;
    if (c.path_step != 2) watch(w);  // seen: it walks instead of hopping
    Beast b = w.beast(c.slot, 0, c.at);
    b.path_step = c.path_step;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(w.walk_path(b, c.driven), c.takes_charge);
    c.check(w, b);
  }

  // The stall way: the pen path without its last point, the foot of the second-last on the stall line, then
  // the stall's entry and inner point.
  {
    HerdBench w(kPenHerd);
    Beast b = w.beast(0, 0, {0, 0});
    // The span looks into storage kept between calls, as the data() check below shows, so it must
    // not be used after the beast is gone or its path is replaced.
    const std::span<const Point> path = beast_pen_path(w.view(), 0, b);
    EXPECT_EQ(std::vector<Point>(path.begin(), path.end()),
              (std::vector<Point>{{20, 0}, {25, 0}, {30, 0}, {35, 0}, {35, 2}, {42, 2}, {44, 2}}));
    EXPECT_EQ(beast_pen_path(w.view(), 0, b).data(), path.data()) << "built once";
    Beast dog = w.beast(4, kDog, {0, 0});
    // The dog has no stall and gets the five points of the pen path as they are.
    EXPECT_EQ(beast_pen_path(w.view(), 0, dog).size(), 5u);
  }

  // Short game hours hurry the herd along, up to 1.8 times.
  for (const auto& [secs, factor] : {std::pair{30.0, 1.8}, std::pair{40.0, 1.5}, std::pair{120.0, 1.0}}) {
    HerdBench w(kPenHerd);
    // The factors are 60 divided by the seconds per hour, held between 1 and 1.8: 30 s would give
    // 2 and is cut to 1.8, 40 s gives 1.5, and 120 s would give 0.5 and is raised to 1.
    w.secs_per_hour = secs;
    watch(w);
    Beast b = w.beast(0, 0, {26, 0});
    b.path_step = 2;
    EXPECT_TRUE(w.walk_path(b, false));
    EXPECT_DOUBLE_EQ(b.speed, walk * 1.3 * factor) << secs;
  }

  // Spacing: a herd mate nearer the same point and closer than the gap (1.7 m for sheep) holds it back.
  for (const auto& [mate_x, waits] : {std::pair{27.6, true}, std::pair{27.8, false}, std::pair{25.5, false}}) {
    HerdBench w(kPenHerd);
    watch(w);
    // From x = 26 towards the point at 30, a mate at 27.6 is 1.6 m ahead and blocks. At 27.8 it is
    // 1.8 m ahead and does not. At 25.5 it is close but behind, and must not hold up the beast in
    // front of it.
    Beast mate = w.beast(1, 0, {mate_x, 0});
    mate.path_step = 2;
    w.put(mate);
    Beast b = w.beast(0, 0, {26, 0});
    b.path_step = 2;
    EXPECT_TRUE(w.walk_path(b, false));
    EXPECT_EQ(b.state == BeastState::Standing, waits) << mate_x;
    if (waits) {
      EXPECT_GE(w.wait(b), secs_to_ticks(0.4));
      EXPECT_LE(w.wait(b), secs_to_ticks(0.9));
    }
  }

  // Without stalls each beast goes into the pen at the path's end and leaves the herd for the day.
  {
    HerdBench w(kPenHerd);
    // The path now ends at its own last point, index 4 at x = 40. Arriving there empties the slot
    // and notes it as gone, where a beast with a stall would be marked as penned.
    w.herds[kPenHerd].option_7->marks.clear();
    watch(w);
    Beast b = w.beast(2, 0, {40.5, 0});
    b.path_step = 4;
    EXPECT_TRUE(w.walk_path(b, false));
    EXPECT_EQ(w.state.ids[2], 0u);
    EXPECT_EQ(w.state.gone_slots, (std::set<std::uint64_t>{2}));
    EXPECT_FALSE(b.penned);
  }

  // With no watcher a beast crosses a 20-point path in about 60 ticks.
  {
    HerdBench w(kPenHerd);
    Path long_path;
    for (int i = 0; i < 20; ++i) long_path.push_back({20.0 + 2 * i, 0});
    w.herds[kPenHerd].option_7->path = long_path;
    w.herds[kPenHerd].option_7->marks.clear();
    Beast b = w.beast(0, 0, {20, 0});
    b.path_step = 1;
    const std::int64_t start = w.tick;
    // Thinks whenever the beast asks to, until its slot is empty. The limit of 1000 ticks keeps
    // the test from hanging if the beast never arrives.
    while (w.state.ids[0] != 0 && w.tick < start + 1000) {
      w.tick = b.next_think;
      w.walk_path(b, false);
    }
    EXPECT_EQ(w.state.ids[0], 0u);
    EXPECT_EQ(w.tick - start, 57) << "19 hops of 3 ticks";
  }

  // The door: the nearest prop within 2.5 m of the door point, open exactly while a beast walks one of the
  // path's last 4 points (of 12).
  {
    HerdBench w(kPenHerd);
    Path path12;
    for (int i = 0; i < 12; ++i) path12.push_back({10.0 + 2 * i, 0});
    w.herds[kPenHerd].option_7->path = path12;
    auto solids = std::make_shared<ov_world::chunk_data::ChunkSolids>();
    ov_world::chunk_data::DoorProp far;
    far.x = 41;
    far.z = 2.4;
    far.id = 11;
    ov_world::chunk_data::DoorProp nearer = far;
    nearer.z = 1.0;
    nearer.id = 12;
    ov_world::chunk_data::DoorProp past;
    past.x = 41;
    // A hair farther from the door point than the 1.0 m of the door before it, so choosing the
    // nearest must not let this later one win.
    past.z = -1.0 - 1e-9;
    past.id = 13;
    solids->props.doors = {far, nearer, past};
    w.props.props[ov_world::ChunkCoord{0, 0}] = solids;
    Beast b = w.beast(0, 0, {0, 0});
    // The first call looks for the door and stores the result in the herd state, where the later
    // calls can use it.
    hold_herd_door(w.view(), w.state, w.beasts, b, w.props, w.doors);
    ASSERT_EQ(w.state.door, (HerdDoor{true, 12})) << "the strictly nearer one; a tie keeps the first";
    for (std::int32_t k = 0; k < 12; ++k) {
      // Both numbers mean path index k, one for walking home and one for walking out. Step 0 is
      // skipped because it means that the beast is not on the path.
      for (const std::int32_t step : {k, -k - 1}) {
        if (step == 0) continue;
        b.path_step = step;
        hold_herd_door(w.view(), w.state, w.beasts, b, w.props, w.doors);
        EXPECT_EQ(w.doors.ids.contains(12), k >= 8) << step;
      }
    }
    b.path_step = 0;
    Beast mate = w.beast(1, 0, {0, 0});
    // The beast that thinks is off the path now, so the door can only be held by this mate, who
    // comes from the map.
    mate.path_step = 10;
    w.put(mate);
    hold_herd_door(w.view(), w.state, w.beasts, b, w.props, w.doors);
    EXPECT_TRUE(w.doors.ids.contains(12)) << "a herd mate near the door holds it";
    w.beasts.clear();
    hold_herd_door(w.view(), w.state, w.beasts, b, w.props, w.doors);
    EXPECT_FALSE(w.doors.ids.contains(12));

    HerdBench none(kPenHerd);
    solids = std::make_shared<ov_world::chunk_data::ChunkSolids>();
    // Just beyond the 2.5 m limit and the only door there is. The failed search is stored as well,
    // as false with id 0.
    far.z = 2.51;
    solids->props.doors = {far};
    none.props.props[ov_world::ChunkCoord{0, 0}] = solids;
    hold_herd_door(none.view(), none.state, none.beasts, b, none.props, none.doors);
    EXPECT_EQ(none.state.door, (HerdDoor{false, 0}));
  }
}

// A herd with a fold gathers inside it for the night; one without lies down on a bed ground around
// its gather point. The cases follow the cattle from far off, through the gate, to a place deep
// inside.
TEST(ThinkBeast, FoldAndBedGroundAtNight) {
  // The cattle's fold: x −68..−58, z −18..−8, gate (−63, −8), approach (−63, −5): entry point (−63, −10.1).
  const Point gate{-63, -8};
  // 2.1 m beyond the gate, on the side away from the approach: the approach is at z = -5 and the
  // gate at -8, so the way in leads on to -10.1.
  const Point entry{-63, -10.1};
  const std::int64_t get_up = get_up_ticks(kCattle);
  const auto in_place = [](double lo, double hi, Point at) {
    // Captures by value because the returned check runs after in_place has ended, when its
    // parameters no longer exist.
    return [=](const HerdBench& w, const Beast& b) {
      EXPECT_TRUE(b.state == BeastState::Grazing || b.state == BeastState::Standing);
      EXPECT_TRUE(stood_still(b, at));
      EXPECT_GE(w.wait(b), secs_to_ticks(lo));
      EXPECT_LE(w.wait(b), secs_to_ticks(hi));
    };
  };
  const auto lies_long = [](const HerdBench& w, const Beast& b) {
    EXPECT_EQ(b.state, BeastState::Lying);
    EXPECT_GE(w.wait(b), secs_to_ticks(40));
    EXPECT_LE(w.wait(b), secs_to_ticks(160));
  };
  struct Case {
    const char* name;
    bool bed_ground;  // the herd's fold taken away, 9 adults and 7 young
    double hour;
    BeastState state;
    Point at;
    std::function<void(const HerdBench&, const Beast&)> check;
  };
  const Case cases[] = {
      {"evening: lying outside the fold, up for get-up + up to 6 s", false, 18.2, BeastState::Lying, {-40, 0},
       [&](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Rising);
         EXPECT_GE(w.wait(b), get_up);
         EXPECT_LE(w.wait(b), get_up + secs_to_ticks(6));
       }},
      {"night: risen only by the walk", false, 18.3, BeastState::Lying, {-40, 0},
       [&](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Rising);
         // From 18.3 h the extra delay of up to 6 s is gone and the wait is exactly the get-up
         // time, so this beast rises to walk to the fold.
         EXPECT_EQ(w.wait(b), get_up);
       }},
      {"far off at night it runs to the approach", false, 20, BeastState::Standing, {-40, 0},
       [](const HerdBench&, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Walking);
         expect_spot_near(b, {-40, 0}, {-63, -5}, 2.2);
         EXPECT_DOUBLE_EQ(b.speed, 0.6 * beast_kind(kCattle).trot_speed);
       }},
      {"far off in the evening it walks", false, 17.7, BeastState::Standing, {-50, 0},
       [](const HerdBench&, const Beast& b) { EXPECT_DOUBLE_EQ(b.speed, beast_kind(kCattle).walk_speed); }},
      {"at the gate it heads for the entry or a free place near it", false, 20, BeastState::Standing, {-63, -7},
       [&](const HerdBench&, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Walking);
         EXPECT_LE(distance(target_of(b), entry), 1.2);
         EXPECT_TRUE(point_in_polygon(b.target_x, b.target_z, square(-68, -18, -58, -8)));
       }},
      {"near the gate, gate free: within 0.3 m of it", false, 20, BeastState::Standing, {-63, -4.5},
       [&](const HerdBench&, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Walking);
         EXPECT_LE(std::fabs(b.target_x - gate.x), 0.3);
         EXPECT_LE(std::fabs(b.target_z - gate.z), 0.3);
       }},
      {"inside at the entry it moves deeper", false, 20, BeastState::Standing, {-63, -10.5},
       [](const HerdBench&, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Walking);
         EXPECT_TRUE(inside_with_margin(b.target_x, b.target_z, square(-68, -18, -58, -8), 0.45));
       }},
      {"inside, away from the entry, at night it lies", false, 20, BeastState::Standing, {-66, -15}, lies_long},
      {"inside, away from the entry, in the evening it stands", false, 17.8, BeastState::Standing, {-66, -15},
       in_place(2, 6, {-66, -15})},
      {"bed ground: 3.39 m off is within Q = 3.4 m", true, 17.7, BeastState::Standing, {-40 + 3.39, 0},
       in_place(3, 9, {-40 + 3.39, 0})},
      {"bed ground: 3.41 m off walks in", true, 17.7, BeastState::Standing, {-40 + 3.41, 0},
       [](const HerdBench&, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Walking);
         // It aims for the inner three quarters of the circle, at most 2.55 m from the centre, so
         // it ends up well within the limit it had to cross.
         EXPECT_LE(distance(target_of(b), Point{-40, 0}), 0.75 * 3.4 + 1e-9);
       }},
      {"bed ground at night: down within Q", true, 20, BeastState::Standing, {-40 + 3, 0}, lies_long},
      {"bed ground at night: a lying beast within 2.5 Q stays down", true, 20, BeastState::Lying, {-40 + 8.4, 0},
       lies_long},
      {"bed ground in the evening: a lying beast past Q gets up", true, 17.7, BeastState::Lying, {-40 + 8.4, 0},
       [&](const HerdBench& w, const Beast& b) {
         EXPECT_EQ(b.state, BeastState::Rising);
         EXPECT_EQ(w.wait(b), get_up);
       }},
  };
  for (const Case& c : cases) {
    HerdBench w(kFoldHerd);
    if (c.bed_ground) {
      w.herds[kFoldHerd].option_6.reset();
      // 16 beasts give the Q of 3.4 m that the bed ground cases are built on. Other counts would
      // move their limits.
      w.herds[kFoldHerd].count = 9;
      w.herds[kFoldHerd].second_count = 7;
      // The herd has grown from 4 slots to 16, so the ids have to be made again.
      w.reset_state();
    }
    w.hour = c.hour;
    Beast b = w.beast(1, kCattle, c.at, c.state);
    w.think(b);
    SCOPED_TRACE(c.name);
    c.check(w, b);
  }

  // The gate taken: a beast near it waits 0.6 to 2 s on a draw below 0.6, else heads for the gate.
  int waited = 0;
  int walked = 0;
  // Whether a beast waits is drawn, so 40 seeds are tried. A chance of 0.6 means about 24 waits,
  // enough to expect more waiting than walking but both to occur.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    HerdBench w(kFoldHerd);
    w.rng = seed;
    w.hour = 20;
    w.put(w.beast(0, kCattle, gate));
    Beast b = w.beast(1, kCattle, {-63, -4.5});
    w.think(b);
    if (b.state == BeastState::Standing) {
      ++waited;
      EXPECT_GE(w.wait(b), secs_to_ticks(0.6));
      EXPECT_LE(w.wait(b), secs_to_ticks(2));
    } else {
      ++walked;
      EXPECT_LE(std::fabs(b.target_x - gate.x), 0.3);
      EXPECT_LE(std::fabs(b.target_z - gate.z), 0.3);
    }
  }
  EXPECT_GT(waited, walked);
  EXPECT_GT(walked, 0);

  // By day a beast inside the fold walks to the entry point, then out to around the approach.
  struct Leave {
    Point approach;
    Point at;
    Point entry;
  };
  // In the second case the approach lies on the gate itself, so the two give no direction. The
  // entry is then taken 2.1 m towards -x: from (-63, -8) to (-65.1, -8).
  for (const Leave& l : {Leave{{-63, -5}, {-63, -11.1}, entry}, Leave{gate, {-66.1, -9}, {-65.1, -8}}}) {
    HerdBench w(kFoldHerd);
    w.herds[kFoldHerd].option_6->b = l.approach;
    Beast b = w.beast(1, kCattle, l.at);
    const BeastStepContext c = w.ctx();
    EXPECT_TRUE(leave_fold(c, w.view(), w.state, w.beasts, b, l.at));
    EXPECT_NEAR(distance(target_of(b), l.entry), 0.0, 1e-9) << "1 m off the entry: to it";
    EXPECT_DOUBLE_EQ(b.speed, beast_kind(kCattle).walk_speed);
    // A second beast placed right on the entry point has finished the first part, so it heads out
    // through the gate, a little faster than a walk.
    Beast out = w.beast(1, kCattle, l.entry);
    EXPECT_TRUE(leave_fold(c, w.view(), w.state, w.beasts, out, l.entry));
    EXPECT_LE(std::fabs(out.target_x - l.approach.x), 1.2);
    EXPECT_LE(std::fabs(out.target_z - l.approach.z), 1.2);
    EXPECT_DOUBLE_EQ(out.speed, 1.2 * beast_kind(kCattle).walk_speed);
  }
  HerdBench nofold(kPenHerd);
  Beast b = nofold.beast(1, 0, {0, 0});
  const BeastStepContext c = nofold.ctx();
  // A herd without a fold gets false, meaning that nothing was done and the caller goes on with
  // its other rules.
  EXPECT_FALSE(leave_fold(c, nofold.view(), nofold.state, nofold.beasts, b, {0, 0}));
}

}  // namespace
}  // namespace ov_sim::systems::life
