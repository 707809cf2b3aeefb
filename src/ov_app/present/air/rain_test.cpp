/*
 * Exercises the weather functions directly on hand-built scenes, with no play world or frame sync
 * between the test and the code. `open_sky` and `rain_near` give a base scene, each case changes a
 * few fields, and the filled blocks, vertices or height grids are compared with numbers worked out
 * by hand. Scratch vectors are often shared between cases on purpose, so leftovers of one call
 * would show up in the next. The last test runs shafts, bolt, near rain, mist and trails together
 * for 300 frames and reduces their output to one pinned number.
 */
#include "ov_app/present/air/rain.hpp"

#include "ov_app/present/air/mist.hpp"
#include "ov_app/present/air/trails.hpp"
#include "ov_base/testing/digest.hpp"
#include "ov_render/face/weather.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace ov_app::rain {
namespace {

// A storm sky over the focus: every cell fully clouded, the gate open.
ShaftScene open_sky() {
  ShaftScene scene;
  scene.gate = 1.0f;
  scene.cloud_base = 1200.0f;
  // A threshold this low passes the clouds at every cell, so the counts in these tests turn on the
  // weather, the gate and the storm and not on where clouds happen to lie.
  scene.sky.threshold = -10.0f;
  scene.sky.softness = 0.1f;
  scene.focus = {5000.0, 100.0, 7000.0};
  // The origin is the focus rounded down to a multiple of 64 m, here 8 m and 24 m short of it in x
  // and z. Because the two differ, a shaft placed relative to the wrong one gives a wrong
  // distance.
  scene.origin = {4992.0, 0.0, 6976.0};
  scene.time = 1234.5;
  scene.lit = {1.0f, 0.8f, 0.6f};
  scene.dark = {0.1f, 0.1f, 0.2f};
  scene.storm_centre = {3000.0f, -2000.0f};
  scene.storm_size = 2000.0f;
  return scene;
}

// Shaft records hold x and z relative to the render origin, so the origin is added back before the
// focus is taken away. The sum runs in double, which leaves only the record's own float rounding
// in the result.
double shaft_distance(const ShaftScene& scene, const ov_render::Vec4& a) {
  return std::hypot(a[0] + scene.origin[0] - scene.focus.x, a[1] + scene.origin[2] - scene.focus.z);
}

TEST(RainShafts, CountsByWeatherAndStorm) {
  struct Case {
    const char* name;
    std::array<float, 4> weather;
    float storm;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"clear, no storm", {0, 0, 0, 0}, 0.0f, 0},
      {"clear with a storm: the three storm shafts only", {0, 0, 0, 0}, 0.8f, 3},
      {"storm strength at 0.05 makes none", {0, 0, 0, 0}, 0.05f, 0},
      {"heavy rain: the 25 nearest", {0, 1, 0, 0}, 0.0f, 25},
      {"heavy rain and a storm: 28", {0, 1, 0, 0}, 0.8f, 28},
  };
  // Shared by all the cases, so the calls also run on a vector that still has the room, and
  // perhaps the content, of the call before.
  std::vector<ShaftCandidate> scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShaftScene scene = open_sky();
    scene.weather = c.weather;
    scene.storm_strength = c.storm;
    ov_render::rain_shafts::ShaftsState out;
    fill_shafts(scene, out, scratch);
    EXPECT_EQ(out.count, c.count);
    // The storm's three shafts come after the distant ones in the block, so taking them off the
    // count gives the index of the first storm shaft: 28 − 3 = 25, or 0 under a clear sky.
    const std::uint32_t distant = c.storm > 0.05f ? c.count - 3 : c.count;
    // The bound is written `k + 1 < distant` because `distant` is unsigned and can be 0; `distant
    // - 1` would wrap round and the loop would run far past the block.
    for (std::uint32_t k = 0; k + 1 < distant; ++k) {
      EXPECT_LE(shaft_distance(scene, out.block.a[k]), shaft_distance(scene, out.block.a[k + 1]));
    }
    if (c.storm > 0.05f) {
      // The second of the three storm shafts stands exactly on the storm centre, so its position
      // can be compared without rounding. With size 2000 and strength 0.8 its third and fourth
      // numbers are 1300 and 0.72, while the first storm shaft's fourth is 0.56.
      const ov_render::Vec4& middle = out.block.a[distant + 1];
      EXPECT_EQ(middle[0], 3000.0f);
      EXPECT_EQ(middle[1], -2000.0f);
      EXPECT_FLOAT_EQ(middle[2], 0.65f * 2000.0f);
      EXPECT_FLOAT_EQ(middle[3], 0.9f * c.storm);
      // The leading 0 is the scene's `storm_base`, left at its default, so the expected value is
      // 400. It does not use the `cloud_base` of 1200 that the distant shafts build on.
      EXPECT_EQ(out.block.b[distant + 1][0], 0.0f + 150.0f + 250.0f);
      EXPECT_EQ(out.block.b[distant + 1][1], -50.0f);
      EXPECT_FLOAT_EQ(out.block.a[distant][3], 0.7f * c.storm);
      EXPECT_EQ(out.block.b[distant + 2][3], 0.5f);
    }
    if (c.count > 0) {
      EXPECT_FLOAT_EQ(out.block.color[0], 0.45f);
      EXPECT_FLOAT_EQ(out.block.color[3], 1234.5f);
      EXPECT_EQ(out.block.dark[3], 0.8f);
    }
  }
}

// Rain and storm are both at full here, so shafts would appear if either switch were ignored. Each
// pass closes one switch alone: the covered scene keeps its gate at 1, and the uncovered one gets
// a gate of 0.
TEST(RainShafts, CoveredOrClosedClearsTheBlock) {
  std::vector<ShaftCandidate> scratch;
  for (const bool covered : {true, false}) {
    ShaftScene scene = open_sky();
    scene.weather = {0, 1, 0, 0};
    scene.storm_strength = 1.0f;
    scene.covered = covered;
    if (!covered) scene.gate = 0.0f;
    ov_render::rain_shafts::ShaftsState out;
    // Ones are written first because a fresh block may already hold zeros; only a real clearing
    // turns them back. The fourth number of `dark` is expected to be 0.8 even in the cleared
    // block.
    out.block.color = {1, 1, 1, 1};
    out.block.lean = {1, 1, 0, 0};
    fill_shafts(scene, out, scratch);
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(out.block.color, (ov_render::Vec4{}));
    EXPECT_EQ(out.block.lean, (ov_render::Vec4{}));
    EXPECT_EQ(out.block.dark, (ov_render::Vec4{0, 0, 0, 0.8f}));
  }
}

// The shafts sample the clouds the sky pass draws: the threshold, edge width and heap share of the view's
// cloud form, the drift and the life clock and seed, as the air record holds them.
TEST(RainShafts, TheCloudsSampledAreTheSkysOwn) {
  using ov_render::View;
  // Every number put into the rows differs from its neighbours, so a swapped component or a wrong
  // row fails the test. The drift is expected from the third and fourth numbers of its row, −300
  // and 450, and not from the first two.
  ov_render::sky::Air air;
  air.sky[ov_render::sky::row(offsetof(View, cloud_form))] = {0.35f, 1.2f, 0.6f, 0.25f};
  air.sky[ov_render::sky::row(offsetof(View, cloud_drift))] = {10.0f, 20.0f, -300.0f, 450.0f};
  air.sky[ov_render::sky::row(offsetof(View, cloud_life))] = {812.0f, 7.0f, 3.0f, 0.0f};
  const ShaftScene scene = from_air(air);
  EXPECT_EQ(scene.sky.threshold, 0.35f);
  EXPECT_EQ(scene.sky.softness, 1.2f) << "the edge the sky pass's clouds have";
  EXPECT_EQ(scene.sky.weather, 0.6f);
  EXPECT_EQ(scene.sky.drift, (std::array<float, 2>{-300.0f, 450.0f}));
  EXPECT_EQ(scene.sky.life_clock, 812.0f);
  EXPECT_EQ(scene.sky.life_seed, (std::array<float, 2>{7.0f, 3.0f}));
}

// Whatever the focus, no distant shaft stands nearer than 1600 m or farther than 26 km, and every record
// follows from its cell's hashes.
TEST(RainShafts, DistancesStayInTheRing) {
  std::vector<ShaftCandidate> scratch;
  // The twelve focuses run from (−40000, 12000) to about (40536, −44246), so both signs of each
  // coordinate are met and the cell lookup cannot lean on positive positions. `storm_strength`
  // stays 0, which matters because storm shafts follow the storm centre and need not lie in the
  // ring.
  for (int k = 0; k < 12; ++k) {
    ShaftScene scene = open_sky();
    scene.weather = {0, 0.6f, 0, 0};
    scene.focus = {-40000.0 + 7321.5 * k, 0.0, 12000.0 - 5113.25 * k};
    // `floor` and not a cast, since a cast rounds negative positions towards zero and would put
    // the origin on the other side of the focus.
    scene.origin = {std::floor(scene.focus.x / 64.0) * 64.0, 0.0, std::floor(scene.focus.z / 64.0) * 64.0};
    ov_render::rain_shafts::ShaftsState out;
    fill_shafts(scene, out, scratch);
    ASSERT_GT(out.count, 0u);
    for (std::uint32_t i = 0; i < out.count; ++i) {
      const double d = shaft_distance(scene, out.block.a[i]);
      // The limits are 1600 m and 26000 m; the metre of slack on either side takes up the float
      // rounding of the stored positions.
      EXPECT_GE(d, 1599.0);
      EXPECT_LE(d, 26001.0);
      EXPECT_GE(out.block.a[i][2], 400.0f);
      EXPECT_LE(out.block.a[i][2], 1300.0f);
      // The cloud base of 1200 m plus 250 m, the same for each distant shaft whatever its cell.
      EXPECT_EQ(out.block.b[i][0], 1450.0f);
    }
  }
}

TEST(RainShafts, StrengthFromTheWeather) {
  EXPECT_EQ(shaft_strength({0, 0, 0, 0}).strength, 0.0f);
  EXPECT_FLOAT_EQ(shaft_strength({0, 0.5f, 0, 0}).strength, 0.33f * 0.5f + 0.12f);
  // The 0.12 is not a plain offset: added at this rain amount it would give about 0.127, but the
  // expected strength is exactly 0. At 0.5 the same terms give 0.285.
  EXPECT_EQ(shaft_strength({0, 0.02f, 0, 0}).strength, 0.0f);
  // Full mist without storm shuts the shafts; clouds alone give a little.
  EXPECT_EQ(shaft_strength({0, 0.5f, 0, 1.0f}).strength, 0.0f);
  EXPECT_FLOAT_EQ(shaft_strength({0.9f, 0, 0, 0}).strength, 0.2f);
  EXPECT_FLOAT_EQ(shaft_strength({0, 1, 1, 0}).darkness, 1.1f);
  EXPECT_EQ(cell_unit(0, 0, 0), 0.0);
}

// The first strike of a stormy world, and a scene at `age` seconds after it.
struct StrikeScene {
  ov_world::sky::Strike strike;
  ShaftScene scene;
};
StrikeScene strike_at(double age) {
  // The callers pass 77 to `fill_bolt`, and the scene's storm of 1 equals the one asked for here.
  // All of these must agree, or the bolt would be sought among other strikes than the one
  // returned.
  constexpr std::uint32_t kSeed = 77;
  for (std::int32_t slot = 0; slot < 10000; ++slot) {
    const std::optional<ov_world::sky::Strike> strike = ov_world::sky::strike_in_slot(kSeed, 1.0f, slot);
    if (!strike) continue;
    // Far enough from the slot's ends that no other slot's strike competes.
    if (strike->time - 10.0 * slot < 1.0 || strike->time - 10.0 * slot > 9.0) continue;
    ShaftScene scene = open_sky();
    scene.weather = {0, 0, 1, 0};
    scene.time = strike->time + age;
    return {*strike, scene};
  }
  ADD_FAILURE() << "no strike";
  return {};
}

TEST(RainBolt, AlphaByAgeAndNoneAfterTheFlash) {
  struct Case {
    double age;
    float alpha;  // 0: no bolt
  };
  // The ages sit close to the steps of the opacity: 0.119 is just before the dim spell that starts
  // at 0.12 s, and 0.279 and 0.29 lie on either side of the 0.28 s at which the bolt goes. The
  // vectors are reused, so the last case also shows that an old bolt is cleared.
  const Case cases[] = {{0.01, 1.0f}, {0.119, 1.0f}, {0.15, 0.2f}, {0.18, 0.2f}, {0.25, 1.0f}, {0.279, 1.0f}, {0.29, 0.0f}};
  std::vector<ov_render::Vec4> vertices;
  std::vector<ov_world::sky::BoltSegment> segments;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    const StrikeScene s = strike_at(c.age);
    fill_bolt(s.scene, 77, vertices, segments);
    if (c.alpha == 0.0f) {
      EXPECT_TRUE(vertices.empty());
      EXPECT_GT(flash_envelope(c.age), 0.0f);  // the sky still flashes
      continue;
    }
    ASSERT_FALSE(vertices.empty());
    EXPECT_EQ(vertices.size() % 2, 0u);
    EXPECT_LE(vertices.size(), 128u);
    for (const ov_render::Vec4& v : vertices) EXPECT_EQ(v[3], c.alpha);
    // The bolt starts above the strike's point, relative to the origin.
    const double q = std::max(std::hypot(s.strike.dx, s.strike.dz), 1.0);
    const double sc = std::min(300.0 / q, 1.0);
    EXPECT_FLOAT_EQ(vertices[0][0], static_cast<float>(s.scene.focus.x + s.strike.dx * sc - s.scene.origin[0]));
    EXPECT_FLOAT_EQ(vertices[0][1], static_cast<float>(s.scene.focus.y - 10.0 + 160.0 * sc + 40.0));
  }
  // Under water nothing is drawn.
  StrikeScene s = strike_at(0.05);
  // At 0.05 s the bolt would be at full opacity, so an empty result can only come from `covered`.
  s.scene.covered = true;
  fill_bolt(s.scene, 77, vertices, segments);
  EXPECT_TRUE(vertices.empty());
}

TEST(RainBolt, FlashEnvelope) {
  EXPECT_EQ(flash_envelope(0.0), 1.0f);
  EXPECT_EQ(flash_envelope(0.1), 0.25f);
  EXPECT_EQ(flash_envelope(0.2), 0.7f);
  EXPECT_FLOAT_EQ(flash_envelope(0.42), 0.45f * 0.5f);
  EXPECT_EQ(flash_envelope(0.6), 0.0f);
  EXPECT_FALSE(freshest_strike(77, 0.0f, 5000.0).has_value());  // no storm, no strike
}

TEST(RainBolt, EachClockStormAndSeedGetsItsOwnStrikeWhateverWasAskedBefore) {
  // Worked out on a thread that asked nothing before, each question followed by another, over a stormy minute
  // in steps of 50 ms; then asked here one after another, twice in a row, for three seeds and two storms.
  struct Question {
    std::uint32_t seed;
    float storm;
    double t;
  };
  // Two seeds, two storms and 1200 clock steps make 4800 questions. Neighbouring ones mostly fall
  // in the same 10 s slot, where an answer kept from the last question would be most tempting to
  // reuse and wrong once a strike begins or fades.
  std::vector<Question> questions;
  for (const std::uint32_t seed : {77u, 78u}) {
    for (const float storm : {1.0f, 0.75f}) {
      for (int k = 0; k < 1200; ++k) questions.push_back({seed, storm, 3000.0 + 0.05 * k});
    }
  }
  std::vector<std::optional<ov_world::sky::Strike>> fresh;
  // A new thread starts with fresh thread-local storage, so nothing remembered on the test's own
  // thread can colour these reference answers. The lambda writes `fresh` by reference, so the join
  // has to come before the comparison reads it.
  std::thread([&] {
    for (const Question& q : questions) {
      fresh.push_back(freshest_strike(q.seed, q.storm, q.t));
      static_cast<void>(freshest_strike(q.seed + 1, q.storm, q.t + 0.3));  // forgotten before the next question
    }
  }).join();
  std::size_t strikes = 0;
  for (std::size_t n = 0; n < questions.size(); ++n) {
    const Question& q = questions[n];
    EXPECT_EQ(freshest_strike(q.seed, q.storm, q.t), fresh[n]) << "question " << n;
    EXPECT_EQ(freshest_strike(q.seed, q.storm, q.t), fresh[n]) << "asked again, question " << n;
    if (fresh[n]) ++strikes;
  }
  // Without this check the test would also pass if every answer were empty, since two empty
  // optionals compare equal.
  EXPECT_GT(strikes, 0u) << "the minute holds flashes to compare";
  EXPECT_FALSE(freshest_strike(77, 0.0f, 3000.0).has_value()) << "no storm, no strike, whatever was asked before";
}

// The focus lies in the 64 m chunk (1, −1) and the origin is that chunk's corner. The negative z
// is there to catch rounding towards zero in the grid and chunk arithmetic.
NearScene rain_near(float amount, float snow) {
  NearScene near;
  near.amount = amount;
  near.snow = snow;
  near.sky = {0.5f, 0.5f, 0.5f};
  near.light = 1.0f;
  near.storm = 0.4f;
  near.focus = {100.25, 40.0, -20.75};
  near.origin = {64.0, 0.0, -64.0};
  near.time = 99.0;
  return near;
}

TEST(RainNear, AmountAndSnowShareGiveTheCounts) {
  struct Case {
    float amount;
    float snow;
    bool falls;
    std::uint32_t drops;
    std::uint32_t flakes;
  };
  const Case cases[] = {
      {0.005f, 0.0f, false, 0, 0},
      {0.0051f, 0.0f, true, static_cast<std::uint32_t>(std::ceil(5000.0 * static_cast<double>(0.0051f))), 0},
      {0.64f, 1.0f, true, 0, static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(0.64f)) * 9000.0))},
      {0.64f, 0.0f, true, static_cast<std::uint32_t>(std::ceil(5000.0 * static_cast<double>(0.64f))), 0},
  };
  // Ground at 0 and no shelter in any cell; the counts checked here follow from the amount and the
  // snow share.
  std::vector<std::array<float, 2>> heights(ov_render::rain::kHeights, {0.0f, ov_render::rain::kNoHeight});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const std::optional<ov_render::rain::Weather> record = near_weather(rain_near(c.amount, c.snow), heights);
    ASSERT_EQ(record.has_value(), c.falls);
    ov_render::rain::RainState state;
    // A dry scene yields no record, and the null pointer passed in its place must give zero drops
    // and zero flakes. The expected counts widen the same float to double before `ceil`, because a
    // tiny rounding difference could otherwise move a count by one: 0.0051 gives 25.5 and so 26
    // drops, and 0.64 of pure snow gives 0.8 × 9000 = 7200 flakes.
    ov_render::rain::update(state, record ? &*record : nullptr);
    EXPECT_EQ(state.drops, c.drops);
    EXPECT_EQ(state.flakes, c.flakes);
  }
  const ov_render::rain::Weather w = *near_weather(rain_near(0.5f, 0.0f), heights);
  // The corner of the height grid relative to the origin: the focus rounded down, less half of the
  // 48 cells. That is 100 − 24 − 64 = 12 in x, and −21 − 24 + 64 = 19 in z, where −20.75 must
  // round down to −21 and not to −20.
  EXPECT_EQ(w.slant[2], 100.0f - 24.0f - 64.0f);
  EXPECT_EQ(w.slant[3], -21.0f - 24.0f + 64.0f);
  EXPECT_FLOAT_EQ(w.sheet, 0.3f);
  EXPECT_FLOAT_EQ(w.rain_color[0], (0.5f * 0.88f + 0.12f) * 1.1f);
  EXPECT_FLOAT_EQ(w.flake_color[0], 0.8f * 1.05f);
  // The negative z comes out shifted up by 4092, to 4071.25.
  EXPECT_DOUBLE_EQ(w.world[1], 4092.0 - 20.75);
}

TEST(RainNear, GroundAndShelterGrid) {
  const NearScene near = rain_near(0.5f, 0.0f);
  std::vector<std::array<float, 2>> heights;
  // No terrain around the focus: every cell lies 1.7 m below it.
  neighbours::ChunkNeighbours none{1, -1, {}};
  fill_heights(near, none, heights);
  ASSERT_EQ(heights.size(), 2304u);
  for (const auto& h : heights) {
    EXPECT_FLOAT_EQ(h[0], 40.0f - 1.7f);
    EXPECT_EQ(h[1], ov_render::rain::kNoHeight);
  }
  // The focus chunk (1, −1) holds flat ground at 12 m and two trees: one 10 m from the focus and one 31 m.
  ov_world::chunk_data::ChunkData data;
  data.heights.assign(4225, 12.0f);
  data.model_names = {"oak/tree", "oak/bush"};
  ov_world::chunk_data::Placement near_tree;
  near_tree.position = {36.25f + 10.0f, 12.0f, 43.25f};  // world (110.25, −20.75)
  // The crown's radius is 3 m times the larger horizontal scale, here 3 × 1.0. The vertical 1.5
  // must not enter it, as that would widen the crown to 4.5 m; it sets the height of the shelter
  // instead.
  near_tree.scale = {1.0f, 1.5f, 0.5f};
  // 31 m along +x, with a 12 m crown that would reach 12 cells into the grid.
  ov_world::chunk_data::Placement far_tree = near_tree;
  // This tree would stand at grid column 24 + 31 = 55, outside the 48, yet its 12 m crown would
  // touch columns 43 to 47. The checks below expect no shelter there.
  far_tree.position[0] = 36.25f + 31.0f;
  far_tree.scale = {4.0f, 1.5f, 4.0f};
  // The bush stands right at the focus with the near tree's scale, so only its model name tells it
  // apart. Were it counted as a tree, the cells around (24, 24) would be sheltered too.
  ov_world::chunk_data::Placement bush = near_tree;
  bush.model = 1;
  bush.position[0] = 36.25f;
  data.placements = {near_tree, far_tree, bush};
  neighbours::ChunkNeighbours around{1, -1, {}};
  // Index 4 is the middle of the 3 × 3 chunks; the other eight stay null. The grid's last three
  // rows, from z = 0 on, fall into one of those and have to fall back on the ground under the
  // focus. The pointer is borrowed, so `data` has to outlive the call.
  around.contents[4] = &data;
  fill_heights(near, around, heights);
  std::size_t sheltered = 0;
  for (std::uint32_t r = 0; r < 48; ++r) {
    for (std::uint32_t c = 0; c < 48; ++c) {
      const auto& h = heights[r * 48 + c];
      // Cells in the focus chunk read its ground; the rest take the ground under the focus.
      EXPECT_FLOAT_EQ(h[0], 12.0f);
      if (h[1] == ov_render::rain::kNoHeight) continue;
      ++sheltered;
      EXPECT_FLOAT_EQ(h[1], 12.0f + 8.0f * 1.5f);
      // Only around the near tree (grid cell (34, 24)), within its 3 m crown.
      EXPECT_LE((c - 34.0) * (c - 34.0) + (r - 24.0) * (r - 24.0), 9.0);
    }
  }
  // The number of whole-metre cells within 3 m of the tree's cell, rim included. Leaving out cells
  // at exactly 3 m would drop the four straight ahead, behind, left and right, and give 25.
  EXPECT_EQ(sheltered, 29u);
}

TEST(RainNear, SlantFromTheGusts) {
  ov_world::wind::Gusts calm;
  calm.direction = {0.6f, 0.8f};
  calm.steady = 0.3f;
  const std::array<float, 2> slant = rain_slant(calm, 10.0, 20.0, 0.5f);
  // With no gust the level is the steady 0.3, and the slant is 0.6 × 0.3 × (2.5 × 0.5 + 2.5) =
  // 0.675.
  EXPECT_FLOAT_EQ(slant[0], static_cast<float>(0.6f * 0.3 * (2.5 * 0.5 + 2.5)));
  // A band at its peak at the point adds its strength to the level.
  ov_world::wind::Gusts gust = calm;
  gust.time = 5.0f;
  // The point lies 10 × 0.6 + 20 × 0.8 = 22 m along the wind, which at 12 m/s takes about 1.83 s,
  // so the band's first number is set to about 3.17 to put its peak at the point at time 5.
  gust.bands[2] = {5.0f - static_cast<float>((10.0 * 0.6 + 20.0 * 0.8) / 12.0), 5.0f, 0.5f};
  const std::array<float, 2> gusty = rain_slant(gust, 10.0, 20.0, 0.5f);
  // The gust of 0.5 counts twice: it lifts the level from 0.3 to 0.8 and also enters the factor,
  // (0.5 × 4 + 2.5) × 0.5 + 2.5 = 4.75. The z slant is then 0.8 × 0.8 × 4.75 = 3.04.
  EXPECT_NEAR(gusty[1], 0.8 * 0.8 * ((0.5 * 4.0 + 2.5) * 0.5 + 2.5), 1e-5);
}

// A scripted 300-frame walk through a storm over two chunks of sloped, partly wet ground with trees: the
// shafts, the bolt, the rain record, the mist and the trail stamps of every frame, digested.
std::uint64_t scripted_weather_digest() {
  ov_base::testing::Digest digest;
  const auto vec = [&](const ov_render::Vec4& v) {
    for (const float f : v) digest.number(f);
  };
  std::array<ov_world::chunk_data::ChunkData, 9> chunks;
  neighbours::ChunkNeighbours around{2, 3, {}};
  for (std::size_t k = 0; k < 9; ++k) {
    ov_world::chunk_data::ChunkData& c = chunks[k];
    c.heights.resize(4225);
    c.water.assign(4225, std::numeric_limits<float>::quiet_NaN());
    for (std::size_t n = 0; n < 4225; ++n) {
      // The ground climbs 0.05 m a column and 0.5 m a chunk, so the water at 22 m stands 2 m over
      // the lowest ground of chunk 0, meets the slope inside chunk 3 and lies below all the ground
      // of chunk 5 and later ones.
      c.heights[n] = 20.0f + 0.05f * static_cast<float>(n % 65) + 0.5f * static_cast<float>(k);
      if (n % 65 < 20) c.water[n] = 22.0f;
    }
    c.model_names = {"pine/tree", "pine/shrubs"};
    for (int p = 0; p < 12; ++p) {
      ov_world::chunk_data::Placement placement;
      placement.position = {5.0f * p + 2.0f, 21.0f, 60.0f - 4.5f * p};
      placement.scale = {1.0f + 0.1f * p, 1.2f, 0.8f};
      placement.model = static_cast<std::uint16_t>(p % 2);
      c.placements.push_back(placement);
    }
    // Only pointers are stored. The fixed array never moves its elements, so they hold for the
    // whole run.
    around.contents[k] = &c;
  }
  const std::vector<mist::MistSpot> spots{{150.0, 200.0, 20.0, 16.0f, 1, 1}, {200.0, 260.0, 21.0, 11.0f, 0, 0}};
  // The scratch and the output states live outside the frame loop, as they do in play, so the
  // digest also covers what a frame leaves behind for the next.
  RainScratch scratch;
  std::vector<mist::BankCandidate> banks;
  std::vector<mist::MistParticle> parts;
  ov_render::rain_shafts::ShaftsState shafts;
  ov_render::mist::MistState mist_out;
  trails::Trails trails;
  std::vector<trails::TrailStamp> stamps;
  const std::function<void(const trails::TrailStamp&)> push = [&](const trails::TrailStamp& s) { stamps.push_back(s); };
  for (std::uint32_t frame = 0; frame < 300; ++frame) {
    const double t = 3600.0 + frame / 30.0;
    ShaftScene scene = open_sky();
    scene.sky.threshold = 0.3f;
    scene.sky.drift = {static_cast<float>(t), 0.5f * static_cast<float>(t)};
    scene.drift = scene.sky.drift;
    scene.sky.life_clock = static_cast<float>(t);
    scene.weather = {0.7f, 0.4f + frame * 0.001f, 0.9f, 0.2f};
    scene.storm_strength = 0.6f;
    // Over the 300 frames the focus goes from (160, 224) to about (175, 230) and never leaves
    // chunk (2, 3), which is why `around` can be built once before the loop.
    scene.focus = {160.0 + 0.05 * frame, 25.0, 224.0 + 0.02 * frame};
    scene.origin = {128.0, 0.0, 192.0};
    scene.time = t;
    fill_shafts(scene, shafts, scratch.shafts);
    // The count goes into the digest ahead of the records, so a shaft lost in one frame cannot be
    // hidden by the numbers that follow.
    digest.word(shafts.count);
    for (std::uint32_t k = 0; k < shafts.count; ++k) {
      vec(shafts.block.a[k]);
      vec(shafts.block.b[k]);
    }
    vec(shafts.block.lean);
    fill_bolt(scene, 1234, scratch.bolt, scratch.segments);
    digest.word(scratch.bolt.size());
    for (const ov_render::Vec4& v : scratch.bolt) vec(v);

    // The first half is pure rain and the second 70% snow, so both kinds of fall are covered.
    NearScene near = rain_near(0.6f, frame < 150 ? 0.0f : 0.7f);
    near.focus = scene.focus;
    near.origin = scene.origin;
    near.time = t;
    near.slant = rain_slant(ov_world::wind::gusts_at(1234, t, near.focus.x, near.focus.z, 0.9), near.focus.x,
                            near.focus.z, 0.9f);
    fill_heights(near, around, scratch.heights);
    const std::optional<ov_render::rain::Weather> record = near_weather(near, scratch.heights);
    digest.present(record.has_value());
    // The record is read without a test, which holds only while the amount of 0.6 set above stays
    // over 0.005; a dry frame in this script would read an empty optional.
    for (const float f : record->slant) digest.number(f);
    for (const auto& h : scratch.heights) {
      digest.number(h[0]);
      digest.number(h[1]);
    }

    mist::fill_banks(mist_out, spots, banks, near.focus.x, near.focus.z, scene.origin, {0.4f, 0.7f});
    mist::MistLayers layers;
    layers.layer1_amount = 0.8f;
    layers.layer1_colour = {0.8f, 0.85f, 0.9f};
    layers.layer1_height = 1.6f;
    layers.layer2_on = frame % 2 == 0;
    layers.layer2_alpha = 0.15f;
    mist::fill_parts(mist_out, layers, around, near.focus.x, near.focus.z, scene.origin, t, 1234, parts);
    digest.word(mist_out.banks);
    digest.word(mist_out.parts);
    for (std::uint32_t k = 0; k < mist_out.parts; ++k) {
      vec(mist_out.block.parts[k]);
      vec(mist_out.block.part_color[k]);
      vec(mist_out.block.part_ground[k]);
    }
    for (const ov_render::Vec4& a : mist_out.block.alpha) vec(a);

    // The frame number moves on before the context is built from it. `stamps` is emptied here
    // because `push` appends to it, and only this frame's stamps should be digested.
    ++trails.frame;
    stamps.clear();
    trails::TrailContext context{near.focus.x, near.focus.z, trails, trails.frame, push};
    // The walkers move on top of the focus's own drift: this one gains 0.05 + 0.04 = 0.09 m a
    // frame in x. Each has its own key, so the three trails run on side by side in one `trails`.
    trails::step_trail(context, trails::walker_key(1, 1), near.focus.x + 0.04 * frame, near.focus.z, 0, 0.0f);
    trails::step_trail(context, trails::walker_key(4, 9), near.focus.x - 3.0, near.focus.z + 0.03 * frame, 2, 0.8f);
    trails::step_trail(context, trails::walker_key(6, 2), near.focus.x + 0.05 * frame, near.focus.z + 2.0, 3, 0.62f);
    trails::prune_walkers(trails);
    digest.word(stamps.size());
    for (const trails::TrailStamp& s : stamps) {
      digest.number(s.x);
      digest.number(s.z);
      digest.number(s.width);
      digest.number(s.length);
      digest.number(s.dir_x);
      digest.number(s.dir_z);
      digest.number(s.strength);
    }
  }
  return digest.value();
}

// The second run catches state that leaks from one run into the next, and the constant catches a
// change of the output itself. The digest takes in raw floats, so even a reordered sum can alter
// it; after an intended change of any digested output the constant has to be replaced.
TEST(WeatherFrames, AScriptedSceneGivesTheSameBytes) {
  const std::uint64_t first = scripted_weather_digest();
  EXPECT_EQ(scripted_weather_digest(), first);
  EXPECT_EQ(first, 12915298502555466368u);
}

}  // namespace
}  // namespace ov_app::rain
