// The terrain pass on lavapipe: culling and draw lists, the casters of a cascade, and pictures of ground
// chunks packed from synthetic fields (`testing/shots/terrain.hpp`).
#include "ov_base/mat4.hpp"
#include "ov_render/core/pictures.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/passes/ground/internal/terrain_text.hpp"
#include "ov_render/passes/ground/paving.hpp"
#include "ov_render/passes/ground/terrain.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/testing/terrain_twin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace ov_render::terrain {
namespace {

TerrainChunk box_at(float x, float y, float z, float lo = 0.0f, float hi = 10.0f) {
  TerrainChunk c;
  c.offset = {x, y, z};
  c.height_min = lo;
  c.height_max = hi;
  return c;
}

// Looking along -z from the origin, 1 m above the ground.
Mat4 forward_view() { return shots::look_at_perspective({0, 1, 0}, {0, 1, -10}, 1.2f, 1.0f); }

TEST(VisibleChunks, KeepsTheNearPlaneStraddlerDropsWhatIsBehindAndSortsKeys) {
  std::map<std::uint64_t, TerrainChunk> chunks;
  chunks[9] = box_at(-32, 0, -100);  // ahead
  chunks[2] = box_at(-32, 0, -32);   // around the eye: straddles the near plane
  chunks[5] = box_at(-32, 0, 40);    // behind
  chunks[7] = box_at(400, 0, -100);  // far off to the right
  chunks[1] = box_at(-32, 0, -1000); // far ahead: there is no far plane
  std::vector<std::uint64_t> out{42};
  visible_chunks(chunks, forward_view(), out);
  EXPECT_EQ(out, (std::vector<std::uint64_t>{1, 2, 9}));
}

TEST(VisibleChunks, TheHorizonDropsWhatItHidesAndIsAskedWithTheBox) {
  std::map<std::uint64_t, TerrainChunk> chunks;
  chunks[3] = box_at(-32, 0, -100, -1, 4);
  chunks[4] = box_at(-32, 0, -200, -1, 4);
  std::vector<std::array<float, 5>> asked;
  const HorizonTest horizon = [&asked](float x0, float z0, float x1, float top, float z1) {
    asked.push_back({x0, z0, x1, top, z1});
    return z0 < -150.0f;
  };
  std::vector<std::uint64_t> out;
  visible_chunks(chunks, forward_view(), out, &horizon);
  EXPECT_EQ(out, (std::vector<std::uint64_t>{3}));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (std::array<float, 5>{-32, -100, 32, 4, -36}));
  visible_chunks(chunks, forward_view(), out);  // no horizon (the mirror view): nothing dropped for it
  EXPECT_EQ(out, (std::vector<std::uint64_t>{3, 4}));
}

TEST(BoxInside, TakesTheCornerFurthestAlongEachNormal) {
  const TerrainChunk c = box_at(0, 0, 0, -5, 5);
  EXPECT_TRUE(box_inside(c, std::array<Vec4, 1>{{{1, 0, 0, 0}}}));    // x >= 0: the far side is inside
  EXPECT_TRUE(box_inside(c, std::array<Vec4, 1>{{{-1, 0, 0, 64}}}));  // x <= 64
  EXPECT_FALSE(box_inside(c, std::array<Vec4, 1>{{{-1, 0, 0, -65}}}));
  EXPECT_TRUE(box_inside(c, std::array<Vec4, 1>{{{0, -1, 0, -4.5f}}}));  // y <= -4.5 holds for the lowest corner
  EXPECT_FALSE(box_inside(c, std::array<Vec4, 1>{{{0, 1, 0, -5.5f}}}));
}

class TerrainPicture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSide = 128;
  // One renderer and world build a suite: building the world passes is most of a test's time on lavapipe.
  // Each test starts with no ground chunks.
  static void SetUpTestSuite() {
    r_ = testing::offscreen_renderer(kSide, kSide);
    shots::ensure_world(*r_, {.terrain = true});
  }
  static void TearDownTestSuite() { r_.reset(); }
  void SetUp() override { pass().chunks.clear(); }
  TerrainPass& pass() { return r_->world.passes().terrain; }
  // 3 × 3 chunks from (-96, -96) of one sample everywhere, flat at height 0.
  void flat(const shots::GroundSample& s, float slope = 0.0f) {
    pass().chunks.clear();
    shots::add_ground(*r_, -96.0f, -96.0f, 3, 3, [s, slope](float x, float) {
      shots::GroundSample out = s;
      out.height = slope * x;
      return out;
    });
  }
  FrameInput input() const { return shots::ground_input(kSide, kSide, {0.0f, 30.0f, 60.0f}, {0.0f, 0.0f, -20.0f}); }
  std::vector<std::array<float, 4>> draw(bool single_pass = false) {
    shots::draw_ground(*r_, input(), single_pass);
    return shots::read_rgba16f(*r_, r_->hdr_scene);
  }
  // A scene pass clears to opaque black: a pixel the ground drew has some colour.
  static bool drawn(const std::array<float, 4>& t) { return t[0] + t[1] + t[2] > 0.0f; }
  static std::array<double, 3> mean(const std::vector<std::array<float, 4>>& texels) {
    std::array<double, 3> sum{};
    std::size_t n = 0;
    for (const auto& t : texels) {
      if (!drawn(t)) continue;
      for (int k = 0; k < 3; ++k) sum[k] += t[k];
      ++n;
    }
    for (double& v : sum) v /= std::max<std::size_t>(n, 1);
    return sum;
  }
  static inline std::unique_ptr<Renderer> r_;
};

// Where the ray through the centre of pixel (x, y) meets the plane y = 0.
testing::glsl::vec3 on_flat_ground(const View& v, float x, float y, std::uint32_t side) {
  const float nx = (x + 0.5f) / side * 2.0f - 1.0f, ny = 1.0f - (y + 0.5f) / side * 2.0f;
  const Vec4 a = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 1.0f, 1.0f});
  const Vec4 b = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 0.5f, 1.0f});
  const testing::glsl::vec3 near{a[0] / a[3], a[1] / a[3], a[2] / a[3]};
  const testing::glsl::vec3 dir{b[0] / b[3] - near.x, b[1] / b[3] - near.y, b[2] / b[3] - near.z};
  return near + dir * (-near.y / dir.y);
}

TEST_F(TerrainPicture, PlainGrassMatchesItsTwinPixelByPixel) {
  namespace tw = testing::terrain_twin;
  using testing::glsl::vec3;
  flat(shots::plain_grass());
  const View v = shots::draw_ground(*r_, input());
  const auto pixels = shots::read_rgba16f(*r_, r_->hdr_scene);
  ASSERT_EQ(pixels.size(), std::size_t{kSide} * kSide);
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)]; };
  int compared = 0, skipped_trail = 0, far_off = 0, wrong = 0;
  for (int y = 1; y + 1 < static_cast<int>(kSide); ++y) {
    for (int x = 1; x + 1 < static_cast<int>(kSide); ++x) {
      bool inside = true;  // the pixel and its neighbours are ground
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) inside = inside && drawn(at(x + dx, y + dy));
      }
      const vec3 p = on_flat_ground(v, static_cast<float>(x), static_cast<float>(y), kSide);
      if (!inside || std::abs(p.x) > 95.0f || std::abs(p.z) > 95.0f) continue;
      const testing::glsl::vec2 m{p.x + v.cloud_drift[0], p.z + v.cloud_drift[1]};
      if (tw::trail_reach(m, 0.0f) > 0.075f) {  // the trail's ragged edge lays stones even on no trail
        ++skipped_trail;
        continue;
      }
      // The screen derivatives of the 2 x 2 quad, from its top left pixel.
      const int qx = x & ~1, qy = y & ~1;
      const vec3 q = on_flat_ground(v, static_cast<float>(qx), static_cast<float>(qy), kSide);
      const vec3 ddx = on_flat_ground(v, static_cast<float>(qx + 1), static_cast<float>(qy), kSide) - q;
      const vec3 ddy = on_flat_ground(v, static_cast<float>(qx), static_cast<float>(qy + 1), kSide) - q;
      const float px = std::hypot(std::abs(ddx.x) + std::abs(ddy.x), std::abs(ddx.z) + std::abs(ddy.z));
      // Where a pixel spans metres, the rasteriser's rounding of the sample point moves the ground
      // coordinate by centimetres, which the finest noise of the turf turns into more than the tolerance.
      if (px > 3.0f) {
        ++far_off;
        continue;
      }
      const float dist = testing::glsl::length(p - testing::glsl::v3(v.eye));
      const vec3 albedo = tw::far_dry(v, tw::plain_grass_surface(v, p, px), dist);
      const vec3 want =
          testing::twin::world_air(v, testing::twin::shade_solid(v, {}, albedo, {0, 1, 0}, p, 1.0f, 1.0f, 1.0f), p);
      const auto got = at(x, y);
      ++compared;
      const float off = std::max({std::abs(got[0] - want.x), std::abs(got[1] - want.y), std::abs(got[2] - want.z)});
      if (off > 3e-3f && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got[0] << " " << got[1] << " " << got[2] << " against "
                      << want.x << " " << want.y << " " << want.z;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(compared, 4000);
  EXPECT_LT(skipped_trail + far_off, compared / 2);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(TerrainPicture, WhereAGateEdgeCrossesAQuadItsTakenSideIsTheAllTakenPicture) {
  // A trail worn to 0.1: its ragged edge (noise at 1.4 and 4.3 a metre) shuts the trail's gate on part of the
  // ground, crossing 2 x 2 quads all over the picture.
  shots::GroundSample s = shots::plain_grass();
  s.attributes[19] = 0.1f;
  flat(s);
  const ov_gpu::RenderPipeline all_taken = variant_pipeline(r_->device, pass(), r_->frame_view_layout,
                                                            r_->world.passes().cliffs.layout, "#define OV_GATES_TAKEN\n");
  const View v = shots::draw_ground(*r_, input(), true);
  const auto gated = shots::read_rgba16f(*r_, r_->hdr_scene);
  shots::draw_ground(*r_, input(), true, &all_taken);
  const auto taken = shots::read_rgba16f(*r_, r_->hdr_scene);
  ASSERT_EQ(gated.size(), taken.size());
  const float trail = 26.0f / 255.0f;  // 0.1 as packed
  // 1 taken, 0 shut, -1 too near the edge to tell (or no ground), per pixel.
  std::vector<int> state(gated.size(), -1);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      if (!drawn(gated[y * kSide + x])) continue;
      const testing::glsl::vec3 p = on_flat_ground(v, static_cast<float>(x), static_cast<float>(y), kSide);
      const float reach = testing::terrain_twin::trail_reach({p.x + v.cloud_drift[0], p.z + v.cloud_drift[1]}, trail);
      state[y * kSide + x] = reach > 0.085f ? 1 : reach < 0.075f ? 0 : -1;
    }
  }
  int compared = 0, in_split_quads = 0;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::size_t i = y * kSide + x;
      if (state[i] != 1) continue;
      const std::uint32_t qx = x & ~1u, qy = y & ~1u;
      bool split = false;
      for (std::uint32_t k = 0; k < 4; ++k) split = split || state[(qy + k / 2) * kSide + qx + k % 2] == 0;
      in_split_quads += split ? 1 : 0;
      ++compared;
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(gated[i][c], taken[i][c], 1e-3f) << x << ", " << y << (split ? " (split quad)" : "");
    }
  }
  EXPECT_GT(compared, 500);
  EXPECT_GT(in_split_quads, 50) << "the gate's edge crosses quads";
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(TerrainPicture, DepthGroundAndGroundCoverExactlyTheOnePassPixels) {
  shots::GroundSample s = shots::plain_grass();
  s.attributes[18] = 0.5f;  // some earth, so that colours vary
  flat(s);
  const auto two_pass = draw();
  const auto one_pass = draw(true);
  std::size_t covered = 0;
  for (std::size_t i = 0; i < two_pass.size(); ++i) {
    ASSERT_EQ(drawn(two_pass[i]), drawn(one_pass[i])) << i;
    if (!drawn(two_pass[i])) continue;
    ++covered;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(two_pass[i][k], one_pass[i][k]) << i;
  }
  EXPECT_GT(covered, two_pass.size() / 3);
  EXPECT_LT(covered, two_pass.size());
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(TerrainPicture, EveryBandMovesTheMeanColourOffPlainGrass) {
  flat(shots::plain_grass());
  const auto flat_grass = mean(draw());
  ASSERT_GT(flat_grass[1], 0.005);
  struct Band {
    const char* name;
    std::function<void(shots::GroundSample&)> set;
    float slope = 0.0f;  // rock faces need steep ground
  };
  const Band bands[] = {
      {"earth", [](shots::GroundSample& s) { s.attributes[18] = 1.0f; }},
      {"litter", [](shots::GroundSample& s) { s.attributes[12] = 0.6f; s.attributes[13] = 0.4f; }},
      {"moss", [](shots::GroundSample& s) { s.attributes[0] = 0.9f; }},
      {"mats", [](shots::GroundSample& s) { s.attributes[8] = s.attributes[9] = s.attributes[10] = s.attributes[11] = 0.7f; }},
      {"trail", [](shots::GroundSample& s) { s.attributes[19] = 0.95f; }},
      {"paving", [](shots::GroundSample& s) { s.attributes[4] = 1.0f; }},
      {"field", [](shots::GroundSample& s) { s.attributes[17] = 1.0f; }},
      {"rock", [](shots::GroundSample& s) { s.rock_relief = 1.0f; s.rock_face = 1.0f; }, 1.5f},
      {"snow", [](shots::GroundSample& s) { s.attributes[15] = 3.6f; s.attributes[18] = 1.0f; }},
  };
  for (const Band& band : bands) {
    SCOPED_TRACE(band.name);
    std::array<double, 3> grass = flat_grass;
    if (band.slope != 0.0f) {
      flat(shots::plain_grass(), band.slope);
      grass = mean(draw());
    }
    shots::GroundSample s = shots::plain_grass();
    band.set(s);
    flat(s, band.slope);
    const auto m = mean(draw());
    const double moved = std::max({std::abs(m[0] - grass[0]), std::abs(m[1] - grass[1]), std::abs(m[2] - grass[2])});
    EXPECT_GE(moved, 0.02) << m[0] << " " << m[1] << " " << m[2] << " against " << grass[0] << " " << grass[1] << " "
                           << grass[2];
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(TerrainPicture, AGlacierMarkBreaksSnowySlopesIntoIceFallsAndCrevasses) {
  shots::GroundSample snow = shots::plain_grass();
  snow.attributes[15] = 3.6f;  // snow by its tint on bare ground
  snow.attributes[18] = 1.0f;
  flat(snow, 0.3f);
  const auto plain = mean(draw());
  snow.attributes[7] = 3.6f;  // mark 3.6: glacier
  flat(snow, 0.3f);
  const auto glacier = mean(draw());
  // The crevasses' deep blue and the ice darken the slope, most in red.
  EXPECT_GT(plain[0] - glacier[0], 0.02) << plain[0] << " against " << glacier[0];
  EXPECT_LT(glacier[0], glacier[2]);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(TerrainPicture, NearPavingMarchesRealReliefAndStaysFinite) {
  // Stones 8 texels across with 1-texel joints (height 0.3 against 0.8 on the stones), grey.
  PictureLevels relief{{std::vector<std::uint8_t>(64 * 64 * 4)}, 64, 64, 0, PictureKind::Rgba8};
  PictureLevels colour{{std::vector<std::uint8_t>(64 * 64 * 4, 128)}, 64, 64, 1, PictureKind::Rgba8};
  for (std::uint32_t i = 0; i < 64 * 64; ++i) {
    const bool joint = (i % 64) % 8 == 0 || (i / 64) % 8 == 0;
    relief.levels[0][i * 4 + 0] = relief.levels[0][i * 4 + 1] = 128;
    relief.levels[0][i * 4 + 2] = joint ? 77 : 204;
    relief.levels[0][i * 4 + 3] = 255;
  }
  shots::GroundSample s = shots::plain_grass();
  s.attributes[4] = 1.0f;  // paving
  s.attributes[5] = 1.0f;  // moss on it, so grass grows in the joints
  flat(s);
  // A crouching eye: pixels of a few millimetres, where the march and the blades run.
  const FrameInput near = shots::ground_input(kSide, kSide, {0.2f, 0.35f, 0.3f}, {0.0f, 0.0f, 0.0f}, {0.5f, 0.6f, 0.3f});
  shots::draw_ground(*r_, near);
  const auto flat_stones = shots::read_rgba16f(*r_, r_->hdr_scene);
  paving::set_cobble(pass().pictures, r_->device, r_->queue, colour, relief);
  shots::draw_ground(*r_, near);
  const auto stones = shots::read_rgba16f(*r_, r_->hdr_scene);
  std::size_t covered = 0, changed = 0;
  for (std::size_t i = 0; i < stones.size(); ++i) {
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(stones[i][k]) && stones[i][k] >= 0.0f) << i;
    covered += drawn(stones[i]) ? 1 : 0;
    changed += std::abs(stones[i][1] - flat_stones[i][1]) > 0.01f ? 1 : 0;
  }
  EXPECT_EQ(covered, stones.size());
  EXPECT_GT(changed, stones.size() / 10) << "the relief shows through";
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST(GroundDetail, OnlyTheProcessorGetsTheFlatGround) {
  using T = ov_gpu::DeviceType;
  EXPECT_EQ(ground_detail_for(T::Cpu), GroundDetail::Flat);
  for (const T type : {T::Other, T::IntegratedGpu, T::DiscreteGpu, T::VirtualGpu}) {
    EXPECT_EQ(ground_detail_for(type), GroundDetail::Full) << static_cast<int>(type);
  }
  EXPECT_EQ(picture_anisotropy(GroundDetail::Full), 8);
  EXPECT_EQ(picture_anisotropy(GroundDetail::Full, 4), 4);
  EXPECT_EQ(picture_anisotropy(GroundDetail::Flat), 1);
  EXPECT_EQ(picture_anisotropy(GroundDetail::Flat, 4), 1);
}

// The software rasteriser's flat ground against the full ground, both drawn in one pass.
class FlatGround : public TerrainPicture {
 protected:
  void SetUp() override {
    TerrainPicture::SetUp();
    flat_ = variant_pipeline(r_->device, pass(), r_->frame_view_layout, r_->world.passes().cliffs.layout,
                             internal::kFlatReliefDefine);
  }
  std::vector<std::array<float, 4>> draw_flat(const FrameInput& in) {
    shots::draw_ground(*r_, in, true, &*flat_);
    return shots::read_rgba16f(*r_, r_->hdr_scene);
  }
  std::vector<std::array<float, 4>> draw_full(const FrameInput& in) {
    shots::draw_ground(*r_, in, true);
    return shots::read_rgba16f(*r_, r_->hdr_scene);
  }
  std::optional<ov_gpu::RenderPipeline> flat_;
};

TEST_F(FlatGround, DrawsWhatMarchesNothingExactlyAsTheFullGround) {
  // Earth, litter, a field and snow march no relief: the flat ground draws them bit for bit.
  shots::GroundSample s = shots::plain_grass();
  s.attributes[18] = 0.5f;
  s.attributes[12] = 0.3f;
  s.attributes[17] = 0.5f;
  s.attributes[15] = 3.0f;
  flat(s);
  const auto full = draw_full(input());
  const auto lean = draw_flat(input());
  ASSERT_EQ(full.size(), lean.size());
  std::size_t covered = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    ASSERT_EQ(drawn(full[i]), drawn(lean[i])) << i;
    covered += drawn(full[i]) ? 1 : 0;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(full[i][k], lean[i][k]) << i;
  }
  EXPECT_GT(covered, full.size() / 3);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(FlatGround, EveryReliefBandStillShowsAndKeepsItsMeanColour) {
  flat(shots::plain_grass());
  const auto grass = mean(draw_flat(input()));
  struct Band {
    const char* name;
    std::function<void(shots::GroundSample&)> set;
  };
  const Band bands[] = {
      {"moss", [](shots::GroundSample& s) { s.attributes[0] = 0.9f; }},
      {"mats", [](shots::GroundSample& s) { s.attributes[8] = s.attributes[9] = s.attributes[10] = s.attributes[11] = 0.7f; }},
      {"trail", [](shots::GroundSample& s) { s.attributes[19] = 0.95f; }},
      {"paving", [](shots::GroundSample& s) { s.attributes[4] = 1.0f; s.attributes[5] = 1.0f; }},
  };
  // A lower eye than the band picture's, so that more of the ground is within the marches' reach.
  const FrameInput low = shots::ground_input(kSide, kSide, {0.0f, 3.0f, 8.0f}, {0.0f, 0.0f, -6.0f});
  for (const Band& band : bands) {
    SCOPED_TRACE(band.name);
    shots::GroundSample s = shots::plain_grass();
    band.set(s);
    flat(s);
    const auto m = mean(draw_flat(input()));
    const double moved = std::max({std::abs(m[0] - grass[0]), std::abs(m[1] - grass[1]), std::abs(m[2] - grass[2])});
    EXPECT_GE(moved, 0.02) << "the band draws without its relief";
    const auto lean = draw_flat(low);
    const auto full = draw_full(low);
    const auto ml = mean(lean), mf = mean(full);
    std::size_t covered = 0;
    for (std::size_t i = 0; i < lean.size(); ++i) {
      for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(lean[i][k]) && lean[i][k] >= 0.0f) << i;
      covered += drawn(lean[i]) ? 1 : 0;
    }
    EXPECT_GT(covered, lean.size() / 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(ml[k], mf[k], 0.2 * mf[k] + 0.002) << "channel " << k << ": the flat record keeps the band's look";
    }
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(FlatGround, NearPavingMarchesNoReliefAndGrowsNoJointGrass) {
  // Real stones (8 texels across, 1-texel joints) under a crouching eye, where the full ground's march and
  // blades run: the full ground's stones move with the relief, the flat ground's stay where the ground is.
  PictureLevels relief{{std::vector<std::uint8_t>(64 * 64 * 4)}, 64, 64, 0, PictureKind::Rgba8};
  PictureLevels colour{{std::vector<std::uint8_t>(64 * 64 * 4, 128)}, 64, 64, 1, PictureKind::Rgba8};
  for (std::uint32_t i = 0; i < 64 * 64; ++i) {
    const bool joint = (i % 64) % 8 == 0 || (i / 64) % 8 == 0;
    relief.levels[0][i * 4 + 0] = relief.levels[0][i * 4 + 1] = 128;
    relief.levels[0][i * 4 + 2] = joint ? 77 : 204;
    relief.levels[0][i * 4 + 3] = 255;
  }
  shots::GroundSample s = shots::plain_grass();
  s.attributes[4] = 1.0f;
  s.attributes[5] = 1.0f;
  flat(s);
  paving::set_cobble(pass().pictures, r_->device, r_->queue, colour, relief);
  const FrameInput near = shots::ground_input(kSide, kSide, {0.2f, 0.35f, 0.3f}, {0.0f, 0.0f, 0.0f}, {0.5f, 0.6f, 0.3f});
  const auto full = draw_full(near);
  const auto lean = draw_flat(near);
  std::size_t covered = 0, changed = 0;
  for (std::size_t i = 0; i < lean.size(); ++i) {
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(lean[i][k]) && lean[i][k] >= 0.0f) << i;
    covered += drawn(lean[i]) ? 1 : 0;
    changed += std::abs(lean[i][1] - full[i][1]) > 0.01f ? 1 : 0;
  }
  EXPECT_EQ(covered, lean.size());
  EXPECT_GT(changed, lean.size() / 10) << "the full ground's march and blades are what the flat one leaves out";
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(TerrainPicture, NegativeCanopyDrawsAsNoCanopy) {
  shots::GroundSample s = shots::plain_grass();
  s.attributes[20] = -0.8f;
  flat(s);
  const auto negative = draw();
  flat(shots::plain_grass());
  const auto none = draw();
  EXPECT_EQ(negative, none);
}

TEST_F(TerrainPicture, AnOwnIndexListIsDrawnWholeAndTheNextChunkUsesTheSharedList) {
  flat(shots::plain_grass());
  const auto full = draw();
  // The middle chunk gets a list of its first quad only; the rest stay on the shared list.
  TerrainChunk& first = pass().chunks.at((std::uint64_t{1} << 32) | 1);  // the middle chunk
  const std::array<std::uint16_t, 6> quad{0, 65, 1, 1, 65, 66};
  first.indices = r_->device.create_buffer(
      {"terrain chunk indices", sizeof(quad), ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst, false});
  r_->queue.write_buffer(first.indices, 0, std::as_bytes(std::span(quad)));
  first.index_count = 6;
  timing::take_frame_counts();
  const auto own = draw();
  EXPECT_EQ(timing::take_frame_counts().draws, 2 * pass().main_visible.size());
  // Against the middle chunk left out: only its one quad (a square metre at its corner) may differ, so every
  // later chunk drew its whole shared list.
  TerrainChunk middle = std::move(first);
  pass().chunks.erase((std::uint64_t{1} << 32) | 1);
  const auto without = draw();
  std::size_t lost = 0, differ = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    lost += drawn(full[i]) && !drawn(own[i]) ? 1 : 0;
    differ += own[i] != without[i] ? 1 : 0;
  }
  EXPECT_GT(lost, full.size() / 4);
  EXPECT_LT(differ, 64u);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(TerrainPicture, CastersAreTheChunksInsideTheCascadeBox) {
  flat(shots::plain_grass());
  // A box around the middle chunk (0 .. 64 is chunk (1, 1) from -96: -32 .. 32) only.
  const std::array<Vec4, 6> planes{{{1, 0, 0, 20}, {-1, 0, 0, 20}, {0, 1, 0, 50}, {0, -1, 0, 50}, {0, 0, 1, 20},
                                    {0, 0, -1, 20}}};
  ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("casters");
  ov_gpu::RenderPass shadow_pass = encoder.begin_render_pass(
      {.label = "sun shadow",
       .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{r_->shadows.maps.ranges[0],
                                                                            ov_gpu::LoadOp::Clear,
                                                                            ov_gpu::StoreOp::Store, 1.0f}});
  timing::set_bind_group(shadow_pass, 0, r_->views.caster_groups[0]);
  timing::take_frame_counts();
  draw_shadow_chunks(shadow_pass, pass(), planes);
  EXPECT_EQ(timing::take_frame_counts().draws, 1u);
  shadow_pass.end();
  r_->queue.submit({encoder.finish()});
  r_->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::terrain
