/*
 * Checks the trail map's starting room and drives `step_trail` through small walks, comparing the
 * stamps it pushes. `Walk` owns the map and collects the stamps; a test calls its `step` with
 * successive positions and then looks at both. The viewer stays at the origin, so a position's
 * distance from there decides whether it is in reach.
 */
#include "ov_app/trails.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_app::trails {
namespace {

TEST(Trails, StartsEmptyAndTakesItsRoomWithoutGrowing) {
  ov_ecs::World world;
  init_trails(world);
  Trails& trails = world.resource_mut<Trails>();
  EXPECT_TRUE(trails.walkers.empty());
  EXPECT_EQ(trails.counters, (std::array<std::uint64_t, 2>{0, 0}));
  const std::size_t buckets = trails.walkers.bucket_count();
  // At least, not exactly: the library may round a bucket count up.
  EXPECT_GE(buckets, 1024u);
  // The shift gives keys that differ only in their high bits. With 896 entries in 1024 or more
  // buckets the load does not pass 0.875, so no insertion may rehash.
  for (std::uint64_t key = 0; key < kTrailRoom; ++key) trails.walkers.emplace(key << 40, TrailEntry{});
  EXPECT_EQ(trails.walkers.bucket_count(), buckets) << "the first 896 trails fit";
  trails.walkers.clear();
  init_trails(world);
  EXPECT_EQ(world.resource<Trails>().walkers.bucket_count(), buckets) << "a present value stays";
}

// A batch of walkers with the viewer at the origin, recording the stamps pushed.
struct Walk {
  Trails trails;
  std::vector<TrailStamp> stamps;
  // Captures `this`, so a `Walk` must stay where it was made: a copy's sink would still fill the
  // first one's `stamps`.
  std::function<void(const TrailStamp&)> sink = [this](const TrailStamp& s) { stamps.push_back(s); };
  std::uint32_t frame = 0;
  void step(std::uint64_t key, double x, double z, std::uint32_t kind = 0, float size = 1.0f) {
    TrailContext context{0.0, 0.0, trails, frame, sink};
    step_trail(context, key, x, z, kind, size);
  }
};

TEST(StepTrail, AFootWalkerStampsAFaintMarkBehindAndAFootAlternatingSides) {
  Walk w;
  const std::uint64_t key = walker_key(1, 7);
  w.step(key, 0.0, 0.0);
  EXPECT_TRUE(w.stamps.empty()) << "first seen: no stamps";
  w.frame = 1;
  // Exactly one step of kind 0: only a distance below the length is turned away, so equality
  // stamps.
  w.step(key, 0.72, 0.0);
  w.frame = 2;
  // Doubling is exact in binary, so 1.44 - 0.72 is again a full step with nothing lost to
  // rounding.
  w.step(key, 1.44, 0.0);
  ASSERT_EQ(w.stamps.size(), 4u);
  const TrailStamp& faint = w.stamps[0];
  // Half a step behind the new mark: 0.72 - 0.36.
  EXPECT_NEAR(faint.x, 0.36, 1e-12);
  EXPECT_EQ(faint.z, 0.0);
  EXPECT_EQ(faint.width, 0.5f);
  EXPECT_EQ(faint.length, 0.17f);
  EXPECT_EQ(faint.strength, 0.45f);
  EXPECT_EQ(faint.dir_x, 1.0f);
  EXPECT_EQ(faint.dir_z, 0.0f);
  EXPECT_NEAR(w.stamps[1].x, 0.72, 1e-12);
  EXPECT_NEAR(w.stamps[1].z, 0.11, 1e-12) << "the first foot at z + 0.11";
  EXPECT_EQ(w.stamps[1].width, 0.16f);
  EXPECT_EQ(w.stamps[1].length, 0.075f);
  EXPECT_NEAR(w.stamps[3].z, -0.11, 1e-12) << "the next at z - 0.11";
  EXPECT_EQ(w.trails.walkers.at(key).last_seen, 2u);
}

TEST(StepTrail, AJumpMovesTheMarkWithoutStampsAndAWalkerAheadCatchesUpAStepAFrame) {
  Walk w;
  w.step(1, 0.0, 0.0);
  w.step(1, 7.0, 0.0);
  EXPECT_TRUE(w.stamps.empty());
  EXPECT_EQ(w.trails.walkers.at(1).x, 7.0);
  w.step(1, 7.0, 2.0);  // two steps and a half ahead
  w.step(1, 7.0, 2.0);
  w.step(1, 7.0, 2.0);
  // The distances ahead are 2.0, 1.28 and 0.56: the first two calls stamp a pair each, and the
  // third falls short of 0.72. The mark ends at z = 2 × 0.72.
  EXPECT_EQ(w.stamps.size(), 4u) << "one step a frame, two frames";
  EXPECT_NEAR(w.trails.walkers.at(1).z, 1.44, 1e-12);
  // Without the reach check coming first, this would count as a jump and move the mark to x = 30.
  w.step(1, 30.0, 0.0);
  EXPECT_EQ(w.trails.walkers.at(1).x, 7.0) << "past 19 m from the viewer nothing happens";
}

TEST(StepTrail, AFullMapIgnoresNewWalkersWhileKnownOnesKeepStamping) {
  Walk w;
  // All stand on one spot; the keys alone tell them apart, and first sightings stamp nothing.
  for (std::uint64_t key = 0; key < kMostWalkers; ++key) w.step(walker_key(2, static_cast<std::uint32_t>(key)), 0.0, 0.0);
  w.step(walker_key(3, 1), 0.0, 0.0);
  EXPECT_EQ(w.trails.walkers.size(), kMostWalkers);
  EXPECT_FALSE(w.trails.walkers.contains(walker_key(3, 1)));
  // Walker 0 is found in the map, so the size limit is not consulted, and 0.8 exceeds its step of
  // 0.72.
  w.step(walker_key(2, 0), 0.0, 0.8);
  EXPECT_FALSE(w.stamps.empty());
}

TEST(StepTrail, EachKindMakesItsRowOfStamps) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    float size;
    double step;  // along +z
    std::vector<double> xs;  // the stamps' x, across the way (d⊥ = (1, 0) going +z)
    float width;  // of the last stamp
    float length;
  };
  const Case cases[] = {
      {"hooves: the print and two marks", 1, 1.0f, 0.8, {0.0, 0.17, -0.17}, 0.09f, 0.085f},
      {"kind 2 of size 2: 0.85 m steps, 0.14 m to either side", 2, 2.0f, 0.85, {0.14, -0.14}, 0.13f, 0.11f},
      {"kind 3 of size 0.62: 1.24 m apart", 3, 0.62f, 0.25, {0.62, -0.62}, 0.2f, 0.06f},
  };
  for (const Case& c : cases) {
    Walk w;
    w.step(1, 0.0, 0.0, c.kind, c.size);
    // A billionth of a metre short must leave the mark in place, so that the next call still
    // measures the full step from 0.
    w.step(1, 0.0, c.step - 1e-9, c.kind, c.size);
    EXPECT_TRUE(w.stamps.empty()) << c.name << ": short of a step";
    w.step(1, 0.0, c.step, c.kind, c.size);
    ASSERT_EQ(w.stamps.size(), c.xs.size()) << c.name;
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      // The size reaches the code as a float, so the expected offset is rounded the same way; the
      // tolerance covers offsets worked out in double, such as 0.07 × 2.
      EXPECT_NEAR(w.stamps[i].x, static_cast<double>(static_cast<float>(c.xs[i])), 1e-6) << c.name << " " << i;
    }
    EXPECT_NEAR(w.stamps.back().width, c.width, 1e-6) << c.name;
    EXPECT_NEAR(w.stamps.back().length, c.length, 1e-6) << c.name;
  }
}

}  // namespace
}  // namespace ov_app::trails
