/*
 * Checks the upscale chain on a small offscreen renderer: which targets follow the render size,
 * which survive a rerun with equal sizes, and how tiny sizes are clamped. Most cases change the
 * quality or the window and then compare sizes and texture handles, where an equal `impl()` means
 * the target was kept and a different one that it was remade. The last two tests need no renderer:
 * one reads back the uniform block, the other checks the downscale filter on its processor-side
 * twin.
 */
#include "ov_render/frame/details/upscale_chain.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/post_twin.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace ov_render {
namespace {

namespace chain_twin = testing::post_twin;

// Gives each test its own renderer with a 64 by 48 display, the base of the sizes expected below.
class Chain : public ::testing::Test {
 protected:
  void SetUp() override { r_ = testing::offscreen_renderer(64, 48); }
  void TearDown() override {
    // The wait lets submitted work finish first, so that errors it raises are counted before the
    // check reads them.
    r_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
  }
  // Copies the current quality and changes one field, so the AO scale and the other settings stay
  // as they were.
  void scale(float s) {
    RenderQuality q = r_->quality;
    q.render_scale = s;
    apply_quality(*r_, q);
  }
  std::unique_ptr<Renderer> r_;
};

TEST_F(Chain, EveryRenderSizeTargetFollowsTheRenderSize) {
  scale(0.5f);
  EXPECT_EQ(r_->render_size, (SizePair{32, 24}));
  struct Case {
    const char* name;
    // A reference into the renderer: the table must be read before anything reruns the chain,
    // which assigns new textures to these members.
    const ov_gpu::Texture& texture;
    std::uint32_t width, height;
    ov_gpu::TextureFormat format;
  };
  const ChainState& c = r_->chain;
  // Half of 64 by 48 is 32 by 24. The AO term shrinks once more by its own scale: 32 * 0.75 = 24
  // and 24 * 0.75 = 18.
  const Case cases[] = {
      {"depth", r_->depth, 32, 24, ov_gpu::TextureFormat::Depth32Float},
      {"velocity", r_->velocity, 32, 24, ov_gpu::TextureFormat::Rgba16Float},
      {"hdr scene", r_->hdr_scene, 32, 24, ov_gpu::TextureFormat::Rgba16Float},
      {"particles accum", c.particles.accum, 32, 24, ov_gpu::TextureFormat::Rgba16Float},
      {"particles reveal", c.particles.reveal, 32, 24, ov_gpu::TextureFormat::R16Float},
      {"particles glow", c.particles.glow, 32, 24, ov_gpu::TextureFormat::Rgba16Float},
      {"ao", c.ao->ao, 32, 24, ov_gpu::TextureFormat::Rgba16Float},
      {"ao term", c.ao->term, 24, 18, ov_gpu::TextureFormat::Rgba8Unorm},  // the default AO scale 0.75
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.texture.size().width, k.width);
    EXPECT_EQ(k.texture.size().height, k.height);
    EXPECT_EQ(k.texture.format(), k.format);
  }
  EXPECT_EQ(r_->hdr_scene.impl(), c.post->hdr_scene.texture.impl());
  // The frame view binds the chain's occlusion picture.
  EXPECT_EQ(r_->views.ao_view.impl(), c.ao->ao_view.impl());
  ASSERT_TRUE(c.scaled.has_value());  // below scale 1 the picture is stretched to the display
  EXPECT_EQ(c.scaled->texture.size().width, 32u);
}

TEST_F(Chain, TheScaledPictureIsMadeAboveScaleOneKeptForTheSameSizesAndRemadeForANewWindow) {
  EXPECT_FALSE(r_->chain.scaled.has_value());  // scale 1: render size = display size
  scale(1.25f);
  ASSERT_TRUE(r_->chain.scaled.has_value());
  // Holding a handle keeps the first texture alive, so a remade one can't turn up at the same
  // address and pass for it.
  const ov_gpu::Texture first = r_->chain.scaled->texture;
  EXPECT_EQ(first.size().width, 80u);
  EXPECT_EQ(first.size().height, 60u);
  EXPECT_EQ(first.format(), r_->srgb_format());
  EXPECT_EQ(r_->chain.scaled->display, (SizePair{64, 48}));

  upscale_chain(*r_);
  EXPECT_EQ(r_->chain.scaled->texture.impl(), first.impl());

  // The scale of 1.25 stays in force across the resize: 128 * 1.25 = 160.
  r_->resize(128, 96);
  ASSERT_TRUE(r_->chain.scaled.has_value());
  EXPECT_NE(r_->chain.scaled->texture.impl(), first.impl());
  EXPECT_EQ(r_->chain.scaled->texture.size().width, 160u);

  scale(1.0f);
  EXPECT_FALSE(r_->chain.scaled.has_value());
  // Below scale 1 the picture is stretched over the output by the same pass.
  r_->resize(64, 48);
  scale(0.5f);
  ASSERT_TRUE(r_->chain.scaled.has_value());
  EXPECT_EQ(r_->chain.scaled->texture.size().width, 32u);
  EXPECT_EQ(r_->chain.scaled->texture.size().height, 24u);
  EXPECT_EQ(r_->chain.scaled->display, (SizePair{64, 48}));
}

TEST_F(Chain, AnEqualRenderSizeKeepsThePostTargets) {
  const std::uint64_t builds = r_->chain.post_builds;
  const auto hdr = r_->chain.post->hdr_scene.texture.impl();
  const auto depth = r_->depth.impl();
  upscale_chain(*r_);
  RenderQuality q = r_->quality;
  q.ao_scale = 0.5f;  // remakes the chain, not the post targets
  apply_quality(*r_, q);
  EXPECT_EQ(r_->chain.post_builds, builds);
  EXPECT_EQ(r_->chain.post->hdr_scene.texture.impl(), hdr);
  EXPECT_NE(r_->depth.impl(), depth);  // the rest is made anew
  EXPECT_EQ(r_->chain.ao->term.size().width, 32u);
  scale(0.5f);
  EXPECT_EQ(r_->chain.post_builds, builds + 1);
}

TEST_F(Chain, ASideRoundingToZeroGivesOne) {
  r_->resize(4, 2);
  // Set directly, without `apply_quality`, so the chain has to be rerun by hand. The sides come to
  // 4 * 0.1 = 0.4 and 2 * 0.1 = 0.2, which round to 0 and are raised to 1.
  r_->render_scale = 0.1f;
  upscale_chain(*r_);
  EXPECT_EQ(r_->render_size, (SizePair{1, 1}));
  EXPECT_EQ(r_->chain.post->width, 1u);
  EXPECT_EQ(r_->depth.size().width, 1u);
  EXPECT_EQ(r_->chain.ao->ao.size().height, 1u);
}

TEST(UpBlock, TheBlockHoldsTheFourSizes) {
  std::array<float, 4> v{};
  std::memcpy(v.data(), up_bytes({2400, 1350}, {1920, 1080}).data(), 16);
  EXPECT_EQ(v, (std::array<float, 4>{2400, 1350, 1920, 1080}));
}

TEST(Downscale, APictureTwiceTheDisplayGivesTheExactTwoByTwoBox) {
  chain_twin::Picture source(8, 6);
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // Red jumps from texel to texel, so a wrong footprint shows up; green depends on x alone and
      // blue on y alone.
      source.at(x, y) = {float((x * 37 + y * 11) % 17) / 16.0f, float(x) / 7.0f, float(y) / 5.0f, 1.0f};
    }
  }
  const chain_twin::Picture out = chain_twin::downscale(source, {4, 3});
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const auto at = [&](std::uint32_t dx, std::uint32_t dy) { return source.at(2 * x + dx, 2 * y + dy); };
      const float box = (at(0, 0).x + at(1, 0).x + at(0, 1).x + at(1, 1).x) / 4.0f;
      // Compared in 8-bit steps, with one step allowed for rounding.
      EXPECT_NEAR(out.at(x, y).x * 255.0f, box * 255.0f, 1.0f) << x << ", " << y;
      // Green is equal in both rows, so the mean of two neighbours is already the mean of the box:
      // for x = 0, (0 + 1/7) / 2.
      EXPECT_NEAR(out.at(x, y).y, (at(0, 0).y + at(1, 0).y) / 2.0f, 1.0f / 255.0f);
    }
  }
}

}  // namespace
}  // namespace ov_render
