/*
 * Checks the wake maths one stage at a time with hand-built inputs, without a simulation or a
 * renderer. Bodies, boats and splashes are turned into `WakeSource` entries, a list of such
 * sources is cut down to the nearest splats inside a window, and the fixed time step, the window's
 * placement and its ground are checked apart from that. Expected numbers are written out as
 * formulas, and the choice of splats is also held against a plain stable sort over random and
 * deliberately awkward scenes. The tests share no state, only small helpers that build inputs or
 * restate a formula.
 */
#include "ov_app/present/water/wakes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace ov_app::wakes {
namespace {

// Builds a body at the fixed place (10, 0, 20), which the expected source positions below are
// measured from. Kind 3 gets radius 0.7 and the other kinds 0.4; the depth goes in as
// `footing_value`, in metres.
ov_sim::view::EntityView body(std::uint8_t kind, double depth, std::array<double, 3> vel = {}) {
  ov_sim::view::EntityView v;
  v.kind = kind;
  v.pos = {10.0, 0.0, 20.0};
  v.vel = vel;
  v.radius = kind == 3 ? 0.7 : 0.4;
  v.footing_value = depth;
  return v;
}

// Smoothstep, restated here so that expectations can be written as ramps. The clamp comes first,
// so arguments past either end give exactly 0 or 1; 0.5 gives 0.25 × 2 = 0.5.
float smooth_of(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v * v * (3.0f - 2.0f * v);
}

TEST(WakeBodies, WhoMakesAWakeAndHowMany) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    double depth;
    std::uint32_t partner;
    std::uint32_t aboard;
    std::size_t sources;
  };
  // The first two cases bracket the least depth: 0.02 m makes nothing, 0.03 m does. A partner
  // silences kind 4 but not kind 3, so a ridden horse and its rider leave one pair of sources
  // between them, while `aboard` silences either kind.
  const Case cases[] = {
      {"2 cm of water", 4, 0.02, 0, 0, 0},     {"3 cm of water", 4, 0.03, 0, 0, 1},
      {"a rider", 4, 0.8, 9, 0, 0},            {"a ridden horse", 3, 0.8, 9, 0, 2},
      {"a horse aboard", 3, 0.8, 9, 1, 0},     {"a person aboard", 4, 0.8, 0, 1, 0},
      {"a loose horse", 3, 0.8, 0, 0, 2},      {"a dry foe", 2, 0.0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ov_sim::view::EntityView v = body(c.kind, c.depth);
    v.partner = c.partner;
    v.aboard = c.aboard;
    std::vector<WakeSource> out;
    body_wake(v, 1.0, out);
    EXPECT_EQ(out.size(), c.sources) << c.name;
  }
}

TEST(WakeBodies, HorsesLegsPersonsAndSwimmers) {
  // A fording horse along +x at 2 m/s: two sources 1.5 m apart, a quarter stride apart in phase.
  std::vector<WakeSource> out;
  // The clock is 0, so the first source's stride phase is 0 and the second's a quarter turn on.
  // The two lie 0.75 m ahead of and behind x = 10 along the velocity.
  body_wake(body(3, 0.3, {2.0, 0.0, 0.0}), 0.0, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[0].x, 10.75);
  EXPECT_DOUBLE_EQ(out[1].x, 9.25);
  EXPECT_DOUBLE_EQ(out[0].z, 20.0);
  // The depth factor: 0.3 m over 0.6 m. The person below has 0.1 / 0.6 = 1/6 by the same rule, and
  // from 0.6 m on it stays at 1, as for the horse standing in 0.9 m.
  const float d = 0.5f;
  // At 2 m/s the ramp's argument is 1.95 / 0.35, far past 1, so `base` is its full 0.75. The
  // presses come to 0.55 × 0.03 = 0.0165 and 1.0 × 0.03 = 0.03.
  const float base = 0.75f * smooth_of((2.0f - 0.05f) / 0.35f);
  EXPECT_FLOAT_EQ(out[0].press, (0.25f + 0.4f * base) * 0.06f * d);  // sin 0
  EXPECT_FLOAT_EQ(out[1].press, (0.25f + 1.0f * base) * 0.06f * d);  // sin π/2
  EXPECT_FLOAT_EQ(out[0].radius, 0.55f);
  EXPECT_FLOAT_EQ(out[0].drag, 2.5f * d);
  // Here the ramp is still rising: smoothstep of 0.4 is 0.352, so `gait` is about 0.563 and the
  // foam about 0.366.
  const float gait = 1.6f * smooth_of((2.0f - 1.0f) / 2.5f);
  EXPECT_FLOAT_EQ(out[1].foam, 1.3f * gait * d);

  // A horse standing in water: both at its place, no foam, the least press.
  out.clear();
  // Without speed there is no direction to spread the two sources along and no stride term in the
  // press, so the odd clock value of 3.7 must not show in the results.
  body_wake(body(3, 0.9), 3.7, out);
  ASSERT_EQ(out.size(), 2u);
  for (const WakeSource& s : out) {
    EXPECT_EQ(s.x, 10.0);
    EXPECT_EQ(s.foam, 0.0f);
    EXPECT_FLOAT_EQ(s.press, 0.25f * 0.06f * 1.0f);
  }

  // A person in 0.1 m of water: d = 1/6, foam scaled by 0.3.
  out.clear();
  body_wake(body(4, 0.1, {0.0, 0.0, 3.5}), 0.0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FLOAT_EQ(out[0].drag, 2.5f / 6.0f);
  // At 3.5 m/s the ramp is just full, (3.5 − 0.7) / 2.8 = 1, which leaves 0.5 × 0.3 = 0.15 of
  // foam.
  EXPECT_FLOAT_EQ(out[0].foam, 0.5f * smooth_of((3.5f - 0.7f) / 2.8f) * 0.3f);
  EXPECT_FLOAT_EQ(out[0].radius, 0.4f);

  // A still swimmer bobs between 0.75 and 1.25 of its press, without foam.
  float low = 1.0f, high = 0.0f;
  // Two seconds of clock in steps of 0.01 s, long and fine enough for the bob to come close to
  // both of its ends. `low` and `high` start outside the range so that the first sample replaces
  // them.
  for (int k = 0; k < 200; ++k) {
    out.clear();
    ov_sim::view::EntityView v = body(4, 2.0);
    v.footing_b2 = 1;
    body_wake(v, k * 0.01, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].foam, 0.0f);
    EXPECT_FLOAT_EQ(out[0].radius, 0.64f);
    low = std::min(low, out[0].press);
    high = std::max(high, out[0].press);
  }
  // The first two checks bound the bob, 0.03375 to 0.05625, with a little slack for float
  // rounding. The last two require that it really gets near both ends; a constant press would pass
  // the first pair alone.
  EXPECT_GE(low, 0.045f * 0.75f - 1e-7f);
  EXPECT_LE(high, 0.045f * 1.25f + 1e-7f);
  EXPECT_LT(low, 0.045f * 0.76f);
  EXPECT_GT(high, 0.045f * 1.24f);
}

TEST(WakeBoats, HullAndOars) {
  struct Case {
    double speed;
    int oars;
    std::size_t sources;
    float hull_foam;  // on each of the three hull splats
  };
  // The hull foam has levelled off at 1.2 by 3 m/s, and 4 m/s adds nothing. At 1.9 m/s the ramp is
  // at its middle, so the foam is 0.6. Each oar in use adds one source to the hull's three.
  const Case cases[] = {{0.0, 0, 3, 0.0f}, {3.0, 0, 3, 1.2f}, {4.0, 1, 4, 1.2f}, {1.9, 2, 5, 1.2f * smooth_of(0.5f)}};
  for (const Case& c : cases) {
    BoatWakeInput boat;
    boat.position = {100.0, 0.0, 50.0};
    boat.velocity = {0.0, 0.0, c.speed};
    boat.forward = {0.0, 1.0};
    boat.length = 4.0;
    boat.width = 1.0;
    for (int k = 0; k < c.oars; ++k) boat.oars[k] = {1, {99.0 + 2 * k, 0.0, 50.0}, {2.0, 0.0, 0.0}};
    // The list starts with one entry to show that `boat_wake` appends and leaves what is there;
    // the hull's splats are therefore at 1 to 3 and the blades from 4.
    std::vector<WakeSource> out{WakeSource{}};
    boat_wake(boat, out);
    ASSERT_EQ(out.size(), c.sources + 1) << c.speed;
    // Bow, middle and stern, in that order: 0.35 of the 4 m length either way along `forward`, so
    // 50 ± 1.4.
    EXPECT_DOUBLE_EQ(out[1].z, 51.4);
    EXPECT_DOUBLE_EQ(out[2].z, 50.0);
    EXPECT_DOUBLE_EQ(out[3].z, 48.6);
    for (std::size_t k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(out[k].foam, c.hull_foam) << c.speed << " splat " << k;
    EXPECT_FLOAT_EQ(out[1].radius, 0.55f);
    for (std::size_t k = 4; k < out.size(); ++k) {
      EXPECT_FLOAT_EQ(out[k].radius, 0.22f);
      EXPECT_FLOAT_EQ(out[k].drag, 12.0f);
      EXPECT_FLOAT_EQ(out[k].foam, 2.0f * smooth_of(1.5f / 1.5f));
    }
  }
}

TEST(WakeSplashes, FadeOverHalfASecond) {
  std::vector<Splash> splashes{{{1.0, 0.0, 2.0}, 2.0, 0.0}};
  // A strength of 2 gives no more than these full values, which are the base for the fading below.
  const WakeSource fresh = splash_source(splashes[0]);
  EXPECT_FLOAT_EQ(fresh.radius, 0.7f);
  EXPECT_FLOAT_EQ(fresh.press, 0.4f);
  EXPECT_FLOAT_EQ(fresh.foam, 1.2f);
  // A frame without elapsed time, as when the clock stands still, must not age a splash.
  age_splashes(splashes, 0.0);
  EXPECT_EQ(splashes[0].age, 0.0);
  age_splashes(splashes, 0.25);
  ASSERT_EQ(splashes.size(), 1u);
  EXPECT_FLOAT_EQ(splash_source(splashes[0]).press, 0.2f);
  EXPECT_FLOAT_EQ(splash_source(splashes[0]).foam, 0.6f);
  // 0.25 + 0.25 is exactly 0.5 in binary, so this tests the limit itself: a splash whose age
  // reaches half a second is removed, not kept for one more frame at zero.
  age_splashes(splashes, 0.25);
  EXPECT_TRUE(splashes.empty());
}

TEST(WakeSteps, FixedStepsAndDroppedBacklog) {
  // At most four steps run. The last check below shows that a step is no longer than 0.009 s, so
  // four cover at most 0.036 s of the 0.05 s, and the rest is dropped instead of carried into the
  // next frame.
  const WakeSteps long_frame = wake_steps(0.0, 0.05);
  EXPECT_EQ(long_frame.count, 4u);
  EXPECT_EQ(long_frame.accumulator, 0.0);
  const WakeSteps short_frame = wake_steps(0.0, 0.02);
  EXPECT_EQ(short_frame.count, 2u);
  EXPECT_DOUBLE_EQ(short_frame.accumulator, 0.02 - 2 * kWakeStep);
  EXPECT_EQ(wake_steps(0.0, 0.0).count, 0u);
  // Neither part is a whole step, but the carried 0.005 s and the frame's 0.004 s together are.
  EXPECT_EQ(wake_steps(0.005, 0.004).count, 1u);
}

TEST(WakeSplats, NearestSixtyFourInGatheringOrder) {
  const Window window{-32, -32, 64.0f};
  std::vector<WakeSource> sources;
  // 72 sources on rings around the focus (0, 0): four at each distance 1..18 on the axes, gathered outwards
  // in, so that each ring's four are exact ties.
  for (int ring = 18; ring >= 1; --ring) {
    const std::array<std::array<double, 2>, 4> places{{{1.0 * ring, 0.0}, {0.0, 1.0 * ring}, {-1.0 * ring, 0.0}, {0.0, -1.0 * ring}}};
    for (int k = 0; k < 4; ++k) {
      // The foam carries the source's identity, ring × 100 + place in the ring, so the checks can
      // read the order back from the splats.
      sources.push_back({.x = places[k][0], .z = places[k][1], .radius = 0.5f, .foam = float(ring * 100 + k)});
    }
  }
  // Outside or touching the edge from outside, and a disc of no radius.
  sources.push_back({.x = -32.5, .z = 0.0, .radius = 0.5f});
  // It sits right on the focus, so it would come first if a radius of zero were let through. The
  // one before it has its edge at exactly −32, and touching does not count as inside.
  sources.push_back({.x = 0.0, .z = 0.0, .radius = 0.0f});
  std::array<Splat, kMostSplats> out{};
  // 64 splats at four a ring are rings 1 to 16; rings 17 and 18, though gathered first, fall away.
  ASSERT_EQ(nearest_splats(sources, window, {0.0, 0.0}, out), 64u);
  for (std::size_t k = 0; k < 64; ++k) {
    const int ring = 1 + static_cast<int>(k / 4);
    EXPECT_FLOAT_EQ(out[k].foam, float(ring * 100 + static_cast<int>(k % 4))) << k;
  }
  // Splat positions count from the window's corner: the source at (1, 0) becomes (33, 32).
  EXPECT_FLOAT_EQ(out[0].pos[0], 33.0f);
  EXPECT_FLOAT_EQ(out[0].pos[1], 32.0f);
  // A disc just inside the window's edge is sent.
  const std::vector<WakeSource> edge{{.x = -32.49, .z = 0.0, .radius = 0.5f}};
  EXPECT_EQ(nearest_splats(edge, window, {0.0, 0.0}, out), 1u);
}

// The order written out plainly: every source in the window, keyed by its square distance (a NaN as +inf),
// stably sorted, the first 64.
std::vector<Splat> nearest_by_stable_sort(const std::vector<WakeSource>& sources, const Window& window,
                                          std::array<double, 2> focus) {
  std::vector<std::pair<double, std::size_t>> keyed;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const WakeSource& s = sources[k];
    const double r = s.radius, rx = s.x - double(window.ox), rz = s.z - double(window.oz), w = window.size;
    // Written as a negated "inside" test because comparisons with NaN are false: a source with a
    // NaN place or radius is skipped here without a check of its own.
    if (!(r > 0.0 && rx > -r && rz > -r && rx < r + w && rz < r + w)) continue;
    const double d2 = (s.x - focus[0]) * (s.x - focus[0]) + (s.z - focus[1]) * (s.z - focus[1]);
    // A NaN key would break the ordering that the sort relies on. With a NaN focus each key
    // becomes infinity, so all tie and the first 64 in list order are taken.
    keyed.emplace_back(std::isnan(d2) ? std::numeric_limits<double>::infinity() : d2, k);
  }
  // Only the distance is compared, never the index; the sort's stability is what keeps equal
  // distances in gathering order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Splat> out;
  for (std::size_t k = 0; k < std::min<std::size_t>(keyed.size(), kMostSplats); ++k) {
    const WakeSource& s = sources[keyed[k].second];
    // The corner is subtracted in double and only the small remainder narrowed to float, so far
    // from the world's origin no precision is lost first.
    out.push_back({.pos = {float(s.x - double(window.ox)), float(s.z - double(window.oz))}, .radius = s.radius,
                   .press = s.press, .vel = s.vel, .drag = s.drag, .foam = s.foam});
  }
  return out;
}

TEST(WakeSplats, TheNearestAreThoseOfAStableSortWithTiesAtTheCutAndInsideIt) {
  // Sources on coarse grids, so that equal distances are everywhere: inside the 64, at the 64th and past it.
  // Some lie outside the window, have no radius or a NaN one, or a NaN place; some foci are NaN.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  // An xorshift generator with a fixed start, so each run sees the same scenes and a failing round
  // can be repeated. Its state must not be zero, since it would stay zero.
  const auto draw = [&state](std::uint64_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % n;
  };
  const Window window{-32, -32, 64.0f};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int round = 0; round < 400; ++round) {
    const int count = static_cast<int>(draw(260));
    // Grid spacing from 40 / 12 ≈ 3.3 m, where nearly all places fall in the window, up to 40 m,
    // where most fall outside. With 0 to 259 sources, both short and overfull lists occur.
    const double step = 40.0 / static_cast<double>(1 + draw(12));
    std::vector<WakeSource> sources;
    for (int k = 0; k < count; ++k) {
      WakeSource s{.x = (static_cast<double>(draw(21)) - 10.0) * step,
                   .z = (static_cast<double>(draw(21)) - 10.0) * step,
                   .radius = draw(10) == 0 ? 0.0f : 0.5f,
                   .foam = static_cast<float>(k)};
      if (draw(40) == 0) s.x = nan;
      if (draw(60) == 0) s.radius = std::numeric_limits<float>::quiet_NaN();
      sources.push_back(s);
    }
    // Eight of the 400 rounds (7, 57, and so on) have a NaN focus; the others stand at a whole
    // metre from −2 to 2, which keeps exact ties common.
    const std::array<double, 2> focus{round % 50 == 7 ? nan : static_cast<double>(draw(5)) - 2.0, 0.0};
    std::array<Splat, kMostSplats> out{};
    const std::vector<Splat> want = nearest_by_stable_sort(sources, window, focus);
    ASSERT_EQ(nearest_splats(sources, window, focus, out), want.size()) << round;
    for (std::size_t k = 0; k < want.size(); ++k) ASSERT_EQ(out[k], want[k]) << round << ", splat " << k;
  }
}

TEST(WakeSplats, CrowdsNearAndFarAndLongListsKeepTheStableSortOrder) {
  // Scenes that crowd one distance band, reach past the nearest and farthest bands, or run long and odd, each
  // held to the plain stable sort.
  const double inf = std::numeric_limits<double>::infinity();
  // Sources on a circle around `at`, with 250 distinct places: a list of 1000 holds four copies of
  // each, told apart only by their foam.
  const auto ring = [](std::size_t count, double radius, std::array<double, 2> at) {
    std::vector<WakeSource> list;
    for (std::size_t k = 0; k < count; ++k) {
      // Quarter turns repeat, so that most places have exact twins at the same distance.
      const double a = 6.283185307179586 * static_cast<double>(k % 250) / 250.0;
      list.push_back({.x = at[0] + radius * std::cos(a),
                      .z = at[1] + radius * std::sin(a),
                      .radius = 0.5f,
                      .foam = static_cast<float>(k)});
    }
    return list;
  };
  // Sources along x at even steps, with z in a sawtooth that repeats after seven.
  const auto line = [](std::size_t count, double from, double step) {
    std::vector<WakeSource> list;
    for (std::size_t k = 0; k < count; ++k) {
      list.push_back({.x = from + step * static_cast<double>(k),
                      .z = 0.5 * step * static_cast<double>(k % 7),
                      .radius = 0.5f,
                      .foam = static_cast<float>(k)});
    }
    return list;
  };
  struct Case {
    const char* name;
    std::vector<WakeSource> sources;
    Window window;
    std::array<double, 2> focus;
  };
  std::vector<Case> cases;
  cases.push_back({"a thousand on one ring", ring(1000, 10.0, {0.0, 0.0}), {-32, -32, 64.0f}, {0.0, 0.0}});
  // The circle's centre is a billionth of a metre off the focus, so the distances are almost but
  // not quite equal, and treating them as ties would give another order.
  cases.push_back({"a thousand on a ring a hair wide", ring(1000, 7.0, {1e-9, 0.0}), {-32, -32, 64.0f}, {0.0, 0.0}});
  {
    std::vector<WakeSource> near = ring(300, 0.1, {0.0, 0.0});
    const std::vector<WakeSource> more = line(90, -20.0, 0.45);
    // The spread-out line goes into the middle of the crowd, so neither group is simply first or
    // last in the list.
    near.insert(near.begin() + 150, more.begin(), more.end());
    cases.push_back({"a crowd within a quarter metre of the focus", near, {-32, -32, 64.0f}, {0.0, 0.0}});
  }
  // x runs from 300 to 1050 while the window ends at 1000, so the last twenty sources are outside.
  cases.push_back(
      {"hundreds of metres away in a wide window", line(301, 300.0, 2.5), {-1000, -1000, 2000.0f}, {0.0, 0.0}});
  cases.push_back({"a long odd line", line(3001, -31.0, 0.021), {-32, -32, 64.0f}, {3.0, 0.2}});
  // The line runs towards the focus, so the nearest sources stand at the end of the list and must
  // push out ones already taken.
  cases.push_back({"the nearest last in an odd list", line(201, 31.0, -0.3), {-32, -32, 64.0f}, {-29.0, 0.0}});
  // Of the 500 sources 163 touch the window, still more than the 64 that can be kept.
  cases.push_back({"few inside among many", line(500, -100.0, 0.4), {-32, -32, 64.0f}, {0.0, 0.0}});
  {
    std::vector<WakeSource> odd = line(130, -20.0, 0.3);
    // An infinite place fails the window test, but an infinite radius passes it and its source is
    // ranked by its finite distance. Two of those are the last entries of the list.
    odd[3].x = inf;
    odd[70].radius = std::numeric_limits<float>::infinity();
    odd[71].z = -inf;
    odd[128].radius = std::numeric_limits<float>::infinity();
    odd[129].radius = std::numeric_limits<float>::infinity();
    cases.push_back({"infinite places and radii", odd, {-32, -32, 64.0f}, {0.0, 0.0}});
    cases.push_back({"an infinite focus", odd, {-32, -32, 64.0f}, {inf, 0.0}});
  }
  // Counts just below, at and just above the limit: 63 and 64 come back whole, 65 and 66 lose one
  // and two.
  for (std::size_t count : {63u, 64u, 65u, 66u}) {
    std::vector<WakeSource> tied = ring(count, 5.0, {0.0, 0.0});
    cases.push_back({"all at one distance", tied, {-32, -32, 64.0f}, {0.0, 0.0}});
  }
  for (const Case& c : cases) {
    std::array<Splat, kMostSplats> out{};
    const std::vector<Splat> want = nearest_by_stable_sort(c.sources, c.window, c.focus);
    ASSERT_EQ(nearest_splats(c.sources, c.window, c.focus, out), want.size()) << c.name;
    for (std::size_t k = 0; k < want.size(); ++k) ASSERT_EQ(out[k], want[k]) << c.name << ", splat " << k;
  }
}

TEST(WakeWindow, DeadZoneAndLattice) {
  const float w = 64.0f;
  // Without an earlier origin the corner is focus − 32 rounded down to a multiple of 8. For the
  // next line, −5 − 32 = −37 gives −40: down, not towards zero.
  EXPECT_EQ(place_window(std::nullopt, 0.0, 0.0, w), (std::array<std::int64_t, 2>{-32, -32}));
  EXPECT_EQ(place_window(std::nullopt, 5.0, -5.0, w), (std::array<std::int64_t, 2>{-32, -40}));
  const std::array<std::int64_t, 2> here{-32, -32};
  // The centre of this window is 0 and the focus may stray less than a quarter window, 16 m, from
  // it. At 16.0 the window is placed afresh: 16 − 32 = −16.
  EXPECT_EQ(place_window(here, 15.9, -15.9, w), here);
  EXPECT_EQ(place_window(here, 16.0, 0.0, w), (std::array<std::int64_t, 2>{-16, -32}));
  EXPECT_EQ(place_window(here, -16.5, 0.0, w), (std::array<std::int64_t, 2>{-56, -32}));
  // Converting NaN to an integer is undefined in C++, so an axis without a usable focus has to get
  // a fixed origin, 0.
  EXPECT_EQ(place_window(std::nullopt, std::numeric_limits<double>::quiet_NaN(), 0.0, w)[0], 0);
}

// Chunks with water data: a flat bed at 1 m with water at 2 m in the given columns of metres, dry elsewhere.
struct Pond {
  // 65 × 65 samples a metre apart. The index is column + 65 × row, and NaN in `water` stands for
  // dry.
  std::vector<float> heights = std::vector<float>(4225, 1.0f);
  std::vector<float> water = std::vector<float>(4225, std::numeric_limits<float>::quiet_NaN());
};

TEST(WakeWindow, ChunkMaskAndGround) {
  // A window of 600 m spans ten chunks a side: only the first 64 in row order are tested.
  std::uint32_t asked = 0;
  const GridsOf all = [&](std::int32_t, std::int32_t) -> std::optional<ChunkGrids> {
    ++asked;
    static const Pond pond;
    return ChunkGrids{pond.heights, pond.water};
  };
  // The mask has 64 bits, so the chunks past that are not asked about at all. This pond is dry
  // throughout and still sets its bits: a bit tells that the chunk has grids, not that a sample is
  // wet.
  EXPECT_EQ(chunk_mask(0, 0, 600.0f, all), ~std::uint64_t{0});
  EXPECT_EQ(asked, 64u);
  const GridsOf one = [](std::int32_t i, std::int32_t j) -> std::optional<ChunkGrids> {
    static const Pond pond;
    if (i == 0 && j == -1) return ChunkGrids{pond.heights, pond.water};
    return std::nullopt;
  };
  // The window covers chunks −1 and 0 both ways, and bits count along i first: (−1, −1) is bit 0
  // and (0, −1) bit 1.
  EXPECT_EQ(chunk_mask(-32, -32, 64.0f, one), std::uint64_t{1} << 1);

  // Chunk (-1, 0) holds data: water in its metre column 63 only (world x = -1); chunk (0, 0) has none.
  Pond pond;
  for (int b = 0; b < 65; ++b) {
    // Column 63 of chunk −1 lies at −64 + 63 = −1. The bed is lowered there as well, so that a
    // sample taken from a neighbouring column would show.
    pond.water[63 + 65 * b] = 2.0f;
    pond.heights[63 + 65 * b] = 0.5f;
  }
  std::map<std::pair<int, int>, int> lookups;
  const GridsOf grids = [&](std::int32_t i, std::int32_t j) -> std::optional<ChunkGrids> {
    ++lookups[{i, j}];
    if (i == -1 && j == 0) return ChunkGrids{pond.heights, pond.water};
    return std::nullopt;
  };
  const std::uint32_t n = 9;
  // Nine samples from x = −8 to 0 reach into two chunks, since x = 0 already belongs to chunk 0.
  // Each chunk is to be looked up once for the whole ground, not once for each sample.
  const std::vector<GroundSample> g = window_ground(-8, 0, n, grids);
  ASSERT_EQ(g.size(), n * n);
  EXPECT_EQ(lookups.size(), 2u);
  for (const auto& [cell, count] : lookups) EXPECT_EQ(count, 1);
  const auto at = [&](int r, std::int64_t x) { return g[static_cast<std::size_t>(r) * n + static_cast<std::size_t>(x + 8)]; };
  EXPECT_EQ(at(0, -1).ground, 0.5f);
  EXPECT_EQ(at(0, -1).water, 2.0f);
  // Three samples up the dry shore, then dry.
  EXPECT_EQ(at(4, -2).water, 2.0f);
  // The level spreads from x = −1 to −2, −3 and −4 and stops there, so −5 is the first dry sample.
  EXPECT_EQ(at(4, -4).water, 2.0f);
  EXPECT_EQ(at(4, -5).water, kNoWater);
  // No data: never filled, even next to water.
  EXPECT_EQ(at(4, 0).ground, kNoGround);
  EXPECT_EQ(at(4, 0).water, kNoWater);
}

}  // namespace
}  // namespace ov_app::wakes
