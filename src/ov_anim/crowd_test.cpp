#include "ov_anim/crowd.hpp"

#include "ov_anim/testing/crowd_fixture.hpp"
#include "ov_anim/testing/people_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace ov_anim::crowd {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

const clip::ClipSet& people() { return testing::crowd_set().set; }

// A crowd of `count` people in a row along +x from `at`, one metre apart.
Crowd row_of(std::uint32_t count, Vec3 at = {}, Vec3 step = {1, 0, 0}) {
  Crowd crowd;
  testing::add_people(crowd, people(), count, 1, at, step);
  return crowd;
}

// Puts a figure at distance `d` along +z from the viewer at the origin.
void place(Crowd& crowd, std::uint32_t handle, float d) {
  CrowdMove move;
  move.position = {0, 0, d};
  crowd.set_move(handle, move);
}

TEST(CrowdPlan, BandsMoveOutwardOnlyTwoMetresPastABoundaryAndInwardAtOnce) {
  struct Case {
    float from;
    float to;
    std::uint8_t band;
  };
  // 22 × reach is the near band's edge, 60 × reach the middle band's, 150 m the far band's.
  const Case cases[] = {
      {200, 22, 1},           // coming from out of sight, exactly 22 m is middle
      {200, 150, kOutOfSight},  // exactly 150 m stays out of sight
      {200, 149.9f, 2},
      {100, 151, 2},   // far stays far until 152 m
      {100, 152, kOutOfSight},
      {10, 23, 0},     // 22 + 1 m stays near
      {10, 24, 1},     // 22 + 2 m becomes middle
      {40, 61.5f, 1},
      {40, 62, 2},
      {100, 21.9f, 0},  // coming closer changes band at once
  };
  for (const Case& c : cases) {
    Crowd crowd = row_of(1);
    place(crowd, 0, c.from);
    crowd.plan({}, kFrame);
    place(crowd, 0, c.to);
    crowd.plan({}, kFrame);
    EXPECT_EQ(crowd.figure(0).band, c.band) << c.from << " → " << c.to;
  }
}

TEST(CrowdPlan, AFarFigureIsDueAtItsHandlesFramesOfItsFarMode) {
  for (const std::uint32_t far_mode : {1u, 2u}) {
    Crowd crowd = row_of(6);
    crowd.far_mode = far_mode;
    crowd.budget = far_mode == 1 ? 1e9f : 1.5f;  // keeps the far mode as set
    for (std::uint32_t h = 0; h < 6; ++h) place(crowd, h, 100);
    crowd.plan({}, kFrame);
    EXPECT_EQ(crowd.figure(5).due, 1) << "never stepped: due at once";
    for (auto& f : crowd.figures) f.fresh = 1;
    for (int i = 0; i < 24; ++i) {
      crowd.plan({}, kFrame);
      EXPECT_EQ(crowd.figure(5).due, (5 + crowd.frame) % (4 * far_mode) == 0 ? 1 : 0) << crowd.frame;
    }
  }
}

// The renderer keeps a figure's bone rows while its pose generation stays: a figure gets a generation of its
// own when added and a new one exactly when a step writes its palette, and a figure not due this frame keeps
// both its generation and its palette bytes.
TEST(Crowd, APosesGenerationChangesExactlyWhenAStepWritesItsPalette) {
  Crowd crowd = row_of(6);
  crowd.budget = 1e9f;
  for (std::uint32_t h = 0; h < 6; ++h) place(crowd, h, h < 2 ? 5.0f : 100.0f);  // two near, four far
  std::vector<std::uint64_t> seen;
  for (const CrowdFigure& f : crowd.figures) seen.push_back(f.pose);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0u), 0);
  std::uint32_t kept = 0;
  for (int i = 0; i < 12; ++i) {
    crowd.plan({}, kFrame);
    std::vector<std::uint64_t> poses;
    std::vector<std::vector<Mat4>> palettes;
    for (std::uint32_t h = 0; h < 6; ++h) {
      poses.push_back(crowd.figure(h).pose);
      palettes.push_back(crowd.figure(h).palette);
    }
    run(crowd, nullptr, people(), SplitPlan{});
    for (std::uint32_t h = 0; h < 6; ++h) {
      const CrowdFigure& f = crowd.figure(h);
      if (f.due != 0) {
        EXPECT_NE(f.pose, poses[h]) << "frame " << i << ", figure " << h;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), f.pose), seen.end());
        seen.push_back(f.pose);
      } else {
        EXPECT_EQ(f.pose, poses[h]) << "frame " << i << ", figure " << h;
        EXPECT_TRUE(f.palette == palettes[h]) << "frame " << i << ", figure " << h;
        ++kept;
      }
    }
  }
  EXPECT_GT(kept, 20u);  // the far figures are stepped one frame in four
}

TEST(CrowdPlan, TheReachShrinksUnderLoadBeforeTheFarBandSlowsAndGrowsBackBelowEightyPercent) {
  Crowd crowd = row_of(400, {0, 0, 5}, {0, 0, 0});
  for (int i = 1; i <= 32; ++i) {
    crowd.plan({}, kFrame);
    EXPECT_NEAR(crowd.reach, 1.0f - 0.02f * static_cast<float>(i), 1e-4f);
    EXPECT_EQ(crowd.far_mode, 1u);
  }
  for (int i = 0; i < 4; ++i) crowd.plan({}, kFrame);
  EXPECT_EQ(crowd.reach, 0.35f);
  EXPECT_EQ(crowd.far_mode, 2u);
  EXPECT_EQ(crowd.band_counts[0], 400u);

  Crowd light = row_of(250, {0, 0, 5}, {0, 0, 0});
  light.reach = 0.5f;
  for (int i = 1; i <= 60; ++i) {
    light.plan({}, kFrame);
    EXPECT_NEAR(light.reach, std::min(0.5f + 0.01f * static_cast<float>(i), 1.0f), 1e-4f);
  }

  Crowd gone = row_of(3, {0, 0, 500}, {0, 0, 0});
  gone.reach = 0.9f;
  gone.plan({}, kFrame);
  EXPECT_EQ(gone.due, 0u);
  EXPECT_NEAR(gone.reach, 0.91f, 1e-6f);
}

TEST(CrowdPlan, TheSortKeepsHandlesPointingAtTheirFigures) {
  Crowd crowd = row_of(5, {0, 0, 10}, {0, 0, 30});  // bands near, middle, far, far, far
  crowd.set_activity(people(), 4, 4);              // the farthest plays a talk clip, the others nothing
  crowd.plan({}, kFrame);
  for (std::uint32_t h = 0; h < 5; ++h) EXPECT_EQ(crowd.figure(h).handle, h);
  // A playing clip sorts before none; then by band, ties in their old order.
  std::vector<std::uint32_t> order;
  for (const CrowdFigure& f : crowd.figures) order.push_back(f.handle);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 0, 1, 2, 3}));
}

// The plan sorts by the clip each figure's main track plays now: clips the steps pick (idle variants, talk),
// activities set between frames and bands that change as the viewer walks by, frame after frame, against a
// stable sort of the previous order keyed from the animators themselves.
TEST(CrowdPlan, EveryPlanOrdersTheFiguresByTheClipTheyPlayNow) {
  Crowd crowd = row_of(40, {-20, 0, 0}, {1, 0, 0});
  for (std::uint32_t h = 0; h < 40; ++h) crowd.set_activity(people(), h, static_cast<std::uint16_t>(h % 5));
  const auto key = [&](std::uint32_t h) {
    const CrowdFigure& f = crowd.figure(h);
    const auto& playing = f.animator->track.playing;
    const std::uint32_t clip = playing ? playing->clip : 0xFFFFu;
    return clip * 4u + (f.band == kOutOfSight ? 3u : f.band);
  };
  std::uint32_t moved = 0;
  for (int t = 0; t < 240; ++t) {
    if (t % 30 == 0) {
      for (std::uint32_t h = 0; h < 40; ++h) {
        crowd.set_activity(people(), h, static_cast<std::uint16_t>((h + static_cast<std::uint32_t>(t) / 30) % 5));
      }
    }
    std::vector<std::uint32_t> before;
    for (const CrowdFigure& f : crowd.figures) before.push_back(f.handle);
    crowd.plan({-40.0f + 0.5f * static_cast<float>(t), 0, 30}, kFrame);
    std::vector<std::uint32_t> expected = before;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    std::vector<std::uint32_t> order;
    for (const CrowdFigure& f : crowd.figures) order.push_back(f.handle);
    ASSERT_EQ(order, expected) << "frame " << t;
    moved += order != before ? 1 : 0;
    run(crowd, nullptr, people(), {});
  }
  EXPECT_GT(moved, 20u);  // the order did change, often
}

TEST(Crowd, ARemovedHandleIsFreedAndReused) {
  Crowd crowd = row_of(1);
  crowd.remove(0);
  EXPECT_EQ(crowd.handles, std::vector<std::uint32_t>{kFreeHandle});
  EXPECT_EQ(crowd.free, std::vector<std::uint32_t>{0});
  testing::add_people(crowd, people(), 1, 7, {}, {});
  EXPECT_EQ(crowd.figures.back().handle, 0u);
  EXPECT_EQ(crowd.handles, std::vector<std::uint32_t>{0});

  Crowd three = row_of(3);
  three.remove(0);  // the last figure moves into its place
  EXPECT_EQ(three.handles[2], 0u);
  EXPECT_EQ(three.figure(2).handle, 2u);
}

TEST(Crowd, OnlyANewClipOnModelRestartsTheFigure) {
  Crowd crowd = row_of(1);
  crowd.bodies.push_back(crowd.bodies[0]);
  crowd.bodies[1].joints.resize(5);
  crowd.set_clip(0, ClipOn{1, std::nullopt});
  CrowdFigure& f = crowd.figure(0);
  EXPECT_EQ(f.clip_on_palette.size(), 5u);
  f.fresh = 1;
  f.clip_on_palette[0][12] = 3.0f;
  crowd.set_clip(0, ClipOn{1, std::vector<Mat4>(5, kIdentityMatrix)});
  EXPECT_EQ(f.fresh, 1);
  EXPECT_EQ(f.clip_on_palette[0][12], 3.0f);
  EXPECT_TRUE(f.clip_on->fit.has_value());
  crowd.set_clip(0, ClipOn{0, std::nullopt});
  EXPECT_EQ(f.fresh, 0);
  EXPECT_EQ(f.clip_on_palette.size(), crowd.bodies[0].joints.size());
  crowd.set_clip(0, std::nullopt);
  EXPECT_TRUE(f.clip_on_palette.empty());
}

TEST(Crowd, AMoveThatIsNotFiniteKeepsTheLastFinitePlaceAndDropsItsOptions) {
  Crowd crowd = row_of(1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  CrowdMove good;
  good.position = {1, 2, 3};
  good.heading = 0.5f;
  crowd.set_move(0, good);
  CrowdMove bad;
  bad.position = {nan, 0, 0};
  bad.heading = inf;
  bad.look = Vec3{0, nan, 0};
  bad.ground = -inf;
  bad.ladder = std::array<float, 4>{0, nan, 1, 0.28f};
  bad.snap = 1;
  crowd.set_move(0, bad);
  const CrowdMove& m = crowd.figure(0).move;
  EXPECT_EQ(m.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(m.heading, 0.5f);
  EXPECT_FALSE(m.look || m.ground || m.ladder);
  EXPECT_EQ(m.snap, 1);
}

TEST(CrowdSplit, ChunksHoldAboutSixtyFourDueFigures) {
  struct Case {
    std::uint64_t count, due, workers, parts, run;
  };
  const Case cases[] = {
      {1000, 1, 4, 0, 0},      // chunk 64,000: all on the caller
      {100, 100, 4, 0, 0},     // 100 / 64 = 1 chunk
      {10, 0, 4, 0, 0},
      {130, 130, 4, 2, 65},
      {1000, 1000, 4, 5, 200},  // 15 chunks, 5 threads
      {1001, 1001, 3, 4, 251},
      {1000, 500, 1, 2, 500},
      {10000, 10000, 32, 33, 304},
  };
  for (const Case& c : cases) {
    const SplitPlan p = split_plan(c.count, c.due, c.workers);
    EXPECT_EQ(p.parts, c.parts) << c.count << " " << c.due;
    EXPECT_EQ(p.run, c.run) << c.count << " " << c.due;
  }
}

TEST(Crowd, FiguresOfOneRigShareOneJointsTableAndATableNoFigureHoldsIsDropped) {
  Crowd crowd = row_of(3);
  const auto add_body = [&](float thigh_scale, std::uint32_t seed) {
    BodyProportions p = testing::default_measures();
    p.thigh *= thigh_scale;
    return crowd.add(person_animator(people(), seed, p), 0, {}, 0, {}, std::nullopt, std::nullopt);
  };
  const std::uint32_t tall = add_body(1.1f, 7);
  const auto joints = [&](std::uint32_t h) { return crowd.figure(h).animator->joints.get(); };
  EXPECT_EQ(joints(1), joints(0));
  EXPECT_EQ(joints(2), joints(0));
  EXPECT_NE(joints(tall), joints(0));
  for (const std::uint32_t h : {0u, 1u, 2u, tall}) {
    ASSERT_NE(joints(h), nullptr);
    EXPECT_TRUE(joints(h)->matches(crowd.figure(h).animator->rig)) << "handle " << h;
  }
  EXPECT_EQ(crowd.rigs.size(), 2u);
  crowd.remove(tall);
  const std::uint32_t small = add_body(0.9f, 8);
  EXPECT_EQ(crowd.rigs.size(), 2u) << "the tall rig's table outlived its figure";
  EXPECT_TRUE(joints(small)->matches(crowd.figure(small).animator->rig));
  EXPECT_EQ(joints(add_body(1.0f, 9)), joints(0));
}

TEST(Crowd, ThePostureBonesAreTheBonesThePostureTurnsOrShifts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Quat rotation;
    Vec3 offset;
    bool listed;
  };
  const Case cases[] = {
      {"at rest", {}, {}, false},
      {"turned at the bound", {0.001f, 0, 0, 0.9999995f}, {}, true},
      {"turned less than the bound", {0, 0, 0, 0.9999996f}, {}, false},
      {"a rotation not a number", {0, 0, 0, nan}, {}, false},
      {"an offset of -0", {}, {0, -0.0f, 0}, true},
      {"the smallest offset", {}, {0, 0, std::numeric_limits<float>::denorm_min()}, true},
      {"an offset not a number", {}, {nan, 0, 0}, true},
  };
  for (const Case& c : cases) {
    Crowd crowd = row_of(0);
    animator::Animator a = person_animator(people(), 3, testing::default_measures());
    const std::size_t n = a.posture.rotations.size();
    a.posture = Pose::identity(n);
    a.posture.rotations[4] = c.rotation;
    a.posture.offsets[4] = c.offset;
    const animator::Animator& added =
        *crowd.figure(crowd.add(std::move(a), 0, {}, 0, {}, std::nullopt, std::nullopt)).animator;
    EXPECT_EQ(added.posture_size, n) << c.name;
    ASSERT_EQ(added.posture_bones.size(), c.listed ? 1u : 0u) << c.name;
    if (!c.listed) continue;
    const animator::PostureBone& b = added.posture_bones[0];
    EXPECT_EQ(b.bone, 4) << c.name;
    EXPECT_EQ(std::memcmp(&b.rotation, &c.rotation, sizeof(Quat)), 0) << c.name;
    EXPECT_EQ(std::memcmp(&b.offset, &c.offset, sizeof(Vec3)), 0) << c.name;
  }
}

TEST(CrowdSplit, AfterAddsAndRemovesEachPartWalksItsDueFiguresOnceInMemoryOrder) {
  Crowd crowd = row_of(40, {-20, 0, 5});
  const FixedGround ground(0.0f);
  std::vector<std::unique_ptr<animator::Animator>> held;
  for (std::uint32_t t = 0; t < 12; ++t) {
    if (t % 3 == 1) {  // one out and one in, under the freed handle: the count stays
      crowd.remove(crowd.figures[t].handle);
      // The freed animator's block is taken meanwhile, so that the new animator lies elsewhere.
      held.push_back(std::make_unique<animator::Animator>());
      testing::add_people(crowd, people(), 1, 100 + t, {-20.0f + static_cast<float>(t), 0, 6}, {});
    }
    if (t == 8) crowd.remove(crowd.figures[3].handle);
    crowd.plan({}, kFrame);
    const std::uint64_t count = crowd.figures.size();
    const SplitPlan split{4, (count + 3) / 4};
    run(crowd, &ground, people(), split);
    std::vector<int> walked(count, 0);
    ASSERT_EQ(crowd.walk_starts.size(), split.parts + 1);
    for (std::uint64_t a = 0; a < split.parts; ++a) {
      for (std::uint64_t k = crowd.walk_starts[a]; k < crowd.walk_starts[a + 1]; ++k) {
        const WalkStep& step = crowd.walk[k];
        ASSERT_LT(step.index, count);
        EXPECT_EQ(step.index / split.run, a) << "frame " << t << ": figure " << step.index << " in part " << a;
        EXPECT_EQ(step.at, reinterpret_cast<std::uintptr_t>(crowd.figures[step.index].animator.get()));
        if (k > crowd.walk_starts[a]) {
          EXPECT_LT(crowd.walk[k - 1].at, step.at) << "frame " << t;
        }
        walked[step.index] += 1;
      }
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      EXPECT_EQ(walked[i], crowd.figures[i].due) << "frame " << t << ", figure " << i;
    }
  }
}

TEST(GroundQueries, TheLooseGroundKeepsNearHeightsAndTheFixedOneIsFlat) {
  const FixedGround fixed(2.5f);
  EXPECT_EQ(fixed.height_at(100, -3), 2.5f);
  struct Case {
    float ground, reference, expected;
  };
  for (const Case c : {Case{2.5f, 2.0f, 2.5f}, Case{2.5f, 1.6f, 1.6f}, Case{2.5f, 3.29f, 2.5f}}) {
    const FixedGround g(c.ground);
    EXPECT_EQ(loose_ground(&g, c.reference).height_at(0, 0), c.expected);
  }
  EXPECT_EQ(loose_ground(nullptr, 4.0f).height_at(0, 0), 4.0f);
}

// ---- The figure step ----

// One figure in the near band stepped every frame over flat ground at height 0.
struct Walker {
  Crowd crowd = row_of(1);
  FixedGround ground{0.0f};
  CrowdFigure& f() { return crowd.figure(0); }
  void frame(Vec3 at, float dt = kFrame, std::uint8_t snap = 0) {
    CrowdMove move = f().move;
    move.position = at;
    move.snap = snap;
    crowd.set_move(0, move);
    crowd.plan(at, dt);
    run(crowd, &ground, people(), SplitPlan{});
  }
  float lag() {
    const Vec3 d = f().shown - f().move.position;
    return std::sqrt(d.x * d.x + d.z * d.z);
  }
};

TEST(CrowdStep, AJumpOfFiveMetresShowsNoLag) {
  Walker w;
  for (int i = 0; i < 10; ++i) w.frame({0, 0, -0.02f * static_cast<float>(i)});
  w.frame({0, 0, -5.2f});
  EXPECT_EQ(w.f().shown, (Vec3{0, 0, -5.2f}));
  EXPECT_EQ(w.f().lag.lag, 0.0f);
}

TEST(CrowdStep, AStartingWalkerTrailsUpToItsPeakLagThenCatchesUpWithAThirdOfASecond) {
  Walker w;
  w.frame({});
  std::vector<float> lags;
  for (int i = 1; i <= 60; ++i) {
    w.frame({0, 0, -1.4f * kFrame * static_cast<float>(i)});
    lags.push_back(w.f().lag.lag);
  }
  const auto peak = std::max_element(lags.begin(), lags.end()) - lags.begin() + 1;
  EXPECT_NEAR(lags[static_cast<std::size_t>(peak - 1)], 0.2124f, 1e-3f);
  EXPECT_GE(peak, 19);
  EXPECT_LE(peak, 20);
  EXPECT_NEAR(w.lag(), lags.back(), 1e-4f);
  const float decay = std::exp(-kFrame / 0.3f);
  for (std::size_t i = 25; i < lags.size(); ++i) EXPECT_NEAR(lags[i] / lags[i - 1], decay, 1e-4f) << i;
}

TEST(CrowdStep, ASnapPlantsTheFeetWhereTheFigureNowStands) {
  // The feet left far behind by a huge origin shift, or made no numbers by a shift that is not one and then
  // stood on (the stance's sway spring takes the bad feet in), are planted and the stance restarted by a snap.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Vec3 shift : {Vec3{1e6f, 0, 0}, Vec3{4.5f, 1.0f, nan}}) {
    Walker w;
    for (int i = 0; i < 10; ++i) w.frame({});
    w.crowd.shift_origin(shift);
    w.frame({0.5f, 0, 0}, 0.0f);  // a frame of no time leaves the feet where the shift put them
    for (int i = 0; i < 3; ++i) w.frame({0.5f, 0, 0});
    w.frame({0.5f, 0, 0}, kFrame, 1);
    for (const feet::Foot& foot : w.f().animator->figure.feet.feet) {
      EXPECT_LT(std::fabs(foot.position.x - 0.5f), 0.5f) << shift.x;
    }
    for (const Mat4& m : w.f().palette) {
      for (const float v : m) ASSERT_TRUE(std::isfinite(v)) << shift.x;
    }
  }
}

TEST(CrowdStep, AFrameOfNoTimeMovesNoSpringGripOrLag) {
  // A subnormal frame time counts as none (a speed divided by it would overflow).
  for (const float no_time : {0.0f, 6e-42f}) {
    Walker w;
    w.crowd.bodies.push_back(w.crowd.bodies[0]);
    w.crowd.set_clip(0, ClipOn{1, std::nullopt});
    for (int i = 0; i <= 12; ++i) w.frame({0, 0, -1.4f * kFrame * static_cast<float>(i)});
    const CrowdFigure& f = w.f();
    const Lag lag = f.lag;
    const Vec3 shown = f.shown;
    const std::array<float, 2> grips = f.grips;
    const Vec3 position = f.move.position;
    const animator::Animator before = *f.animator;
    w.frame(position, no_time);
    const animator::Animator& a = *w.f().animator;
    EXPECT_EQ(w.f().lag.lag, lag.lag);
    EXPECT_EQ(w.f().shown, shown);
    EXPECT_EQ(w.f().grips, grips);
    EXPECT_EQ(a.walk_spring.x, before.walk_spring.x);
    EXPECT_EQ(a.lean_spring.x, before.lean_spring.x);
    EXPECT_EQ(a.bank_spring.x, before.bank_spring.x);
    EXPECT_EQ(a.clock, before.clock);
    for (const Mat4& m : w.f().palette) {
      for (const float v : m) ASSERT_TRUE(std::isfinite(v)) << no_time;
    }
  }
}

TEST(CrowdStep, AtFullWalkTheMainTrackIsNotStepped) {
  Walker w;
  for (int i = 0; i <= 120; ++i) w.frame({0, 0, -2.0f * kFrame * static_cast<float>(i)});
  ASSERT_GE(w.f().animator->walk, 0.999f);
  const float time = w.f().animator->track.playing->time;
  w.frame({0, 0, -2.0f * kFrame * 121.0f});
  EXPECT_EQ(w.f().animator->track.playing->time, time);
}

TEST(CrowdStep, ARestingFigureKeepsItsEyesShut) {
  Walker w;
  w.crowd.set_activity(people(), 0, 5);
  for (int i = 0; i < 5; ++i) w.frame({});
  const auto& set = people();
  for (const std::uint64_t eye : set.look_bones->eyes) EXPECT_EQ(w.f().animator->pose.scales[eye], 0.02f);
  Walker awake;
  for (int i = 0; i < 15; ++i) awake.frame({});  // between the first blink and a second one
  for (const std::uint64_t eye : set.look_bones->eyes) EXPECT_NE(awake.f().animator->pose.scales[eye], 0.02f);
}

TEST(CrowdStep, HandsApartCloseOnlyTheRightGripAndTogetherBoth) {
  struct Case {
    bool together;
    std::array<float, 2> grips;
  };
  for (const Case c : {Case{false, {0, 1}}, Case{true, {1, 1}}}) {
    Walker w;
    w.crowd.bodies.push_back(w.crowd.bodies[0]);
    w.crowd.set_clip(0, ClipOn{1, std::nullopt});
    animator::Animator& a = *w.f().animator;
    // The right arm hung from the left hand, all its bones of no length, holds both hands at one point.
    if (c.together) {
      a.rig.bones[12].parent = 11;
      for (const std::size_t b : {12, 13, 14}) a.rig.bones[b].offset = {};
      a.joints = w.crowd.joints_of(a.rig);  // the step reads the rig through the crowd's table
    }
    w.frame({});
    EXPECT_NEAR(w.f().grips[1], 6.0f * kFrame, 1e-6f);
    for (int i = 0; i < 30; ++i) w.frame({});
    const float apart = length(a.model.positions[11] - a.model.positions[14]);
    EXPECT_EQ(apart < 0.3f, c.together) << apart;
    EXPECT_EQ(w.f().grips, c.grips);
  }
  Walker bare;
  for (int i = 0; i < 10; ++i) bare.frame({});
  EXPECT_EQ(bare.f().grips, (std::array<float, 2>{0, 0}));
}

// The step adds the posture through the bones it moves; a figure with every bone listed adds it over the whole
// list, as the sum over the posture itself does. A posture of -0 offsets, a smallest offset, a turn at the bound
// and one below it must step to the same bits either way, walking and standing.
TEST(CrowdStep, ThePostureThroughItsMovedBonesGivesTheBitsOfTheWholePosture) {
  std::array<Crowd, 2> crowds;
  for (Crowd& crowd : crowds) {
    testing::add_people(crowd, people(), 0, 1, {}, {});
    animator::Animator a = person_animator(people(), 5, testing::default_measures());
    a.posture.offsets[2] = {-0.0f, 0, -0.0f};
    a.posture.offsets[8] = {0, std::numeric_limits<float>::denorm_min(), 0};
    a.posture.rotations[13] = {0.001f, 0, 0, 0.9999995f};
    a.posture.rotations[14] = {0, 0, 0, 0.9999996f};
    crowd.add(std::move(a), 0, {}, 0, {}, std::nullopt, std::nullopt);
  }
  animator::Animator& whole = *crowds[1].figure(0).animator;
  ASSERT_LT(crowds[0].figure(0).animator->posture_bones.size(), whole.posture.rotations.size());
  whole.posture_bones.clear();
  for (std::size_t i = 0; i < whole.posture.rotations.size(); ++i) {
    whole.posture_bones.push_back(
        {static_cast<std::uint16_t>(i), whole.posture.rotations[i], whole.posture.offsets[i]});
  }
  const FixedGround ground(0.0f);
  for (int t = 0; t < 90; ++t) {
    for (Crowd& crowd : crowds) {
      CrowdMove move = crowd.figure(0).move;
      move.position = {0, 0, -0.025f * static_cast<float>(std::min(t, 50))};
      crowd.set_move(0, move);
      crowd.plan({}, kFrame);
      run(crowd, &ground, people(), SplitPlan{});
    }
    const CrowdFigure& a = crowds[0].figure(0);
    const CrowdFigure& b = crowds[1].figure(0);
    ASSERT_EQ(std::memcmp(a.palette.data(), b.palette.data(), a.palette.size() * sizeof(Mat4)), 0) << "frame " << t;
    const Pose& p = a.animator->pose;
    const Pose& q = b.animator->pose;
    ASSERT_EQ(std::memcmp(p.offsets.data(), q.offsets.data(), p.offsets.size() * sizeof(Vec3)), 0) << "frame " << t;
    ASSERT_EQ(std::memcmp(p.rotations.data(), q.rotations.data(), p.rotations.size() * sizeof(Quat)), 0)
        << "frame " << t;
  }
}

TEST(CrowdStep, TheLadderOfNoHeightIsNotClimbedAndAFiniteSnappedMoveGivesFinitePalettes) {
  Walker w;
  w.crowd.set_activity(people(), 0, 7);
  for (const float h : {0.0f, -1.0f, 3.6e-43f, 3.2f}) {  // none, below, subnormal, a real ladder
    CrowdMove move = w.f().move;
    move.ladder = std::array<float, 4>{0, h, 3, 0.28f};
    w.crowd.set_move(0, move);
    for (int i = 0; i < 20; ++i) w.frame({0, 0.05f * static_cast<float>(i), 0});
    for (const Mat4& m : w.f().palette) {
      for (const float v : m) ASSERT_TRUE(std::isfinite(v)) << h;
    }
  }
}

}  // namespace
}  // namespace ov_anim::crowd
