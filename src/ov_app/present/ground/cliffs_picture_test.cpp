// The cliffs on lavapipe through the game's path: the near presenter's mesh of the sample cliff chunk and the
// middle cliff job's meshes of an escarpment, handed over by "sync cliffs" and drawn by a whole frame. Each
// is drawn alone beside the bare ground: the rock covers a good share of the picture where it stands, is
// finite, and takes rock colours (nearly grey, where the grass is green). The ledge bushes, drawn beside the
// bare rock, stand where their boxes project and are green. The whole scene, as the shot tool draws it, is
// held to the picture kept beside the town's (a change that moves it on purpose writes it anew and a person
// looks at it before it is kept):
//
//   build/test/tools/render_shots/render_shots cliffs src/ov_app/testing/pictures/cliffs.png
#include "ov_app/testing/cliff_scene.hpp"

#include "ov_app/testing/kept_picture.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/suite_renderer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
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

// One renderer of the small pictures' size for the suite: its world passes take most of a test's time to
// build, and every draw of the scene lays its ground and meshes anew. The kept picture is drawn at the shot
// tool's size on a renderer of its own.
class CliffPictureGame : public ov_render::testing::SuiteRenderer<kPictureSide> {};

TEST_F(CliffPictureGame, TheNearMeshAndTheMiddleEscarpmentDrawAsRockWhereTheyStand) {
  ov_render::Renderer* r = r_;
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

// Where a world point lands in the picture (column, row; row 0 at the top), and whether it is before the eye.
std::optional<std::array<float, 2>> project(const ov_render::Mat4& m, float x, float y, float z) {
  float clip[4];
  for (int row = 0; row < 4; ++row) clip[row] = m[0 * 4 + row] * x + m[1 * 4 + row] * y + m[2 * 4 + row] * z + m[3 * 4 + row];
  if (!(clip[3] > 0.0f)) return std::nullopt;
  return std::array{(clip[0] / clip[3] * 0.5f + 0.5f) * kPictureSide, (0.5f - clip[1] / clip[3] * 0.5f) * kPictureSide};
}

TEST_F(CliffPictureGame, LedgeBushesStandGreenWhereTheirBoxesProjectOnTheRock) {
  const std::vector<LedgeBush> ledges = testing::cliff_scene_ledges();
  ASSERT_GE(ledges.size(), 3u) << "the mesa's ledges are dressed";
  // Seen from a few metres above the largest bush, down onto its ledge.
  const LedgeBush& big = *std::max_element(ledges.begin(), ledges.end(),
                                           [](const LedgeBush& a, const LedgeBush& b) { return a.scale < b.scale; });
  const testing::CliffView view = testing::cliff_scene_ledge_view();
  ov_render::Renderer* r = r_;
  testing::draw_cliff_scene(*r, true, false, false, view);
  const auto rock = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::FrameInput input = testing::draw_cliff_scene(*r, true, false, true, view);
  const auto bushes = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);

  // The twin: each bush's box (the sample tufts reach 0.61 m about the stem and 0.95 m up, times the scale)
  // projected, with a pixel to spare.
  std::vector<std::array<float, 4>> boxes;
  float big_area = 0.0f;  // of the largest bush's box within the picture
  for (const LedgeBush& b : ledges) {
    const float k = static_cast<float>(b.scale);
    std::array<float, 4> box{1e9f, 1e9f, -1e9f, -1e9f};
    bool seen = true;
    for (const float dx : {-0.62f, 0.62f}) {
      for (const float dz : {-0.62f, 0.62f}) {
        for (const float dy : {0.0f, 0.96f}) {
          const auto p = project(input.camera.view_proj, static_cast<float>(b.x) + k * dx, static_cast<float>(b.y) + k * dy,
                                 static_cast<float>(b.z) + k * dz);
          if (!p) {
            seen = false;
            continue;
          }
          box = {std::min(box[0], (*p)[0]), std::min(box[1], (*p)[1]), std::max(box[2], (*p)[0]), std::max(box[3], (*p)[1])};
        }
      }
    }
    if (seen) boxes.push_back({box[0] - 1, box[1] - 1, box[2] + 1, box[3] + 1});
    if (&b == &big) {
      ASSERT_TRUE(seen);
      big_area = (std::min(box[2], float{kPictureSide}) - std::max(box[0], 0.0f)) *
                 (std::min(box[3], float{kPictureSide}) - std::max(box[1], 0.0f));
    }
  }
  std::size_t changed = 0, inside = 0, green = 0;
  for (std::size_t p = 0; p < rock.size(); ++p) {
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(bushes[p][k]));
    const float d = std::fabs(rock[p][0] - bushes[p][0]) + std::fabs(rock[p][1] - bushes[p][1]) +
                    std::fabs(rock[p][2] - bushes[p][2]);
    if (!(d > 0.02f)) continue;
    ++changed;
    const float cx = static_cast<float>(p % kPictureSide) + 0.5f, cy = static_cast<float>(p / kPictureSide) + 0.5f;
    const bool in_a_box = std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) {
      return cx >= b[0] && cx <= b[2] && cy >= b[1] && cy <= b[3];
    });
    if (!in_a_box) continue;
    ++inside;
    if (bushes[p][1] > bushes[p][0] && bushes[p][1] > bushes[p][2]) ++green;
  }
  // The box is the widest tuft's with the crown's full height; seen from above, the largest bush's tuft
  // (whichever variant it shows) covers well over a tenth of it: a bush drawn much too small fails here.
  EXPECT_GT(static_cast<float>(changed), 0.1f * big_area) << "of a box of " << big_area;
  // Their shadows fall on the rock beside them; the leaves themselves lie inside their boxes.
  EXPECT_GT(static_cast<double>(inside), 0.6 * static_cast<double>(changed)) << inside << " of " << changed;
  EXPECT_GT(static_cast<double>(green), 0.6 * static_cast<double>(inside)) << green << " of " << inside << " green";
}

TEST_F(CliffPictureGame, TheCliffChunkFromBelowMatchesItsKeptPicture) {
  constexpr std::uint32_t kShotSide = 256;  // the shot tool's
  auto r = ov_render::testing::offscreen_renderer(kShotSide, kShotSide);
  testing::draw_cliff_scene(*r, true, true, true);
  const auto texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const auto diff =
      testing::kept_picture_difference(texels, kShotSide, kShotSide, testing::kept_pictures() / "cliffs.png");
  ASSERT_TRUE(diff.has_value()) << diff.error();
  // Kept in the test report (--gtest_output=xml), so that a drift shows before it reaches the limit.
  RecordProperty("mean_channel_difference", fmt::format("{:.3f}", *diff));
  EXPECT_LE(*diff, 2.0);
}

}  // namespace
}  // namespace ov_app::cliffs
