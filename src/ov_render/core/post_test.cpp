/*
 * Checks the post chain from three sides. The size and block tests run on plain values with no
 * device, the `PostGpu` tests look at real targets, groups and queue writes on an offscreen
 * renderer, and the rest run the bloom, grade and ambient occlusion through their C++ twins. The
 * GPU tests wait for the device before they read the renderer's error counter, so errors from
 * submitted work are counted.
 */
#include "ov_render/core/post.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/post_twin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace ov_render::post {
namespace {

namespace twin = testing::post_twin;
using testing::glsl::vec3;

// Copies a uniform block's bytes into floats, so float k is the one at byte 4k and vec4 j starts
// at float 4j. The blocks of 112, 32 and 160 bytes give 28, 8 and 40 floats.
template <std::size_t N>
std::array<float, N / 4> floats_of(const std::array<std::byte, N>& bytes) {
  std::array<float, N / 4> v{};
  std::memcpy(v.data(), bytes.data(), N);
  return v;
}

TEST(BloomSizes, EachLevelHalvesTheOneBeforeRoundingUp) {
  // The height shows the rounding: 1080 gives 540, 270 and 135, then 67.5 rounds up to 68, and so
  // to 34 and 17. Rounding down would give 67 and 33.
  const std::array<Size, kBloomLevels> hd = {Size{960, 540}, {480, 270}, {240, 135}, {120, 68}, {60, 34}, {30, 17}};
  EXPECT_EQ(bloom_sizes({1920, 1080}), hd);
  // A side stays at 1 once it gets there, as ceil(1 / 2) is 1, so no level can have a zero side.
  const std::array<Size, kBloomLevels> tiny = {Size{1, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
  EXPECT_EQ(bloom_sizes({1, 3}), tiny);
}

TEST(PostBlocks, TheBlocksHoldTheSizesAndTheClampedBloomShare) {
  // Only the allocated size is filled in; the block makers get targets without textures or groups
  // here.
  PostTargets t;
  t.width = 1920;
  t.height = 1080;
  Look look;
  look.grading = 0.5f;
  look.exposure = 1.25f;
  look.lift = 0.1f;
  look.lift_colour = {0.9f, 0.8f, 0.7f};
  look.bloom_share = 3.0f;
  // The render size is smaller than the targets, so the used and the allocated sizes differ and a
  // block that mixed them up would fail below.
  const auto post = floats_of(post_bytes(look, {1280, 720}, t));
  EXPECT_EQ(post[0], 0.5f);
  EXPECT_EQ(post[3], 1.25f);
  EXPECT_EQ(post[7], 0.1f);
  EXPECT_EQ(post[10], 0.7f);
  // Floats 12 to 15 hold the reciprocal of the used size and then the size itself. Float 20 starts
  // the allocated size, and 24 and 25 are the allocated size of bloom level 0, which is 1920 ×
  // 1080 halved.
  EXPECT_EQ(post[12], 1.0f / 1280.0f);
  EXPECT_EQ(post[15], 720.0f);
  EXPECT_EQ(post[16], 1.0f);  // the share clamped
  EXPECT_EQ(post[17], 1.0f / 6.0f);
  EXPECT_EQ(post[20], 1920.0f);
  EXPECT_EQ(post[24], 960.0f);
  EXPECT_EQ(post[25], 540.0f);
  // Comparisons with NaN are false, so a plain clamp can let it through. The share has to come out
  // as 0, or the NaN would spread over the whole picture.
  look.bloom_share = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(floats_of(post_bytes(look, {1280, 720}, t))[16], 0.0f);

  // Group 0 the scene, group k level k − 1: used sizes from the render size, allocated ones from the targets.
  const auto b0 = floats_of(bloom_bytes(0, {1280, 720}, t));
  EXPECT_EQ(b0, (std::array<float, 8>{1, 0, 0, 0, 1280, 720, 1920, 1080}));
  const auto b3 = floats_of(bloom_bytes(3, {1280, 720}, t));
  // Group 3 reads level 2, three halvings down: 1280 × 720 gives 640 × 360, 320 × 180 and 160 × 90
  // used, and 1920 × 1080 gives 240 × 135 allocated.
  EXPECT_EQ(b3, (std::array<float, 8>{1, 0, 0, 0, 160, 90, 240, 135}));

  Haze haze;
  haze.on = true;
  haze.veil_strength = 0.25f;
  const auto h = floats_of(haze_bytes(haze));
  // The switch is stored as a float in the w of the fifth vec4 (byte 76), and the veil strength is
  // the block's last float (byte 156).
  EXPECT_EQ(h[19], 1.0f);
  EXPECT_EQ(h[39], 0.25f);
}

// Each test gets a renderer of its own, so the upload test starts with no block remembered as
// written.
class PostGpu : public ::testing::Test {
 protected:
  void SetUp() override { r_ = testing::offscreen_renderer(64, 48); }
  std::unique_ptr<Renderer> r_;
};

TEST_F(PostGpu, TargetsHaveTheirSizesFormatsAndOneGroupPerBloomUniform) {
  const PostTargets& t = *r_->chain.post;
  EXPECT_EQ(t.width, 64u);
  EXPECT_EQ(t.height, 48u);
  struct Case {
    const char* name;
    const ov_gpu::Texture& texture;
    std::uint32_t width, height;
    ov_gpu::TextureFormat format;
  };
  // Level 5 is six halvings down: 64 gives 32, 16, 8, 4, 2, 1, and 48 gives 24, 12, 6, 3, 2 (1.5
  // rounded up), 1. The cases hold references, so the targets must not be made again while the
  // table is in use.
  const Case cases[] = {
      {"hdr scene", t.hdr_scene.texture, 64, 48, ov_gpu::TextureFormat::Rgba16Float},
      {"bloom level 0", t.bloom[0].texture, 32, 24, ov_gpu::TextureFormat::Rgba16Float},
      {"bloom level 5", t.bloom[5].texture, 1, 1, ov_gpu::TextureFormat::Rgba16Float},
      {"graded", t.graded.texture, 64, 48, ov_gpu::TextureFormat::Rgba8Unorm},
      {"smaa edges", t.smaa_edges.texture, 64, 48, ov_gpu::TextureFormat::Rg8Unorm},
      {"smaa weights", t.smaa_weights.texture, 64, 48, ov_gpu::TextureFormat::Rgba8Unorm},
      {"smaa area", r_->chain.smaa_area.texture, 160, 560, ov_gpu::TextureFormat::Rgba8Unorm},
      {"smaa search", r_->chain.smaa_search.texture, 66, 33, ov_gpu::TextureFormat::Rgba8Unorm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.texture.size().width, c.width);
    EXPECT_EQ(c.texture.size().height, c.height);
    EXPECT_EQ(c.texture.format(), c.format);
  }
  EXPECT_EQ(t.bloom_groups.size(), 7u);
  // Both handles have to name the same texture. Two textures of equal size would leave the chain
  // reading a picture other than the renderer's scene.
  EXPECT_EQ(r_->hdr_scene.impl(), t.hdr_scene.texture.impl());

  // Fewer uniform buffers make fewer groups: min(u − 1, 6) + 1.
  std::optional<PostTargets> few;
  const std::array<ov_gpu::Buffer, 3> three = {r_->chain.post_uniforms.bloom[0], r_->chain.post_uniforms.bloom[1],
                                               r_->chain.post_uniforms.bloom[2]};
  const ChainState& c = r_->chain;
  new_targets(few, r_->device,
              {c.post_layouts.post, c.post_uniforms.post, c.post_samplers, c.smaa_area.view, c.smaa_search.view,
               c.post_layouts.bloom, three},
              0, 5);
  EXPECT_EQ(few->bloom_groups.size(), 3u);
  EXPECT_EQ(few->width, 1u);  // a zero side gives 1
  r_->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(PostGpu, UnchangedBlocksCostNoQueueWrite) {
  Uniforms& u = r_->chain.post_uniforms;
  const PostTargets& t = *r_->chain.post;
  Look look;
  Haze haze;
  // Taking the counts also resets them, which drops the writes made while the renderer was set up.
  timing::take_frame_counts();
  // Nothing is remembered yet, so all nine blocks go out: the haze, the post block and seven bloom
  // blocks.
  EXPECT_EQ(write_uniforms(u, r_->queue, look, haze, {64, 48}, t), 9u);
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 9u);
  EXPECT_EQ(write_uniforms(u, r_->queue, look, haze, {64, 48}, t), 0u);
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 0u);
  look.exposure = 2.0f;  // the post block only
  EXPECT_EQ(write_uniforms(u, r_->queue, look, haze, {64, 48}, t), 1u);
  // A smaller dynamic size: the post block and the bloom blocks whose used size moved; the last level is
  // 1 × 1 at both sizes, and the haze is untouched.
  EXPECT_EQ(write_uniforms(u, r_->queue, look, haze, {32, 24}, t), 7u);
  haze.on = true;
  EXPECT_EQ(write_uniforms(u, r_->queue, look, haze, {32, 24}, t), 1u);
  const auto counts = timing::take_frame_counts();
  // Sums the three calls since the counts were last taken, 1 + 7 + 1 writes. The bytes are 112 for
  // the exposure, 112 + 6 × 32 for the new size and 160 for the haze, 576 in all.
  EXPECT_EQ(counts.queue_writes, 9u);
  EXPECT_EQ(counts.queue_write_bytes, 112u + 112u + 6u * 32u + 160u);
  r_->device.poll(ov_gpu::PollType::Wait);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// By hand: eased = 0.9 + 0.1 (1 − e^−11); s = smoothstep(1.05, 3.2, 2) = 0.41318; green = 0.5 + 0.5 s.
TEST(Grade, RollOffMatchesTheHandAnchorAndItsTwoEnds) {
  // The peak, 2, eases to about 1. Green would be 0.5 if scaled along with the peak and about 1 if
  // cut on its own, and s mixes the two: 0.5 + 0.5 × 0.41318 = 0.70659.
  const vec3 anchor = twin::roll_off({2.0f, 1.0f, 0.0f});
  EXPECT_NEAR(anchor.x, 0.999998f, 2e-6f);
  EXPECT_NEAR(anchor.y, 0.70659f, 2e-5f);
  EXPECT_EQ(anchor.z, 0.0f);
  // A peak exactly at the knee of 0.9 passes unchanged, so the curve joins the straight part
  // without a step.
  const vec3 at_knee = twin::roll_off({0.9f, 0.3f, 0.1f});
  EXPECT_EQ(at_knee.x, 0.9f);
  EXPECT_EQ(at_knee.y, 0.3f);
  // At a peak of 3.2 the smoothstep reaches 1 and each channel is cut on its own: green 2.0 comes
  // down to the eased peak, while blue 0.5 lies under it and stays.
  const float eased = 0.9f + 0.1f * (1.0f - std::exp(-(3.2f - 0.9f) / 0.1f));
  const vec3 clipped = twin::roll_off({3.2f, 2.0f, 0.5f});
  EXPECT_EQ(clipped.x, eased);
  EXPECT_EQ(clipped.y, eased);
  EXPECT_EQ(clipped.z, 0.5f);
}

TEST(Grade, ZeroGradingAndZeroLiftSkipTheirTerms) {
  const std::uint32_t w = 4, h = 2;
  twin::Picture scene(w, h), level0(2, 1), depth(w, h);
  for (std::uint32_t i = 0; i < w * h; ++i) scene.texels[i] = {0.05f * float(i), 0.3f, 0.6f, 1.0f};
  Look plain;
  plain.exposure = 1.0f;
  Look graded = plain;
  graded.contrast = 0.8f;
  graded.saturation = 0.5f;  // no effect while the amount is 0
  const twin::Picture a = twin::grade(scene, level0, depth, plain, {}, {w, h});
  const twin::Picture b = twin::grade(scene, level0, depth, graded, {}, {w, h});
  for (std::uint32_t i = 0; i < w * h; ++i) {
    EXPECT_EQ(a.texels[i].x, b.texels[i].x);
    EXPECT_EQ(a.texels[i].z, b.texels[i].z);
  }
  // Lift 0 with a lift colour: the same as without one.
  const testing::glsl::vec4 g{1.0f, 0.3f, 0.2f, 1.0f};
  const vec3 col{0.2f, 0.1f, 0.05f};
  // The fourth value of the third argument is the lift amount. While it is 0, two very different
  // lift colours have to give the same result.
  const vec3 x = twin::grade_with(col, g, {0.1f, 0.05f, 0.02f, 0.0f}, {5.0f, 0.0f, 0.0f});
  const vec3 y = twin::grade_with(col, g, {0.1f, 0.05f, 0.02f, 0.0f}, {1.0f, 1.0f, 1.0f});
  EXPECT_EQ(x.x, y.x);
  EXPECT_EQ(x.y, y.y);
  // With the amount at 0.2 the same colour has to brighten green, which shows that the equality
  // above is not down to an unused argument.
  const vec3 lifted = twin::grade_with(col, g, {0.1f, 0.05f, 0.02f, 0.2f}, {1.0f, 1.0f, 1.0f});
  EXPECT_GT(lifted.y, y.y);
}

TEST(Grade, BadTexelsGiveNothingToTheBloomOrTheGrade) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  twin::Picture scene(8, 8);
  for (auto& t : scene.texels) t = {0.0f, 0.0f, 0.0f, 1.0f};
  // All other texels are black, so a non-zero or NaN value anywhere in the pyramid can only have
  // come from these two. The first mixes NaN with a value too large for a half float, the second
  // is too large in every channel.
  scene.at(3, 3) = {nan, 1e6f, nan, 1.0f};
  scene.at(5, 2) = {1e6f, 1e6f, 1e6f, 1.0f};
  const auto levels = twin::bloom(scene, {8, 8});
  for (const auto& level : levels) {
    for (const auto& t : level.texels) {
      EXPECT_EQ(t.x, 0.0f);
      EXPECT_EQ(t.y, 0.0f);
    }
  }
  Look look;
  look.bloom_share = 0.5f;
  const twin::Picture graded = twin::grade(scene, levels[0], twin::Picture(8, 8), look, {}, {8, 8});
  EXPECT_EQ(graded.at(3, 3).x, 0.0f);
  EXPECT_EQ(graded.at(3, 3).y, 0.0f);
  EXPECT_EQ(graded.at(5, 2).z, 0.0f);
  // A channel at 64 or under passes the first down pass's taps unchanged.
  EXPECT_EQ(twin::clean({-1.0f, 65504.0f, 65505.0f}).x, 0.0f);
  // 65504 is the largest finite half float and is kept. A value past it becomes 0 instead of being
  // held at the limit, so it cannot turn into a bright spot.
  EXPECT_EQ(twin::clean({-1.0f, 65504.0f, 65505.0f}).y, 65504.0f);
  EXPECT_EQ(twin::clean({-1.0f, 65504.0f, 65505.0f}).z, 0.0f);
}

TEST(Grade, BloomShareZeroLeavesOnlyTheExposure) {
  twin::Picture scene(4, 4);
  for (auto& t : scene.texels) t = {0.2f, 0.1f, 0.05f, 1.0f};
  twin::Picture bright(2, 2);
  // A glow of 50 would swamp a scene of 0.2 at almost any share, so equal pictures show that none
  // of it gets in.
  for (auto& t : bright.texels) t = {50.0f, 50.0f, 50.0f, 1.0f};
  Look look;
  look.exposure = 2.0f;
  const twin::Picture with_glow = twin::grade(scene, bright, twin::Picture(4, 4), look, {}, {4, 4});
  const twin::Picture without = twin::grade(scene, twin::Picture(2, 2), twin::Picture(4, 4), look, {}, {4, 4});
  for (std::size_t i = 0; i < with_glow.texels.size(); ++i) EXPECT_EQ(with_glow.texels[i].x, without.texels[i].x);
  // The centre of texel (2, 2) in a 4 × 4 picture is 2.5 / 4 = 0.625 on both axes.
  const float vig = twin::vignette({0.625f, 0.625f});
  // Follows the order of the grade: exposure 2 doubles the scene to (0.4, 0.2, 0.1), then come the
  // vignette, the roll-off and the sRGB encoding. The steps are not linear, so another order would
  // give another value.
  EXPECT_NEAR(with_glow.at(2, 2).x, twin::srgb_encode(twin::roll_off(vec3{0.4f, 0.2f, 0.1f} * vig).x), 1e-6f);
}

}  // namespace
}  // namespace ov_render::post

namespace ov_render::post {
namespace {

// The standard inputs through every twin of the chain: every value finite and in range, the bad texels
// cleaned out, the sky open.
TEST(ChainTwins, TheStandardInputsComeOutFiniteAndInRange) {
  const twin::Picture scene = twin::standard_scene();
  const twin::Picture depth = twin::standard_depth(0.1f);
  const Size size{twin::kInputWidth, twin::kInputHeight};
  const auto levels = twin::bloom(scene, size);
  for (const auto& level : levels) {
    for (const auto& t : level.texels) {
      ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
      ASSERT_GE(t.x, 0.0f);
    }
  }
  EXPECT_GT(levels[0].at(8, 6).x, 0.1f);  // the dot at (16, 12) spreads into the pyramid
  Look look;
  look.bloom_share = 0.04f;
  look.grading = 0.5f;
  look.contrast = 0.3f;
  Haze haze;
  haze.on = true;
  haze.inv_view_proj = ov_base::kIdentity;
  haze.shape = {0.5f, 0.0f, 10.0f, 0.3f};
  haze.colour = {0.6f, 0.7f, 0.8f};
  const twin::Picture graded = twin::grade(scene, levels[0], depth, look, haze, size);
  for (const auto& t : graded.texels) {
    ASSERT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
    ASSERT_GE(t.x, 0.0f);
    // The graded target is Rgba8Unorm, which would cut off whatever lies above 1.
    ASSERT_LE(t.x, 1.0f);
  }
  Look plain;
  const twin::Picture clean = twin::grade(scene, levels[0], depth, plain, {}, size);
  EXPECT_EQ(clean.at(5, 40).x, 0.0f);  // the NaN texel
  EXPECT_EQ(clean.at(58, 5).x, 0.0f);  // the texel beyond f16

  // Read by columns, the matrix gives clip z = 0.1 and clip w = view z, so depth is 0.1 / z. The
  // 0.1 given to `standard_depth`, the one in the matrix and `near` belong together and have to
  // change together.
  const twin::AoFrame f = twin::ao_frame({.render = size, .scale = 0.5f,
                                          .view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0.1f, 0},
                                          .near = 0.1f, .slices = 3});
  const auto pyramid = twin::ao_pyramid(depth, f);
  // The order is fixed, as each step takes the result of the one before: the depth pyramid, the
  // raw term, its smoothing, then the denoise. The last also takes the full-size depth, and its
  // result is read at the render size although the frame's scale is 0.5.
  const twin::Picture ao = twin::ao_denoise(depth, pyramid, twin::ao_smooth(twin::ao_term(pyramid, f), f), f);
  for (std::uint32_t y = 0; y < size.second; ++y) {
    for (std::uint32_t x = 0; x < size.first; ++x) {
      const auto t = ao.at(x, y);
      ASSERT_GE(t.x, 0.0f);
      ASSERT_LE(t.x, 1.0f);
      if (y < 6) {
        ASSERT_EQ(t.y, 65000.0f);
      }
    }
  }
}

}  // namespace
}  // namespace ov_render::post
