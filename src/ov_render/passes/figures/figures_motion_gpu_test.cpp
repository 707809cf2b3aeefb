#include "ov_render/passes/figures/figures.hpp"

#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/velocity_step.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace ov_render::figures::motion_test {
namespace {

constexpr std::uint32_t kSide = 128;
constexpr std::uint32_t kStrip = 4;
constexpr Matrix kRest{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The motion's tolerance in texture-coordinate units: the "velocity" target's half floats hold motions of a
// few hundredths to about 2e-5.
constexpr float kTolerance = 1e-4f;

Matrix bent(float angle) {
  // About the upper joint at (0, 1, 0), in the strip's plane.
  const float c = std::cos(angle), s = std::sin(angle);
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, s, 1.0f - c, 0, 1};
}

Columns placed(float x, float y, float z) { return {Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{x, y, z, 1}}; }

// The figures' motion vectors drawn as the frame draws them (the depth prepass, "figures", "velocity",
// "viewmodel", "velocity held") on lavapipe, against the twin's. One renderer for the suite.
class FigureMotion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    r = ov_render::testing::offscreen_renderer(kSide, kSide).release();
    renderer_figures(*r);
    upload_sheet(r->figures, r->device, r->queue, kStrip, ov_render::testing::strip_model(), {},
                 FigureMaterialParams{});
    mesh = new SheetMesh(build_sheet_mesh(ov_render::testing::strip_model()));
  }
  static void TearDownTestSuite() {
    delete r;
    delete mesh;
  }

  struct Drawn {
    View view;
    std::vector<Row> palette_before;  // last frame's rows
    std::vector<std::array<float, 4>> velocity;
    FigureTally held;
  };

  // One frame with the camera at `eye`: the figure lists filled by `fill`, prepared and drawn.
  static Drawn frame(std::array<float, 3> eye, const std::function<void(FigureFrame&)>& fill) {
    FrameInput in = shots::light_input(kSide, kSide, shots::Look::Anchor);
    in.camera.eye = eye;
    in.camera.view_proj = shots::look_at_perspective(eye, {eye[0], 1.0f, 0.0f}, 1.0f, 1.0f);
    Drawn drawn;
    drawn.view = write_frame_views(*r, in, nullptr);
    drawn.palette_before.assign(r->figures.frame.palette.begin(), r->figures.frame.palette.end());
    clear_figures(r->figures.frame);
    fill(r->figures.frame);
    PlanView plan;
    std::copy(in.camera.view_proj.begin(), in.camera.view_proj.end(), plan.view_proj.begin());
    plan.eye = eye;
    prepare(r->figures, r->device, r->queue, plan);
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("figure motion");
    {
      ov_gpu::RenderPass pass = begin_scene_pass(*r, "depth figures", encoder, r->hdr_scene_view, {.clear = true});
      draw_camera(r->figures, pass, CameraPass::Depth);
      pass.end();
    }
    record_figures_pass(*r, encoder, r->figures);
    post::record_velocity(*r, encoder);
    record_view_model(*r, encoder);
    drawn.held = record_velocity_held(*r, encoder);
    submit(r->queue, {encoder.finish()});
    drawn.velocity = shots::read_rgba16f(*r, r->velocity);
    return drawn;
  }

  // The twin's motion of the draw of kind `kind` (its first instance).
  static std::vector<std::array<float, 2>> twin(const Drawn& drawn, std::uint8_t kind) {
    const FigureFrame& f = r->figures.frame;
    const auto at = std::find_if(f.draws.begin(), f.draws.end(), [&](const FigureDraw& d) { return d.kind == kind; });
    if (at == f.draws.end()) return {};
    return ov_render::testing::figure_motion(*mesh, at->primitive, f.gpu_now.at(at->first), f.gpu_before.at(at->first),
                                             f.palette, drawn.palette_before, drawn.view, kSide, kSide);
  }

  struct Compared {
    std::size_t covered = 0;  // pixels the twin's triangles cover
    std::size_t moving = 0;   // of them, with a motion above 0.002 in either axis
    std::size_t differ = 0;   // of them, off the twin by more than the tolerance
  };
  static Compared compare(const Drawn& drawn, const std::vector<std::array<float, 2>>& want) {
    Compared c;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (std::isnan(want[i][0])) continue;
      c.covered += 1;
      c.moving += std::abs(want[i][0]) > 0.002f || std::abs(want[i][1]) > 0.002f ? 1 : 0;
      const auto& got = drawn.velocity.at(i);
      c.differ += std::abs(got[0] - want[i][0]) > kTolerance || std::abs(got[1] - want[i][1]) > kTolerance ? 1 : 0;
    }
    return c;
  }

  static inline Renderer* r = nullptr;
  static inline SheetMesh* mesh = nullptr;
};

// Pixel centres that lie on a triangle's edge may fall either side of the rasteriser's edge rule.
constexpr std::size_t kOnEdges = 16;
// A rim of pixels whose motion the test does not require to be above the threshold.
constexpr std::size_t kRim = 3 * kSide;

// A held piece whose view-model frame moved since last frame (plain and mirrored), and one seen the first time:
// the motion "velocity held" writes on the depth "viewmodel" wrote is the twin's, zero for the new piece.
TEST_F(FigureMotion, HeldPiecesWriteTheirMotionInTheirOwnPass) {
  const FigureLook look{{{1, 1, 1}, {0.1f, 0.1f, 1.0f}, {0.1f, 0.1f, 1.0f}}, std::nullopt, {kNone, kNone, kNone, kNone},
                        std::nullopt};
  struct Case {
    const char* name;
    float side;          // −1: a mirrored piece (kind 3)
    bool seen_before;    // drawn the frame before too
  };
  const std::vector<Case> cases = {{"plain", 1.0f, true}, {"mirrored", -1.0f, true}, {"first seen", 1.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Columns held{Row{0.3f * c.side, 0, 0, 0}, Row{0, 0.3f, 0, 0}, Row{0, 0, 0.3f, 0}, Row{0.05f, -0.35f, -2.0f, 1}};
    const std::array<float, 3> eye{0.0f, 1.0f, 3.0f};
    const auto fill = [&](const Columns& camera) {
      return [&, camera](FigureFrame& f) {
        f.view_model_frame = camera;
        push_view_model_item(f, kStrip, 1, held, &look);
      };
    };
    // A frame without the piece empties the view model's motion map.
    frame(eye, [](FigureFrame&) {});
    if (c.seen_before) frame(eye, fill(placed(0.0f, 1.0f, 3.0f)));
    // The piece sways: across and up, and turned a little about the view axis.
    const float a = 0.08f;
    const Columns swayed{Row{std::cos(a), std::sin(a), 0, 0}, Row{-std::sin(a), std::cos(a), 0, 0}, Row{0, 0, 1, 0},
                         Row{0.06f, 1.04f, 3.0f, 1}};
    const Drawn drawn = frame(eye, fill(swayed));
    EXPECT_EQ(drawn.held.draws, 1u);
    const std::uint8_t kind = c.side > 0 ? 2 : 3;
    const Compared got = compare(drawn, twin(drawn, kind));
    EXPECT_GT(got.covered, 400u);
    EXPECT_LE(got.differ, kOnEdges) << got.differ << " of " << got.covered;
    if (c.seen_before) {
      EXPECT_EQ(got.moving, got.covered);
    } else {
      EXPECT_EQ(got.moving, 0u);
    }
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A skinned strip whose upper bone turned and which stepped aside while the camera moved: "velocity" takes its
// previous position from last frame's palette at last frame's bone start (another figure's bones now come first),
// so the upper half moves with the bend and the lower with the step alone.
TEST_F(FigureMotion, SkinnedFiguresReadLastFramesPaletteAtLastFramesBoneStart) {
  frame({0.0f, 1.0f, 3.0f}, [](FigureFrame& f) {
    const std::array<Matrix, 2> bones{kRest, kRest};
    push_figure(f, kStrip, 1, placed(0, 0, 0), bones, nullptr, 7);
  });
  const Drawn drawn = frame({0.03f, 1.0f, 3.0f}, [](FigureFrame& f) {
    const std::array<Matrix, 2> others{kRest, kRest};
    push_figure(f, kStrip, 1, placed(40.0f, 0, 0), others, nullptr, 8);  // outside the view
    const std::array<Matrix, 2> bones{kRest, bent(0.25f)};
    push_figure(f, kStrip, 1, placed(0.02f, 0, 0), bones, nullptr, 7);
  });
  const FigureFrame& f = r->figures.frame;
  ASSERT_EQ(f.draws.size(), 1u);
  ASSERT_EQ(f.gpu_before.at(0).bone_start, 2u);  // last frame's rows, after the two held-light rows
  ASSERT_EQ(f.gpu_now.at(0).bone_start, 2u + 6);
  const std::vector<std::array<float, 2>> want = twin(drawn, 0);
  const Compared got = compare(drawn, want);
  EXPECT_GT(got.covered, 1500u);
  EXPECT_GT(got.moving + kRim, got.covered);
  EXPECT_LE(got.differ, kOnEdges) << got.differ << " of " << got.covered;
  // The bend shows: the part of bone 1 alone (above 1.25 m, the upper rows of the picture) moves further than
  // the part of bone 0 alone (below 0.75 m).
  double upper = 0, lower = 0;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const auto& m = want[y * kSide + x];
      if (std::isnan(m[0])) continue;
      const double speed = std::hypot(m[0], m[1]);
      if (y < kSide / 2 - 12) upper = std::max(upper, speed);
      if (y > kSide / 2 + 12) lower = std::max(lower, speed);
    }
  }
  EXPECT_GT(upper, 2.0 * lower);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::figures::motion_test
