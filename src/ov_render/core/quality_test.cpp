/*
 * Pins the ranges of `clamp_quality` and the name table of the upscalers with literal expected
 * values. The clamp tests change a few fields of a default `RenderQuality` and look at the
 * returned copy, so a limit moved in the clamp has to be moved here as well. The last test goes
 * both ways between names and kinds, which ties the numeric value of each kind to its name.
 */
#include "ov_render/face/renderer/quality.hpp"

#include "ov_render/face/post/upscaler_kind.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace ov_render {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ClampQuality, TheDefaultRecordIsAlreadyInRange) {
  // Fails once a default leaves its range or is not one of the allowed shadow sizes or tap counts.
  EXPECT_EQ(clamp_quality(RenderQuality{}), RenderQuality{});
}

TEST(ClampQuality, AFloatThatIsNotFiniteTakesTheLowBoundEvenForPlusInfinity) {
  for (const float bad : {kNaN, kInf, -kInf}) {
    RenderQuality q;
    q.render_scale = bad;
    q.far_reach = bad;
    q.cull_px = bad;
    const RenderQuality c = clamp_quality(q);
    EXPECT_EQ(c.render_scale, 0.1f) << bad;
    EXPECT_EQ(c.far_reach, 0.75f) << bad;
    EXPECT_EQ(c.cull_px, 0.0f) << bad;
  }
}

TEST(ClampQuality, FloatsAreBoundedOnBothSides) {
  RenderQuality q;
  q.cull_px = -1.0f;
  q.lod_bias = 9.0f;
  q.wake_window = 0.1f;
  q.cliff_reach = 2.5f;
  const RenderQuality c = clamp_quality(q);
  EXPECT_EQ(c.cull_px, 0.0f);
  EXPECT_EQ(c.lod_bias, 2.0f);
  EXPECT_EQ(c.wake_window, 0.5f);
  EXPECT_EQ(c.cliff_reach, 2.5f) << "a bound itself is kept";
  q.cull_px = 8.5f;
  EXPECT_EQ(clamp_quality(q).cull_px, 8.0f);
}

TEST(ClampQuality, ShadowSizeAndTapsSnapToTheNearestWithTiesGoingDown) {
  struct Case {
    std::uint32_t in, out;
  };
  // 2560 is 512 away from both 2048 and 3072 and keeps the smaller, while 3585 is 513 from 3072
  // and 511 from 4096 and goes up. The largest 32-bit value shows that the unsigned gap does not
  // wrap.
  for (const Case c : {Case{0, 1024}, Case{1536, 1024}, Case{2560, 2048}, Case{3584, 3072}, Case{3585, 4096},
                       Case{100000, 4096}, Case{4294967295u, 4096}}) {
    RenderQuality q;
    q.shadow_size = c.in;
    EXPECT_EQ(clamp_quality(q).shadow_size, c.out) << c.in;
  }
  for (const Case c : {Case{0, 8}, Case{10, 8}, Case{14, 12}, Case{20, 16}, Case{21, 24}, Case{1000, 24}}) {
    RenderQuality q;
    q.shadow_taps = c.in;
    EXPECT_EQ(clamp_quality(q).shadow_taps, c.out) << c.in;
  }
}

TEST(ClampQuality, RingsAndSlicesAreBoundedAndShadowFarIsCopied) {
  RenderQuality q;
  q.view_rings = -3;
  q.ao_slices = 0;
  q.shadow_far = false;
  RenderQuality c = clamp_quality(q);
  EXPECT_EQ(c.view_rings, 4);
  EXPECT_EQ(c.ao_slices, 1u);
  EXPECT_FALSE(c.shadow_far);
  q.view_rings = 13;
  q.ao_slices = 9;
  c = clamp_quality(q);
  EXPECT_EQ(c.view_rings, 12);
  EXPECT_EQ(c.ao_slices, 8u);
}

TEST(UpscalerByName, KnowsTheFourExactNames) {
  EXPECT_EQ(upscaler_by_name("ombrevel"), 0);
  EXPECT_EQ(upscaler_by_name("dlss4"), 1);
  EXPECT_EQ(upscaler_by_name("dlss4.5"), 2);
  EXPECT_EQ(upscaler_by_name("xess"), 3);
  // The match is on the whole string, so a capital letter, a missing digit or a trailing space
  // gives `kNoUpscaler`.
  for (const std::string_view other : {"", "Ombrevel", "dlss", "dlss4 ", "fsr"}) {
    EXPECT_EQ(upscaler_by_name(other), kNoUpscaler) << other;
  }
  for (const UpscalerKind kind : {UpscalerKind::Ombrevel, UpscalerKind::Dlss4, UpscalerKind::Dlss4_5,
                                  UpscalerKind::Xess}) {
    EXPECT_EQ(upscaler_by_name(upscaler_name(kind)), static_cast<std::uint8_t>(kind));
  }
}

}  // namespace
}  // namespace ov_render
