/*
 * Checks the trails at three levels. `Walk` drives `step_trail` directly with a recording sink,
 * `TrailWorld` runs `step_trails` on a small play world with a clock, snow and a focus, and the
 * remaining tests call the helpers for beasts, fading and pruning by themselves. Expected
 * positions follow from the step lengths and offsets in the code, so changing one of those means
 * changing the numbers here.
 */
#include "ov_app/present/air/trails.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_render/face/weather.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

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
  EXPECT_GE(buckets, 1024u);
  // Distinct keys in the shape `walker_key` gives them, with the id left at 0. An unchanged bucket
  // count afterwards shows that no rehash took place.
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
  // Captures `this`, so a `Walk` must stay where it was built; a copy's sink would still write to
  // the first one's list.
  std::function<void(const TrailStamp&)> sink = [this](const TrailStamp& s) { stamps.push_back(s); };
  // Set by the tests themselves, as `step_trail` only reads it into `last_seen`.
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
  w.step(key, 0.72, 0.0);
  w.frame = 2;
  w.step(key, 1.44, 0.0);
  // Two steps of two stamps each: the faint mark, then the foot.
  ASSERT_EQ(w.stamps.size(), 4u);
  const TrailStamp& faint = w.stamps[0];
  // Half a step behind the new mark: 0.72 − 0.36.
  EXPECT_NEAR(faint.x, 0.36, 1e-12);
  EXPECT_EQ(faint.z, 0.0);
  EXPECT_EQ(faint.width, 0.5f);
  EXPECT_EQ(faint.length, 0.17f);
  EXPECT_EQ(faint.strength, 0.45f);
  EXPECT_EQ(faint.dir_x, 1.0f);
  EXPECT_EQ(faint.dir_z, 0.0f);
  EXPECT_NEAR(w.stamps[1].x, 0.72, 1e-12);
  // Foot 0 stamps at −0.11 across, and going towards +x the sideways offset is subtracted from z,
  // which gives + 0.11.
  EXPECT_NEAR(w.stamps[1].z, 0.11, 1e-12) << "the first foot at z + 0.11";
  EXPECT_EQ(w.stamps[1].width, 0.16f);
  EXPECT_EQ(w.stamps[1].length, 0.075f);
  EXPECT_NEAR(w.stamps[3].z, -0.11, 1e-12) << "the next at z - 0.11";
  EXPECT_EQ(w.trails.walkers.at(key).last_seen, 2u);
}

TEST(StepTrail, AJumpMovesTheMarkWithoutStampsAndAWalkerAheadCatchesUpAStepAFrame) {
  Walk w;
  w.step(1, 0.0, 0.0);
  // 7 m is past the 6 m of `kTrailJump` but within reach of the viewer.
  w.step(1, 7.0, 0.0);
  EXPECT_TRUE(w.stamps.empty());
  EXPECT_EQ(w.trails.walkers.at(1).x, 7.0);
  w.step(1, 7.0, 2.0);  // two steps and a half ahead
  // The marks go from z 0 to 0.72 and then to 1.44. The third call finds only 0.56 m left, less
  // than a step, and stamps nothing.
  w.step(1, 7.0, 2.0);
  w.step(1, 7.0, 2.0);
  EXPECT_EQ(w.stamps.size(), 4u) << "one step a frame, two frames";
  EXPECT_NEAR(w.trails.walkers.at(1).z, 1.44, 1e-12);
  // The reach test comes before the jump test, so the mark is not moved along.
  w.step(1, 30.0, 0.0);
  EXPECT_EQ(w.trails.walkers.at(1).x, 7.0) << "past 19 m from the viewer nothing happens";
}

TEST(StepTrail, AFullMapIgnoresNewWalkersWhileKnownOnesKeepStamping) {
  Walk w;
  // Standing on one spot does not matter, since entries are told apart by key alone.
  for (std::uint64_t key = 0; key < kMostWalkers; ++key) w.step(walker_key(2, static_cast<std::uint32_t>(key)), 0.0, 0.0);
  w.step(walker_key(3, 1), 0.0, 0.0);
  EXPECT_EQ(w.trails.walkers.size(), kMostWalkers);
  EXPECT_FALSE(w.trails.walkers.contains(walker_key(3, 1)));
  // 0.8 m is more than the 0.72 m step, so an entry made before the map was full still stamps.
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
  // Going towards +z, the sideways offset becomes x unchanged. For kind 2 of size 2, the step is
  // 0.25 × 2 + 0.35 = 0.85 m and the offset 0.07 × 2 = 0.14 m.
  const Case cases[] = {
      {"hooves: the print and two marks", 1, 1.0f, 0.8, {0.0, 0.17, -0.17}, 0.09f, 0.085f},
      {"kind 2 of size 2: 0.85 m steps, 0.14 m to either side", 2, 2.0f, 0.85, {0.14, -0.14}, 0.13f, 0.11f},
      {"kind 3 of size 0.62: 1.24 m apart", 3, 0.62f, 0.25, {0.62, -0.62}, 0.2f, 0.06f},
  };
  for (const Case& c : cases) {
    Walk w;
    w.step(1, 0.0, 0.0, c.kind, c.size);
    // Falling short leaves the mark at the start, so the next call measures the full step from
    // there again.
    w.step(1, 0.0, c.step - 1e-9, c.kind, c.size);
    EXPECT_TRUE(w.stamps.empty()) << c.name << ": short of a step";
    w.step(1, 0.0, c.step, c.kind, c.size);
    ASSERT_EQ(w.stamps.size(), c.xs.size()) << c.name;
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      // Rounded through float because `size` reaches `step_trail` as a float, and kind 3 uses it
      // directly as the offset.
      EXPECT_NEAR(w.stamps[i].x, static_cast<double>(static_cast<float>(c.xs[i])), 1e-6) << c.name << " " << i;
    }
    EXPECT_NEAR(w.stamps.back().width, c.width, 1e-6) << c.name;
    EXPECT_NEAR(w.stamps.back().length, c.length, 1e-6) << c.name;
  }
}

// A play world with the trails' inputs: snow cover `cover`, the snow height at 1000 m, the focus at `y`.
struct TrailWorld {
  ov_ecs::World world;
  ov_render::TrailWindow window;

  TrailWorld(float cover, double y) {
    ov_render::sky::Air air;
    // Only the snow row is filled in. No `SimHost` is inserted either, so active frames raise the
    // frame number without stamping any walker.
    air.sky[ov_render::sky::row(offsetof(ov_render::View, snow))] = {cover, 1000.0f, 80.0f, 0.0f};
    world.insert_resource(air);
    world.insert_resource(ov_world::origin::RenderOrigin{});
    world.insert_resource(game::Clock{100.0});
    world.insert_resource(ov_world::sky::Weather{});
    init_trails(world);
    world.spawn(ov_world::WorldPos{10.0, y, 20.0}, ov_world::streaming::StreamFocus{});
  }
  void frame(double t) {
    // The clock is set first because the step takes its time difference from it.
    world.resource_mut<game::Clock>().seconds = t;
    step_trails(world, window);
  }
  Trails& trails() { return world.resource_mut<Trails>(); }
};

TEST(TrailFrames, ClockSnowAndHeightDecideTheStamping) {
  struct Case {
    const char* name;
    float cover;
    double y;
    double second_frame;
    std::uint32_t frames;  // frames that stamped after two
  };
  // The last two rows lie on either side of 1000 − 250 = 750 m. With a cover of 0, height alone
  // decides them.
  const Case cases[] = {
      {"snow on the ground, clock running", 0.5f, 0.0, 100.1, 1},
      {"paused clock", 0.5f, 0.0, 100.0, 0},
      {"no snow, 251 m below the snow height", 0.0f, 749.0, 100.1, 0},
      {"no snow, 249 m below the snow height", 0.0f, 751.0, 100.1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrailWorld w(c.cover, c.y);
    // There is no earlier time to measure from, so dt is 0 and the step ends before counting the
    // frame.
    w.frame(100.0);  // the first frame has no step
    EXPECT_EQ(w.trails().frame, 0u);
    w.frame(c.second_frame);
    EXPECT_EQ(w.trails().frame, c.frames);
    // The time is stored even when nothing is stamped, so a pause does not turn into a long step
    // later.
    EXPECT_EQ(*w.trails().last_time, c.second_frame);
  }
}

TEST(TrailFrames, APausedClockStillQueuesTheMeltFade) {
  TrailWorld w(0.5f, 0.0);
  w.frame(100.0);
  // A drawn frame has cleared the picture and it holds prints, so a melt has something to fade.
  w.window.reset = false;
  w.window.marked = true;
  // Cover falls from 0.5 to 0.2 while the clock stands still, so the fade is melt alone: 0.3 × 1.5
  // = 0.45.
  w.world.resource_mut<ov_render::sky::Air>().sky[ov_render::sky::row(offsetof(ov_render::View, snow))][0] = 0.2f;
  w.frame(100.0);
  EXPECT_EQ(w.trails().frame, 0u);
  EXPECT_EQ(w.window.faded, 1u) << "the fill record of the melt";
  EXPECT_FLOAT_EQ(w.trails().last_snow, 0.2f);
  EXPECT_FLOAT_EQ(trail_fade(0.5f, 0.2f, 0.0f, 0.0f, 0.0), 0.45f);
  // Here the cover grows, so melt is 0 and only the falling snow's share is left, 0.001.
  EXPECT_FLOAT_EQ(trail_fade(0.2f, 0.5f, 0.6f, 0.5f, 0.5), 0.6f * 0.5f * 0.5f / 150.0f);
}

TEST(TrailFrames, BeastsByKindAndAlongTheirLeg) {
  // 14 is the first kind past the end of the tables.
  for (const std::uint8_t none : {5, 8, 14, 200}) EXPECT_FALSE(beast_print(none).has_value()) << int{none};
  EXPECT_EQ(beast_print(0)->type, 2u);
  EXPECT_EQ(beast_print(0)->width, 0.8f);
  EXPECT_EQ(beast_print(1)->type, 1u);
  EXPECT_EQ(beast_print(9)->width, 0.5f);
  EXPECT_EQ(beast_print(13)->type, 1u);
  // 2 m/s since tick 30, now tick 61 and half a tick on: (61 − 1 + 0.5 − 30) / 30 s along the leg.
  const std::array<double, 2> at = beast_place({0.0, 0.0}, {10.0, 0.0}, 2.0, 30, 61, 0.5);
  EXPECT_DOUBLE_EQ(at[0], 2.0 * 30.5 / 30.0);
  EXPECT_EQ(at[1], 0.0);
  // 869 ticks at 2 m/s would be about 58 m, cut to the 10 m leg.
  EXPECT_EQ(beast_place({0.0, 0.0}, {10.0, 0.0}, 2.0, 30, 900, 0.0)[0], 10.0) << "never past the leg's end";
  EXPECT_EQ(beast_place({3.0, 4.0}, {10.0, 0.0}, 0.0, 30, 900, 0.0), (std::array<double, 2>{3.0, 4.0}));
}

TEST(TrailFrames, UnseenWalkersArePrunedOnA64thFrame) {
  Trails trails;
  // Last seen in frames 0 and 1, these two fall on either side of the limit: in frame 128 their
  // ages are 128, which is forgotten, and 127, which stays.
  trails.walkers.emplace(1, TrailEntry{0.0, 0.0, 0, 0});
  trails.walkers.emplace(2, TrailEntry{0.0, 0.0, 1, 0});
  trails.frame = 127;
  prune_walkers(trails);
  EXPECT_EQ(trails.walkers.size(), 2u) << "not a 64th frame";
  trails.frame = 128;
  prune_walkers(trails);
  EXPECT_EQ(trails.walkers.size(), 1u);
  EXPECT_TRUE(trails.walkers.contains(2));
}

}  // namespace
}  // namespace ov_app::trails
