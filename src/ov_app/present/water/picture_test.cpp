// The stream's water on lavapipe through the whole path: the chunk water job's mesh, the frame sync's
// `sync_water`, and a frame's world passes from above. The same frame is drawn with and without the water;
// pixels it changes are water pixels, and they must lie over the stream's open water, nowhere over its banks,
// and take the water look's colours rather than the stream bed's. At noon the picture is held to the one kept
// beside the scenes (the mean difference of the colour channels at most 2 of 255); a change that moves the
// water's look on purpose writes it anew with the shot tool, and a person looks at it before it is kept:
//
//   build/test/tools/render_shots/render_shots water-noon src/ov_app/testing/pictures/water-noon.png
#include "ov_app/testing/kept_picture.hpp"
#include "ov_app/testing/stream_water.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/passes/water/water_pass.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/suite_renderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace ov_app::water {
namespace {

constexpr std::uint32_t kPictureSide = 96;

// Where the ray through pixel centre (x, y) meets the stream's sloped surface plane y + slope z = level.
std::optional<std::array<float, 2>> on_stream_plane(const ov_render::Mat4& view_proj, float x, float y) {
  const ov_render::Mat4 inv = ov_base::mat4_inverse(view_proj);
  const float u = 2.0f * x / kPictureSide - 1.0f;
  const float v = 1.0f - 2.0f * y / kPictureSide;
  const ov_render::Vec4 a = ov_base::mat4_apply(inv, {u, v, 1.0f, 1.0f});
  const ov_render::Vec4 b = ov_base::mat4_apply(inv, {u, v, 0.001f, 1.0f});
  const std::array<double, 3> p0{a[0] / a[3], a[1] / a[3], a[2] / a[3]};
  const std::array<double, 3> p1{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
  const double slope = testing::kSceneStream.slope, level = testing::kSceneStream.level;
  const double f0 = p0[1] + slope * p0[2] - level, f1 = p1[1] + slope * p1[2] - level;
  if (f0 == f1) return std::nullopt;
  const double t = f0 / (f0 - f1);
  return std::array<float, 2>{static_cast<float>(p0[0] + t * (p1[0] - p0[0])),
                              static_cast<float>(p0[2] + t * (p1[2] - p0[2]))};
}

// Chromaticity: a colour over its channel sum.
std::array<float, 3> hue_of(const std::array<float, 3>& c) {
  const float s = std::max(c[0] + c[1] + c[2], 1e-6f);
  return {c[0] / s, c[1] / s, c[2] / s};
}

float hue_distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

// One renderer of the small pictures' size for the suite: its world passes take most of a test's time to
// build, and every draw of the stream lays its ground, water and look anew. The kept picture is drawn at the
// shot's size on a renderer of its own.
class WaterPicture : public ov_render::testing::SuiteRenderer<kPictureSide> {};

TEST_F(WaterPicture, TheStreamsWaterCoversItsOpenCellsInTheWaterLooksColoursAndNothingElse) {
  ov_render::Renderer* r = r_;
  // The region's water tints set to the day's blue-green water colours, so that the look's colours are
  // known to be water's and unlike the bed's.
  ov_render::sky::Air air = testing::stream_air();
  air.sky[ov_render::sky::row(offsetof(ov_render::View, mood_water))] = {0.011612245f, 0.061246071f, 0.093058981f, 1.0f};
  air.sky[ov_render::sky::row(offsetof(ov_render::View, mood_shallow))] = {0.045186203f, 0.1499598f, 0.13286833f, 0.0f};
  const ov_render::FrameInput dry_input = testing::draw_stream_water(*r, false, air);
  const auto dry = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::FrameInput input = testing::draw_stream_water(*r, true, air);
  const auto wet = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  ASSERT_EQ(wet.size(), std::size_t{kPictureSide} * kPictureSide);
  ASSERT_EQ(r->world.passes().water.state.chunks.size(), 1u) << "the stream chunk's surface is in the pass";
  const ov_render::water::WaterLook look = r->world.passes().water.look;
  ASSERT_EQ(input.camera.view_proj, dry_input.camera.view_proj);

  // The banks meet the water 1 / 1.3 of a metre outside the outermost wet point; a metre's margin either
  // side of that edge is left out of the counts (mesh edges, the bank's slope, sampling).
  const float open = static_cast<float>(testing::kSceneStream.width * 0.5) - 0.25f;
  const float edge = static_cast<float>(testing::kSceneStream.width * 0.5 + 1.0 / 1.3);
  int inner = 0, inner_water = 0, outer = 0, outer_water = 0;
  std::array<float, 3> water_sum{}, bed_sum{};
  for (std::uint32_t y = 0; y < kPictureSide; ++y) {
    for (std::uint32_t x = 0; x < kPictureSide; ++x) {
      const std::size_t k = std::size_t{y} * kPictureSide + x;
      const auto& w = wet[k];
      const auto& d = dry[k];
      ASSERT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2])) << x << ", " << y;
      const float change = std::fabs(w[0] - d[0]) + std::fabs(w[1] - d[1]) + std::fabs(w[2] - d[2]);
      const bool is_water = change > 0.01f;
      const auto at = on_stream_plane(input.camera.view_proj, x + 0.5f, y + 0.5f);
      ASSERT_TRUE(at) << x << ", " << y;
      ASSERT_TRUE((*at)[0] > 0.0f && (*at)[0] < 64.0f && (*at)[1] > 0.0f && (*at)[1] < 64.0f)
          << "the view stays over chunk (0, 0): " << x << ", " << y;
      const float across = std::fabs((*at)[0] - static_cast<float>(testing::kSceneStream.centre));
      if (across <= open - 1.0f) {
        ++inner;
        if (is_water) {
          ++inner_water;
          for (int c = 0; c < 3; ++c) {
            water_sum[c] += w[c];
            bed_sum[c] += d[c];
          }
        }
      } else if (across >= edge + 1.0f) {
        ++outer;
        outer_water += is_water ? 1 : 0;
      }
    }
  }
  ASSERT_GT(inner, 200) << "the stream fills a good part of the view";
  ASSERT_GT(outer, 2000);
  EXPECT_GE(inner_water, inner * 97 / 100) << inner_water << " of " << inner << " open-water pixels changed";
  EXPECT_LE(outer_water, outer / 200) << outer_water << " of " << outer << " bank pixels changed";

  // Seen from above through a clear stream a third of a metre deep, the bed shows through; the water's body
  // colour moves the pixels' hue from the bed's towards the look's (whichever of its shallow and deep
  // colours is nearer), and towards green and blue.
  const std::array<float, 3> water_hue = hue_of(water_sum), bed_hue = hue_of(bed_sum);
  const std::array<float, 3> shallow = hue_of({look.shallow[0], look.shallow[1], look.shallow[2]});
  const std::array<float, 3> deep = hue_of({look.deep[0], look.deep[1], look.deep[2]});
  const float to_look = std::min(hue_distance(water_hue, shallow), hue_distance(water_hue, deep));
  const float bed_to_look = std::min(hue_distance(bed_hue, shallow), hue_distance(bed_hue, deep));
  EXPECT_LT(to_look, bed_to_look - 0.01f) << "water " << water_hue[0] << " " << water_hue[1] << " " << water_hue[2]
                                         << ", bed " << bed_hue[0] << " " << bed_hue[1] << " " << bed_hue[2]
                                         << ", shallow " << shallow[0] << " " << shallow[1] << " " << shallow[2];
  EXPECT_GT(water_hue[1] + water_hue[2], bed_hue[1] + bed_hue[2]) << "greener and bluer than the bed";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The pixels of a kPictureSide picture that look onto the stream's open water, a metre and more inside
// its wet edge.
std::vector<std::size_t> open_water_pixels(const ov_render::Mat4& view_proj) {
  const float open = static_cast<float>(testing::kSceneStream.width * 0.5) - 0.25f;
  std::vector<std::size_t> pixels;
  for (std::uint32_t y = 0; y < kPictureSide; ++y) {
    for (std::uint32_t x = 0; x < kPictureSide; ++x) {
      const auto at = on_stream_plane(view_proj, x + 0.5f, y + 0.5f);
      if (at && std::fabs((*at)[0] - static_cast<float>(testing::kSceneStream.centre)) <= open - 1.0f) {
        pixels.push_back(std::size_t{y} * kPictureSide + x);
      }
    }
  }
  return pixels;
}

TEST_F(WaterPicture, InTheStartUpLightTheStreamMirrorsTheDaysBlueSkyOverItsBed) {
  // The start-up air as it is, its own water tints: the frame's light and sky are the same air's. Seen from
  // above, a third of a metre of clear water shows its bed dimmed, under an eighth or so of the sky it
  // mirrors; under the day's blue sky the stream reads blue where its bare bed is red above blue.
  ov_render::Renderer* r = r_;
  testing::draw_stream_water(*r, false);
  const auto dry = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::FrameInput input = testing::draw_stream_water(*r, true);
  const auto wet = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  ASSERT_EQ(wet.size(), std::size_t{kPictureSide} * kPictureSide);
  const std::vector<std::size_t> open = open_water_pixels(input.camera.view_proj);
  ASSERT_GT(open.size(), 200u);
  std::array<double, 3> water{}, bed{};
  for (const std::size_t k : open) {
    for (int c = 0; c < 3; ++c) {
      water[c] += wet[k][c];
      bed[c] += dry[k][c];
    }
  }
  EXPECT_GT(bed[0], bed[2]) << "the bare bed is red above blue";
  EXPECT_GT(water[2], 1.3 * water[0]) << "the water is blue above red: " << water[0] << " " << water[1] << " "
                                      << water[2];
  EXPECT_GT(water[2], bed[2]) << "the sky's blue is added to the dimmed bed";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST_F(WaterPicture, TheStreamAtNoonMatchesItsKeptPicture) {
  constexpr std::uint32_t kSide = 128;  // the shot's size
  auto r = ov_render::testing::offscreen_renderer(kSide, kSide);
  testing::draw_stream_water(*r, true, testing::stream_air_at(testing::kStreamNoon));
  const auto picture = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const auto diff =
      testing::kept_picture_difference(picture, kSide, kSide, testing::kept_pictures() / "water-noon.png");
  ASSERT_TRUE(diff.has_value()) << diff.error();
  EXPECT_LE(*diff, 2.0);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::water
