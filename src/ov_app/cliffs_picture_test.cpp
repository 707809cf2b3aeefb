// The cliffs on lavapipe through the game's path: the near presenter's mesh of the sample cliff chunk and the
// middle cliff job's meshes of an escarpment, handed over by "sync cliffs" and drawn by a whole frame. Each
// is drawn alone beside the bare ground: the rock covers a good share of the picture where it stands, is
// finite, and takes rock colours (nearly grey, where the grass is green).
#include "ov_app/testing/cliff_scene.hpp"

#include "ov_render/shots.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ov_app::cliffs {
namespace {

constexpr std::uint32_t kPictureSide = 96;

struct Change {
  double share = 0;                    // of the picture's pixels
  std::array<double, 3> hue{};         // mean chromaticity of the changed pixels
  bool finite = true;
  std::size_t top = kPictureSide, bottom = 0;  // rows the change spans
};

Change compare(const std::vector<std::array<float, 4>>& bare, const std::vector<std::array<float, 4>>& rock) {
  Change c;
  std::size_t n = 0;
  for (std::size_t p = 0; p < bare.size(); ++p) {
    for (int k = 0; k < 3; ++k) c.finite = c.finite && std::isfinite(rock[p][k]);
    const float d = std::fabs(bare[p][0] - rock[p][0]) + std::fabs(bare[p][1] - rock[p][1]) + std::fabs(bare[p][2] - rock[p][2]);
    if (!(d > 0.02f)) continue;
    ++n;
    const std::size_t row = p / kPictureSide;
    c.top = std::min(c.top, row);
    c.bottom = std::max(c.bottom, row);
    const auto chroma = [](const std::array<float, 4>& v, int k) {
      return static_cast<double>(v[k]) / std::max(1e-6, static_cast<double>(v[0] + v[1] + v[2]));
    };
    for (int k = 0; k < 3; ++k) {
      c.hue[k] += chroma(rock[p], k);
    }
  }
  c.share = static_cast<double>(n) / static_cast<double>(bare.size());
  for (int k = 0; k < 3 && n > 0; ++k) {
    c.hue[k] /= static_cast<double>(n);
  }
  return c;
}

TEST(CliffPictureGame, TheNearMeshAndTheMiddleEscarpmentDrawAsRockWhereTheyStand) {
  auto r = ov_render::testing::offscreen_renderer(kPictureSide, kPictureSide);
  testing::draw_cliff_scene(*r, false, false);
  const auto bare = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  testing::draw_cliff_scene(*r, true, false);
  const auto near = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  testing::draw_cliff_scene(*r, false, true);
  const auto middle = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  ASSERT_EQ(bare.size(), std::size_t{kPictureSide} * kPictureSide);

  const Change n = compare(bare, near);
  EXPECT_TRUE(n.finite);
  EXPECT_GT(n.share, 0.05) << "the mesa stands in the middle of the view";
  EXPECT_LT(n.share, 0.8);
  // The grass of the foreground is green; the rock that covers grass and sky is nearly grey.
  double grass = 0;
  for (std::size_t p = bare.size() - 8 * kPictureSide; p < bare.size(); ++p) {
    grass += bare[p][1] / std::max(1e-6f, bare[p][0] + bare[p][1] + bare[p][2]);
  }
  grass /= 8.0 * kPictureSide;
  EXPECT_GT(grass, 0.45);
  EXPECT_LT(n.hue[1], 0.4) << "rock, not grass";

  const Change m = compare(bare, middle);
  EXPECT_TRUE(m.finite);
  EXPECT_GT(m.share, 0.005) << "the escarpment 430 m away";
  EXPECT_LT(m.share, n.share);
  EXPECT_LT(m.hue[1], 0.4);
  EXPECT_LT(m.bottom - m.top, kPictureSide / 3) << "a band across the view, rows " << m.top << " to " << m.bottom;
}

}  // namespace
}  // namespace ov_app::cliffs
