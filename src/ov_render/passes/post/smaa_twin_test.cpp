// The anti-aliasing twins over the embedded lookup pictures: a straight edge is left alone, a one-pixel step
// spreads into the pixels beside it.
#include "ov_assets/image/png.hpp"
#include "ov_render/core/post.hpp"
#include "ov_render/testing/post_twin.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_render::post {
namespace {

namespace twin = testing::post_twin;

class SmaaTwin : public ::testing::Test {
 protected:
  void SetUp() override {
    auto a = ov_assets::image::decode_png(area_png());
    auto s = ov_assets::image::decode_png(search_png());
    ASSERT_TRUE(a && s);
    area_.assign(a->pixels.bytes().begin(), a->pixels.bytes().end());
    search_.assign(s->pixels.bytes().begin(), s->pixels.bytes().end());
    lookups_ = {a->width, a->height, area_, s->width, s->height, search_};
  }
  // Dark above row `boundary(x)`, light from it down.
  static twin::Picture picture(std::uint32_t w, std::uint32_t h, std::uint32_t (*boundary)(std::uint32_t)) {
    twin::Picture p(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const float v = y >= boundary(x) ? 0.9f : 0.1f;
        p.at(x, y) = {v, v, v, 1.0f};
      }
    }
    return p;
  }
  std::vector<std::uint8_t> area_, search_;
  twin::Lookups lookups_{};
};

TEST_F(SmaaTwin, AStraightEdgeHasEdgesButNoWeights) {
  const twin::Picture graded = picture(24, 8, [](std::uint32_t) { return 4u; });
  const twin::Picture edges = twin::smaa_edges(graded);
  for (std::uint32_t x = 0; x < 24; ++x) {
    EXPECT_EQ(edges.at(x, 4).y, 1.0f);
    EXPECT_EQ(edges.at(x, 3).y, 0.0f);
  }
  const twin::Picture weights = twin::smaa_weights(edges, lookups_);
  for (const auto& t : weights.texels) EXPECT_EQ(t.x + t.y + t.z + t.w, 0.0f);
  const twin::Picture out = twin::smaa_blend(graded, weights);
  EXPECT_NEAR(out.at(5, 4).x, twin::srgb_decode(0.9f), 1e-6f);
}

TEST_F(SmaaTwin, AOnePixelStepBlendsThePixelsBesideItAndLeavesFarOnesAlone) {
  // The boundary steps down by one row at x = 12: a Z over the two runs.
  const twin::Picture graded = picture(24, 8, [](std::uint32_t x) { return x < 12 ? 4u : 5u; });
  const twin::Picture edges = twin::smaa_edges(graded);
  EXPECT_EQ(edges.at(12, 4).x, 1.0f);  // the step's vertical edge
  const twin::Picture weights = twin::smaa_weights(edges, lookups_);
  float near_step = 0.0f;
  for (std::uint32_t x = 10; x < 14; ++x) {
    near_step += weights.at(x, 4).x + weights.at(x, 4).y + weights.at(x, 5).x + weights.at(x, 5).y;
  }
  EXPECT_GT(near_step, 0.1f);
  const twin::Picture out = twin::smaa_blend(graded, weights);
  const float dark = twin::srgb_decode(0.1f), light = twin::srgb_decode(0.9f);
  bool softened = false;
  for (std::uint32_t x = 9; x < 15; ++x) {
    for (std::uint32_t y = 3; y < 6; ++y) {
      const float v = out.at(x, y).x;
      EXPECT_GE(v, dark - 1e-6f);
      EXPECT_LE(v, light + 1e-6f);
      softened = softened || (v > dark + 0.01f && v < light - 0.01f);
    }
  }
  EXPECT_TRUE(softened);
  EXPECT_EQ(out.at(1, 1).x, dark);   // far from every edge
  EXPECT_EQ(out.at(22, 7).x, light);
}

}  // namespace
}  // namespace ov_render::post
