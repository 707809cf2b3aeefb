#include "ov_app/present/ground/terrain_light.hpp"

#include "ov_app/present/air/air.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/face/shadow.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/world_setup.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace ov_app::terrain_light {
namespace {

using ov_render::View;
using ov_render::sky::row;

LandGrid grid_of(const std::vector<float>& heights, std::uint32_t nx, std::uint32_t nz, float cell) {
  LandGrid g;
  g.nx = nx;
  g.nz = nz;
  g.cell = cell;
  g.heights = heights;
  return g;
}

TEST(LandShadow, SweepByHand) {
  // Both rows (0, 0, 100), the light from +x at 45 degrees: each cell drops the ray 32 m.
  const std::vector<float> h{0, 0, 100, 0, 0, 100};
  const float k = 1.0f / std::sqrt(2.0f);
  const auto s = shadow_heights(grid_of(h, 3, 2, 32.0f), {k, k, 0.0f});
  ASSERT_EQ(s.size(), 6u);
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_NEAR(s[r * 3 + 0], 36.0f, 1e-3f);
    EXPECT_NEAR(s[r * 3 + 1], 68.0f, 1e-3f);
    EXPECT_EQ(s[r * 3 + 2], kUnshaded);
  }
  // The same hill met from -x, and along z (the grid turned): the first line is the light side's.
  const auto west = shadow_heights(grid_of({100, 0, 0, 100, 0, 0}, 3, 2, 32.0f), {-k, k, 0.0f});
  EXPECT_EQ(west[0], kUnshaded);
  EXPECT_NEAR(west[1], 68.0f, 1e-3f);
  EXPECT_NEAR(west[2], 36.0f, 1e-3f);
  const auto south = shadow_heights(grid_of({0, 0, 0, 0, 100, 100}, 2, 3, 32.0f), {0.0f, k, k});
  EXPECT_EQ(south[4], kUnshaded);
  EXPECT_NEAR(south[2], 68.0f, 1e-3f);
  EXPECT_NEAR(south[0], 36.0f, 1e-3f);
}

TEST(LandShadow, NothingShadesWithoutALightAboveTheHorizon) {
  std::vector<float> h(16 * 16);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<float>((i * 37) % 200);
  for (const std::array<float, 3> d : {std::array<float, 3>{0.6f, -0.1f, 0.2f}, std::array<float, 3>{0.7f, 0.0f, 0.7f},
                                       std::array<float, 3>{0.0f, 1.0f, 0.0f}}) {
    for (const float v : shadow_heights(grid_of(h, 16, 16, 10.0f), d)) EXPECT_EQ(v, kUnshaded);
  }
}

TEST(LandShadow, RaysLeavingSidewaysAreUnshaded) {
  // Half a minor cell a cell and 5 m of fall: points whose ray starts past the last minor point get
  // nothing; the others carry the higher of the ground and the shadow upstream.
  std::vector<float> h(5 * 4, 0.0f);
  h[4] = 50.0f;  // (x 4, z 0), on the light side
  const auto s = shadow_heights(grid_of(h, 5, 4, 10.0f), {0.8f, 0.4f, 0.4f});
  for (std::uint32_t z = 0; z < 4; ++z) EXPECT_EQ(s[z * 5 + 4], kUnshaded);
  for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(s[3 * 5 + x], kUnshaded) << x;
  EXPECT_NEAR(s[0 * 5 + 3], 20.0f, 1e-4f);  // half of the 50 m point, less 5 m
  EXPECT_NEAR(s[1 * 5 + 3], -5.0f, 1e-4f);
  EXPECT_NEAR(s[0 * 5 + 2], 2.5f, 1e-4f);  // the shadow upstream, mixed, less 5 m
}

TEST(LandShadow, StrengthAndTexelPairs) {
  EXPECT_EQ(usable_strength(1024, 1024, 0.7f), 0.7f);
  EXPECT_EQ(usable_strength(1025, 8, 0.7f), 0.0f);
  EXPECT_EQ(usable_strength(8, 0, 0.7f), 0.0f);
  const std::vector<float> h{1.0f, NAN, 5.0f, -2.0f};
  const std::vector<float> s{3.0f, 4.0f, kUnshaded, -1.0f};
  const auto pairs = texel_pairs(h, s, 2, 2);
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0], (std::array<float, 2>{3.0f, 3.0f}));
  EXPECT_EQ(pairs[1], (std::array<float, 2>{4.0f, 4.0f}));
  EXPECT_EQ(pairs[2], (std::array<float, 2>{kUnshaded, 5.0f}));
  EXPECT_EQ(pairs[3], (std::array<float, 2>{-1.0f, -1.0f}));
  EXPECT_TRUE(texel_pairs(h, std::vector<float>(3), 2, 2).empty());
  EXPECT_TRUE(texel_pairs(h, s, 0, 2).empty());
}

TEST(LandShadow, ResultCodec) {
  const std::vector<float> heights{1.5f, kUnshaded, 300.25f};
  const auto bytes = encode_land_shadow_heights(heights);
  ASSERT_EQ(bytes.size(), 8u + 12u);
  EXPECT_EQ(decode_land_shadow_heights(bytes), heights);
  std::vector<std::uint8_t> longer = bytes;
  longer.push_back(0);
  longer.push_back(0);
  EXPECT_EQ(decode_land_shadow_heights(longer).error(), "2 bytes left over");
  const std::vector<std::uint8_t> short_count(bytes.begin(), bytes.begin() + 4);
  EXPECT_FALSE(decode_land_shadow_heights(short_count).has_value());
  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(decode_land_shadow_heights(cut).has_value());
  EXPECT_FALSE(decode_land_shadow_heights(cut).error().empty());
}

// An air with a low sun from +x and its haze.
ov_render::sky::Air morning_air() {
  ov_render::sky::SkyInput in = ov_render::sky::default_input();
  in.time_of_day = 0.05f;
  return ov_render::sky::compute(in);
}

TEST(LandFill, ZeroWithoutBounceAndHaze) {
  std::vector<float> h(32 * 32);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<float>(i % 32) * 20.0f;
  const LandGrid g = grid_of(h, 32, 32, 64.0f);
  ov_render::sky::Air air = morning_air();
  air.tail.land_bounce = 0.0f;
  air.tail.land_haze = 0.0f;
  const auto fill = land_fill(g, shadow_heights(g, air.tail.sun_dir), {1000.0, 0.0, 1000.0}, air);
  for (const float c : fill) EXPECT_EQ(c, 0.0f);
}

TEST(LandFill, LitLandBouncesAndRaysOffTheMapAddNothing) {
  // A wall of land rising to the east: light comes back from the east, not from the west.
  std::vector<float> h(32 * 32);
  for (std::uint32_t z = 0; z < 32; ++z) {
    for (std::uint32_t x = 0; x < 32; ++x) h[z * 32 + x] = x > 20 ? 600.0f : 0.0f;
  }
  const LandGrid g = grid_of(h, 32, 32, 64.0f);
  ov_render::sky::Air air = ov_render::sky::compute(ov_render::sky::default_input());
  air.tail.sun_dir = {-0.6f, 0.8f, 0.0f};  // the sun in the west lights the wall's face
  air.tail.land_bounce = 1.0f;
  air.tail.land_haze = 0.0f;
  const std::vector<float> none(32 * 32, kUnshaded);
  const auto fill = land_fill(g, none, {1000.0, 5.0, 1000.0}, air);
  EXPECT_GT(fill[0], 0.0f);  // c0 red
  EXPECT_GT(fill[3], 0.0f);  // c1 (x) red: from +x
  // Fully shadowed land gives nothing back.
  const std::vector<float> deep(32 * 32, 1e5f);
  const auto dark = land_fill(g, deep, {1000.0, 5.0, 1000.0}, air);
  EXPECT_NEAR(dark[0], 0.0f, 1e-7f);
  // A view far outside the map: every ray leaves at once.
  const auto off = land_fill(g, none, {-5000.0, 5.0, -5000.0}, air);
  for (const float c : off) EXPECT_EQ(c, 0.0f);
}

namespace land_light_world {

std::shared_ptr<const ov_world::far::FarTerrain> hill_map(float top) {
  auto map = std::make_shared<ov_world::far::FarTerrain>();
  map->columns = 8;
  map->rows = 8;
  map->spacing = 32;
  map->origin = {-128, -128};
  map->heights.assign(64, 0.0f);
  map->heights[3 * 8 + 6] = top;
  map->colours.assign(64, {120, 130, 90});
  map->water.assign(64, 0);
  return map;
}

// A play world with a far map loaded, the atmosphere of `time_of_day` and a focus at the map's middle.
struct LandWorld {
  ov_ecs::World world;
  explicit LandWorld(float time_of_day) {
    ov_render::sky::SkyInput in = ov_render::sky::default_input();
    in.time_of_day = time_of_day;
    world.insert_resource(ov_render::sky::compute(in));
    world.init_resource<LandLight>();
    world.init_resource<ov_world::settle::Pending>();
    ov_world::far::FarMap far;
    far.coarse.state = ov_world::far::TileState::Loaded{hill_map(200.0f)};
    world.insert_resource(std::move(far));
    world.spawn(ov_world::streaming::StreamFocus{}, ov_world::WorldPos{0.0, 10.0, 0.0});
  }
  LandLight& land() { return world.resource_mut<LandLight>(); }
  // Runs frames until the job in flight has handed its result back.
  void settle() {
    ov_platform::testing::eventually([&] {
      if (land().job_state != 1) return true;
      bool done = false;
      {
        const std::lock_guard hold(land().results->lock);
        done = !land().results->finished.empty();
      }
      if (done) update_land_light(world);
      return land().job_state != 1;
    });
  }
};

}  // namespace land_light_world

TEST(LandLightSystem, SubmitsAcceptsAndUploadsOnce) {
  land_light_world::LandWorld w(0.23f);
  update_land_light(w.world);
  EXPECT_EQ(w.land().job_state, 1u);
  EXPECT_EQ(w.land().block.strength, 0.0f);  // nothing accepted yet
  settle_land_light(w.world);
  EXPECT_EQ(w.world.resource<ov_world::settle::Pending>().get(), 1u);
  w.settle();
  ASSERT_TRUE(w.land().has_result);
  EXPECT_TRUE(w.land().upload_pending);
  EXPECT_EQ(w.land().heights.size(), 64u);
  EXPECT_EQ(w.land().block.strength, w.world.resource<air::Air>().tail.land_shadow_strength);
  EXPECT_GT(w.land().block.strength, 0.0f);
  EXPECT_EQ(w.land().block.nx, 8u);
  EXPECT_EQ(w.land().block.origin_x, -128.0);
  // The same light again submits nothing.
  update_land_light(w.world);
  EXPECT_EQ(w.land().job_state, 0u);
  w.world.resource_mut<ov_world::settle::Pending>().reset();
  settle_land_light(w.world);
  EXPECT_EQ(w.world.resource<ov_world::settle::Pending>().get(), 0u);
}

TEST(LandLightSystem, StaleResultsAreDroppedAndANewMapStartsOver) {
  land_light_world::LandWorld w(0.23f);
  update_land_light(w.world);
  w.settle();
  ASSERT_TRUE(w.land().has_result);
  // A result of another id is dropped even when it is the newest.
  w.land().job_state = 1;
  w.land().pending_id = 99;
  w.land().upload_pending = false;
  {
    const std::lock_guard hold(w.land().results->lock);
    w.land().results->finished.emplace_back(98, std::vector<float>(64, 5.0f));
  }
  update_land_light(w.world);
  EXPECT_FALSE(w.land().upload_pending);
  EXPECT_NE(w.land().heights[0], 5.0f);
  // A new far map zeroes the strength and the fill until its own result.
  w.land().job_state = 0;
  w.world.resource_mut<ov_world::far::FarMap>().coarse.state =
      ov_world::far::TileState::Loaded{land_light_world::hill_map(300.0f)};
  update_land_light(w.world);
  EXPECT_FALSE(w.land().has_result);
  EXPECT_EQ(w.land().block.strength, 0.0f);
  EXPECT_EQ(w.land().block.fill, (std::array<float, 12>{}));
  w.settle();
  EXPECT_TRUE(w.land().has_result);
}

TEST(LandLightSystem, BelowTheHorizonNothingShadesAndWithoutAMapTheBlockResets) {
  land_light_world::LandWorld w(0.7f);  // night: the moon is the key light
  w.world.resource_mut<air::Air>().tail.sun_dir = {0.6f, -0.2f, 0.3f};
  update_land_light(w.world);
  w.settle();
  ASSERT_TRUE(w.land().has_result);
  for (const float s : w.land().heights) EXPECT_EQ(s, kUnshaded);
  EXPECT_EQ(w.land().block.strength, 0.0f);
  w.world.resource_mut<ov_world::far::FarMap>().coarse.state = ov_world::far::TileState::Missing{};
  update_land_light(w.world);
  EXPECT_EQ(w.land().block, LandLightBlock{});
}

// The frame sync's land step: the presenter's record, then the renderer's prepare step over it.
void hand_land(ov_ecs::World& world, ov_render::Renderer& r) {
  ov_render::shadow::LandHandOver handed;
  sync_land_light(world, handed);
  ov_render::prepare_land(r, handed);
}

// The texels of the first `nx` × `nz` points of the land-shadow texture, read back from the GPU.
std::vector<std::array<float, 2>> land_texels(ov_render::Renderer& r, std::uint32_t nx, std::uint32_t nz) {
  constexpr std::uint32_t kRow = 256;  // buffer copies take rows of multiples of 256 bytes
  const std::uint64_t bytes = std::uint64_t{kRow} * nz;
  ov_gpu::Buffer pixels =
      r.device.create_buffer({"land read back", bytes, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("land read back");
  encoder.copy_texture_to_buffer({r.shadows.land_heights}, pixels, {0, kRow, 0}, {nx, nz, 1});
  r.queue.submit({encoder.finish()});
  bool mapped = false;
  pixels.map_async(ov_gpu::MapMode::Read, 0, bytes, [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  r.device.poll(ov_gpu::PollType::Wait);
  std::vector<std::array<float, 2>> out;
  if (!mapped) return out;
  const std::span<std::byte> data = pixels.mapped_range(0, bytes);
  for (std::uint32_t z = 0; z < nz; ++z) {
    for (std::uint32_t x = 0; x < nx; ++x) {
      std::array<float, 2> t{};
      std::memcpy(t.data(), data.data() + std::size_t{z} * kRow + std::size_t{x} * 8, 8);
      out.push_back(t);
    }
  }
  pixels.unmap();
  return out;
}

// The upload on lavapipe: each far-map point's texel is (S, max(S, H)), the hill's lee shaded above its
// ground, unshaded points carrying their own height; a second sync with nothing new writes nothing.
TEST(LandLightUpload, TheShadowTextureHoldsEachPointsPairAfterTheUpload) {
  land_light_world::LandWorld w(0.23f);
  update_land_light(w.world);
  w.settle();
  ASSERT_TRUE(w.land().upload_pending);
  auto r = ov_render::testing::offscreen_renderer(16, 16);
  hand_land(w.world, *r);
  EXPECT_FALSE(w.land().upload_pending);
  const auto texels = land_texels(*r, 8, 8);
  ASSERT_EQ(texels.size(), 64u);
  const auto far = land_light_world::hill_map(200.0f);
  std::size_t shaded = 0;
  for (std::size_t k = 0; k < 64; ++k) {
    const float s = w.land().heights[k];
    EXPECT_EQ(texels[k][0], s) << k;
    EXPECT_EQ(texels[k][1], std::max(s, far->heights[k])) << k;
    if (s > far->heights[k]) ++shaded;
  }
  EXPECT_GT(shaded, 0u);   // the hill shades some ground
  EXPECT_LT(shaded, 64u);  // and not all of it
  // Nothing pending: the texture keeps what it has.
  w.land().heights.assign(64, 7.0f);
  hand_land(w.world, *r);
  EXPECT_EQ(land_texels(*r, 8, 8), texels);
}

}  // namespace
}  // namespace ov_app::terrain_light
