#include "ov_render/face/weather/trail_window.hpp"

#include "ov_base/random.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ov_render {
namespace {

// A placed window around (100, 100) (origin (76, 76)) that holds marks.
TrailWindow marked_window() {
  TrailWindow w;
  w.follow(100.0, 100.0, 0.0f, true);
  w.stamp({90.0, 90.0, 0.2f, 0.1f, {1, 0}, 0.5f});
  plan_trail_pass(w);
  return w;
}

TEST(TrailWindow, MovesClearTheBandsThatEnterTheSquare) {
  struct Case {
    double x, z;
    std::vector<Vec4> rects;  // the strip records, in order
    bool reset;
  };
  const double east = std::fmod(124.0 / 48.0, 1.0);
  const double west = std::fmod(72.0 / 48.0, 1.0);
  const double north = std::fmod(132.0 / 48.0, 1.0);  // 76 + 48 + the first 8 m
  const auto f = [](double v) { return static_cast<float>(v); };
  for (const Case& c : {
           Case{104.0, 100.0, {{f(east), 0, f(east + 4.0 / 48.0), 1}}, false},  // one 4 m step east
           Case{103.9, 100.0, {}, false},                                       // still the same square
           Case{96.0, 100.0, {{f(west), 0, f(west + 4.0 / 48.0), 1}}, false},   // one step west
           Case{100.0, 108.0 + 8.0, {{0, f(north - 8.0 / 48.0), 1, f(north + 8.0 / 48.0)}}, false},
           Case{148.0, 100.0, {}, true},  // 48 m: everything is stale
           Case{100.0, 40.0, {}, true},
       }) {
    TrailWindow w = marked_window();
    w.follow(c.x, c.z, 0.0f, true);
    ASSERT_EQ(w.quads.size(), c.rects.size()) << c.x << " " << c.z;
    EXPECT_EQ(w.strips, c.rects.size());
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(w.quads[i].rect[k], c.rects[i][k], 1e-6f) << c.x << " " << k;
      EXPECT_EQ(w.quads[i].shape, (Vec4{0, 0, 0, 0}));
    }
    EXPECT_EQ(w.reset, c.reset) << c.x << " " << c.z;
    EXPECT_EQ(w.origin[0], std::floor((c.x - 24.0) / 4.0) * 4.0);
  }
}

// The shaders find a world point's texel from the render-space point plus the view's (x, z), so those are the
// render origin's remainders, never negative, and the trails are off until a frame with trails placed them.
TEST(TrailWindow, TheViewValueCarriesTheOriginsRemaindersWhileTrailsAreOn) {
  const float s = static_cast<float>(1.0 / 48.0);
  const Vec4 off{0.0f, 0.0f, s, 0.0f};
  TrailWindow fresh;
  EXPECT_EQ(view_trail(fresh, {100.0, 0.0, 100.0}), off);
  struct Case {
    std::array<double, 3> origin;
    Vec4 expected;
  };
  for (const Case& c : {Case{{100.0, 7.0, 50.0}, {4.0f, 2.0f, s, 1.0f}},
                        Case{{-1.0, 0.0, -50.0}, {47.0f, 46.0f, s, 1.0f}},  // -1 is 47 past -48
                        Case{{-96.0, 0.0, 96.0}, {0.0f, 0.0f, s, 1.0f}},
                        Case{{-1e-17, 0.0, 48e6 + 0.5}, {0.0f, 0.5f, s, 1.0f}},  // a remainder of 48 is 0
                        Case{{std::nan(""), 0.0, 3.0}, {0.0f, 3.0f, s, 1.0f}}}) {
    TrailWindow w;
    w.follow(0.0, 0.0, 0.0f, true);
    const Vec4 v = view_trail(w, c.origin);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v[k], c.expected[k]) << c.origin[0] << " " << k;
    EXPECT_GE(v[0], 0.0f);
    EXPECT_LT(v[0], 48.0f);
  }
  // A frame without trails turns them off, and the next with trails on again.
  TrailWindow w = marked_window();
  w.follow(100.0, 100.0, 0.0f, false);
  EXPECT_EQ(view_trail(w, {1.0, 0.0, 2.0}), off);
  w.follow(100.0, 100.0, 0.0f, true);
  EXPECT_EQ(view_trail(w, {1.0, 0.0, 2.0}), (Vec4{1.0f, 2.0f, s, 1.0f}));
}

TEST(TrailWindow, FocusSnapsToFourMetres) {
  for (const auto& [x, origin] : std::vector<std::pair<double, double>>{{24.0, 0.0}, {27.9, 0.0}, {28.0, 4.0}, {-1.0, -28.0}}) {
    TrailWindow w;
    w.follow(x, x, 0.0f, true);
    EXPECT_EQ(w.origin[0], origin) << x;
    EXPECT_EQ(w.origin[1], origin) << x;
  }
  TrailWindow w = marked_window();
  w.follow(std::nan(""), 1e9, 0.0f, true);
  EXPECT_EQ(w.origin, (std::array<double, 2>{76.0, 76.0}));
}

TEST(TrailWindow, AStripPastTheFarEdgeWrapsIntoASecondRecord) {
  TrailWindow w;
  w.clear_strip(40.0, 16.0, TrailAxis::Z);  // 40 m to 56 m: 5/6 to 7/6
  ASSERT_EQ(w.quads.size(), 2u);
  EXPECT_EQ(w.strips, 2u);
  EXPECT_NEAR(w.quads[0].rect[1], 40.0 / 48.0, 1e-6);
  EXPECT_NEAR(w.quads[0].rect[3], 56.0 / 48.0, 1e-6);
  EXPECT_NEAR(w.quads[1].rect[1], 40.0 / 48.0 - 1.0, 1e-6);
  EXPECT_NEAR(w.quads[1].rect[3], 56.0 / 48.0 - 1.0, 1e-6);
  EXPECT_EQ(w.quads[1].rect[0], 0.0f);
  EXPECT_EQ(w.quads[1].rect[2], 1.0f);
}

TEST(TrailWindow, FadeAccumulatesUntilAWholeStepIsOwed) {
  TrailWindow w = marked_window();
  w.follow(100.0, 100.0, 0.002f, true);
  EXPECT_TRUE(w.quads.empty());
  EXPECT_EQ(w.faded, 0u);
  w.follow(100.0, 100.0, 0.002f, true);  // 0.004 owed: one 1/255 step, the rest carried
  ASSERT_EQ(w.quads.size(), 1u);
  EXPECT_EQ(w.faded, 1u);
  EXPECT_EQ(w.quads[0].rect, (Vec4{0, 0, 1, 1}));
  EXPECT_FLOAT_EQ(w.quads[0].shape[1], 1.0f / 255.0f);
  EXPECT_NEAR(w.fade_store, 0.004f - 1.0f / 255.0f, 1e-7f);
  w.follow(100.0, 100.0, 3.0f / 255.0f, true);
  ASSERT_EQ(w.quads.size(), 1u);
  EXPECT_NEAR(w.quads[0].shape[1], 3.0f / 255.0f, 1e-7f);
  // NaN and negative amounts owe nothing; an unmarked picture does not fade.
  const float kept = w.fade_store;
  w.follow(100.0, 100.0, std::nanf(""), true);
  w.follow(100.0, 100.0, -1.0f, true);
  EXPECT_EQ(w.fade_store, kept);
  TrailWindow fresh;
  fresh.follow(0.0, 0.0, 1.0f, true);
  EXPECT_TRUE(fresh.quads.empty());
}

TEST(TrailWindow, StampsNearTheEdgesAreCopiedAcrossThem) {
  struct Case {
    double x, z;
    std::size_t records;
    std::vector<std::array<float, 2>> centres;
  };
  // Origin (0, 0) after following (24, 24); the stamp's reach is 0.5 m.
  const float a = 0.2f / 48.0f, b = 47.9f / 48.0f, m = 24.0f / 48.0f;
  for (const Case& c : {Case{24.0, 24.0, 1, {{m, m}}}, Case{0.2, 24.0, 2, {{a, m}, {a + 1, m}}},
                        Case{47.9, 24.0, 2, {{b, m}, {b - 1, m}}},
                        Case{0.2, 47.9, 4, {{a, b}, {a + 1, b}, {a, b - 1}, {a + 1, b - 1}}}}) {
    TrailWindow w;
    w.follow(24.0, 24.0, 0.0f, true);
    w.stamp({c.x, c.z, 0.5f, 0.25f, {0.6f, 0.8f}, 0.7f});
    ASSERT_EQ(w.quads.size(), c.records) << c.x << " " << c.z;
    for (std::size_t i = 0; i < c.records; ++i) {
      const TrailQuad& q = w.quads[i];
      EXPECT_NEAR(q.middle[0], c.centres[i][0], 1e-6f);
      EXPECT_NEAR(q.middle[1], c.centres[i][1], 1e-6f);
      EXPECT_NEAR(q.rect[0], q.middle[0] - 0.5f / 48.0f, 1e-6f);
      EXPECT_NEAR(q.rect[3], q.middle[1] + 0.5f / 48.0f, 1e-6f);
      EXPECT_NEAR(q.middle[2], 0.5f / 48.0f, 1e-7f);
      EXPECT_NEAR(q.middle[3], 0.25f / 48.0f, 1e-7f);
      EXPECT_EQ(q.shape, (Vec4{1.0f, 0.7f, 0.6f, 0.8f}));
    }
    EXPECT_TRUE(w.marked);
  }
  // Outside the square, or before the window is placed: nothing.
  TrailWindow w;
  w.stamp({1.0, 1.0, 0.5f, 0.5f, {1, 0}, 1.0f});
  w.follow(24.0, 24.0, 0.0f, true);
  for (const auto& [x, z] : std::vector<std::pair<double, double>>{{48.0, 1.0}, {-0.01, 1.0}, {1.0, 48.0}}) w.stamp({x, z, 0.5f, 0.5f, {1, 0}, 1.0f});
  EXPECT_TRUE(w.quads.empty());
  EXPECT_FALSE(w.marked);
}

// The packed form of a stamp and the step-by-step one give the same bytes: footprints spread over and just
// past the square, on its edges, at −0, with NaN sizes, around foci far out (where the packed form hands
// every footprint on) and negative ones.
TEST(TrailWindow, EveryStampHasTheBytesOfTheStepByStepForm) {
  ov_base::Mulberry32 random(7);
  const auto unit = [&] { return random.next(); };
  for (const double focus : {24.0, 100.0, -100.0, -1000.5, 7.0e6, -3.3e9, 1.0e16, -2.0e17}) {
    TrailWindow packed;
    TrailWindow stepped;
    packed.follow(focus, focus, 0.0f, true);
    stepped.follow(focus, focus, 0.0f, true);
    const double x0 = packed.origin[0];
    const double z0 = packed.origin[1];
    std::vector<TrailStamp> stamps = {
        {x0, z0, 0.5f, 0.25f, {1, 0}, 0.5f},
        {x0 + 48.0, z0, 0.5f, 0.25f, {1, 0}, 0.5f},
        {std::nextafter(x0 + 48.0, 0.0), z0 + 24.0, 0.3f, 0.3f, {0, 1}, 1.0f},
        {-0.0, -0.0, 0.0f, 0.0f, {1, 0}, 0.5f},
        {x0 + 24.0, z0 + 24.0, NAN, 0.2f, {1, 0}, 0.5f},
        {x0 + 24.0, z0 + 24.0, 0.2f, NAN, {1, 0}, 0.5f},
        {x0 + 0.5, z0 + 47.5, 0.5f, 0.5f, {0.6f, 0.8f}, 0.7f},
    };
    for (int i = 0; i < 400; ++i) {
      stamps.push_back({x0 - 2.0 + 52.0 * unit(),
                        z0 - 2.0 + 52.0 * unit(),
                        static_cast<float>(0.6 * unit()),
                        static_cast<float>(0.6 * unit()),
                        {static_cast<float>(unit()), static_cast<float>(unit())},
                        static_cast<float>(unit())});
    }
    for (const TrailStamp& s : stamps) {
      packed.stamp(s);
      stepped.stamp_wrapped(s);
    }
    ASSERT_EQ(packed.quads.size(), stepped.quads.size()) << focus;
    EXPECT_EQ(std::memcmp(packed.quads.data(), stepped.quads.data(), packed.quads.size() * sizeof(TrailQuad)), 0)
        << focus;
    EXPECT_EQ(packed.marked, stepped.marked) << focus;
  }
}

TEST(TrailWindow, TheRecordPastTheListsCapacityIsDropped) {
  TrailWindow w;
  w.follow(24.0, 24.0, 0.0f, true);
  for (int i = 0; i < 255; ++i) w.stamp({0.2, 0.2, 0.5f, 0.5f, {1, 0}, 1.0f});  // 1020 records
  w.stamp({24.0, 24.0, 0.5f, 0.5f, {1, 0}, 0.25f});                             // the 1021st
  w.stamp({0.2, 0.2, 0.5f, 0.5f, {1, 0}, 0.5f});                                // 3 of 4 fit
  w.stamp({24.0, 24.0, 0.5f, 0.5f, {1, 0}, 0.75f});                             // none fits
  ASSERT_EQ(w.quads.size(), 1024u);
  EXPECT_EQ(w.quads[1020].shape[1], 0.25f);
  EXPECT_EQ(w.quads[1023].shape[1], 0.5f);
}

TEST(TrailPass, ResetAloneClearsAndAnEmptyFrameRecordsNothing) {
  TrailWindow w;
  w.follow(10.0, 10.0, 0.0f, true);
  TrailPassPlan plan = plan_trail_pass(w);
  EXPECT_TRUE(plan.pass);
  EXPECT_TRUE(plan.clear);
  EXPECT_EQ(plan.count, 0u);
  EXPECT_FALSE(w.reset);
  w.follow(10.0, 10.0, 0.0f, true);
  plan = plan_trail_pass(w);
  EXPECT_FALSE(plan.pass);
  // Strips, the fill record and stamps come as three runs.
  w = marked_window();
  w.follow(100.0, 100.0, 0.004f, true);
  w.follow(104.0, 104.0, 0.004f, true);
  w.stamp({100.0, 100.0, 0.3f, 0.2f, {1, 0}, 0.4f});
  plan = plan_trail_pass(w);
  EXPECT_TRUE(plan.pass);
  EXPECT_FALSE(plan.clear);
  EXPECT_EQ(plan.strip_end, 2u);
  EXPECT_EQ(plan.fill_end, 3u);
  EXPECT_EQ(plan.count, 4u);
  // Leaving the trails asks for one whole clear and stops the fade.
  w.follow(100.0, 100.0, 0.5f, false);
  EXPECT_TRUE(w.reset);
  EXPECT_FALSE(w.marked);
  EXPECT_EQ(w.fade_store, 0.0f);
  EXPECT_TRUE(plan_trail_pass(w).clear);
}

}  // namespace
}  // namespace ov_render
