#include "ov_render/passes/studio/studio_and_overlay.hpp"

#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_overlay.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/core/view.hpp"
#include "ov_render/frame/details/studio_step.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/layer_readback.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ov_render::studio {
namespace {

using figures::Matrix;

constexpr std::uint32_t kStrip = 4;
constexpr Matrix kRest{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

StudioRecord strip_record(std::uint32_t x, std::uint32_t y, std::uint32_t side) {
  StudioRecord r;
  PortraitFigure f;
  f.sheet = kStrip;
  f.bones = {kRest, kRest};
  figures::FigureLook look;
  look.tints = {{1, 1, 1}, {1.0f, 0.3f, 0.2f}, {0.2f, 0.9f, 0.3f}};
  f.look = look;
  r.figures.push_back(f);
  r.x = x;
  r.y = y;
  r.width = side;
  r.height = side;
  r.eye = {0.0f, 1.0f, 3.0f};
  r.target = {0.0f, 1.0f, 0.0f};
  r.fov = 1.0f;
  return r;
}

TEST(StudioCameras, SidesClampAndTheResolveStopsAtTheLayersEdge) {
  EXPECT_EQ(portrait_side(0), 1u);
  EXPECT_EQ(portrait_side(300), 300u);
  EXPECT_EQ(portrait_side(600), 512u);
  EXPECT_EQ(resolved_span(900, 300), 124u);
  EXPECT_EQ(resolved_span(1024, 16), 0u);
  EXPECT_EQ(resolved_span(0, 128), 128u);
  StudioRecord r;
  r.width = 0;
  EXPECT_EQ(studio_camera(r).width, 1u);
  EXPECT_EQ(studio_input(r).camera.width, 2u);
}

// A portrait is lit by the studio's own light, not by the world's hour: its view's lighting block is the
// studio's (a cool shade, a soft rim, no leaf tint) and it casts no sun shadow.
TEST(StudioCameras, APortraitKeepsTheStudiosLightingBlock) {
  const View v = view::frame_uniforms(studio_input(StudioRecord{}), nullptr);
  EXPECT_EQ(v.shade, (Vec4{0.6f, 0.62f, 0.72f, 0.35f}));
  EXPECT_EQ(v.light, (Vec4{0.25f, 0.3f, 3.0f, 0.5f}));
  EXPECT_EQ(v.rim_tint, (Vec4{0.9f, 0.85f, 0.75f, 0.3f}));
  EXPECT_EQ(v.through_tint, (Vec4{}));
  EXPECT_EQ(v.bounce_tint, (Vec4{0.5f, 0.45f, 0.35f, 0.0f}));
  EXPECT_EQ(v.foliage, (Vec4{}));
  EXPECT_EQ(v.foliage_to, (Vec4{}));
  EXPECT_EQ(v.floor_green, (Vec4{}));
  EXPECT_EQ(v.shadow[0], 0.0f);
  EXPECT_EQ(v.shadow[1], 1.0f);
}

TEST(StudioCameras, AnEyeOnItsTargetOrStraightAboveItStillGivesAFiniteCamera) {
  for (const Vec3 eye : {Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 5.0f, 0.0f}}) {
    StudioRecord r;
    r.eye = eye;
    r.target = {0.0f, 1.0f, 0.0f};
    const StudioCamera c = studio_camera(r);
    for (const float v : c.view_proj) EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(c.near, 0.01f);
    for (const float v : studio_input(r).light.sun_dir) EXPECT_TRUE(std::isfinite(v));
  }
  // The near plane follows the eye's distance: 0.02 × 3 m.
  StudioRecord far;
  far.eye = {0.0f, 1.0f, 3.0f};
  EXPECT_FLOAT_EQ(studio_camera(far).near, 0.06f);
}

TEST(StudioPlans, EachRecordsFiguresTakeTheirOwnDrawKind) {
  figures::FigureFrame frame;
  figures::SheetShape shape;
  shape.parts = {{0, 1}, {2}};  // part 0 finest primitive 0, part 1 primitive 2
  shape.bone_count = 3;
  frame.sheets[7] = shape;
  StudioRecord a;
  a.figures.push_back({7, 0b11, {}, {kRest}, std::nullopt});
  StudioRecord b;
  b.figures.push_back({7, 0b01, {}, {}, std::nullopt});
  plan_studio(frame, {&a, &b});
  figures::plan_figures(frame, {});
  ASSERT_EQ(frame.draws.size(), 3u);
  EXPECT_EQ(frame.draws[0], (figures::FigureDraw{7, 0, 4, 0, 1}));
  EXPECT_EQ(frame.draws[1], (figures::FigureDraw{7, 2, 4, 1, 2}));
  EXPECT_EQ(frame.draws[2], (figures::FigureDraw{7, 0, 5, 2, 3}));
  // The one bone given is padded to the sheet's three: the next figure's rows never reach it.
  EXPECT_EQ(frame.gpu_now[0].bone_start, 2u);
  EXPECT_EQ(frame.palette.size(), 2u + 9u);
  EXPECT_EQ(frame.gpu_now[2].bone_start, figures::kNone);  // a rigid figure
  // Every portrait figure takes the middle tint seed, whose shading factor is 1: its colours as they are.
  for (const figures::GpuFigure& g : frame.gpu_now) EXPECT_EQ(g.flags, 0x8000u);
  // Planned again without a cut between, the portraits are this frame's alone.
  plan_studio(frame, {&b});
  figures::plan_figures(frame, {});
  ASSERT_EQ(frame.draws.size(), 1u);
  EXPECT_EQ(frame.draws[0], (figures::FigureDraw{7, 0, 4, 0, 1}));
}

// The strip painted through the studio into layer 0 on lavapipe: its picture against the figure twin's
// coverage, its resolve into the rectangle and nothing beside it. One renderer for the suite.
class StudioPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    r = ov_render::testing::offscreen_renderer(64, 64).release();
    figures::renderer_figures(*r);
    figures::upload_sheet(r->figures, r->device, r->queue, kStrip, ov_render::testing::strip_model(), {}, {});
    mesh = new figures::SheetMesh(figures::build_sheet_mesh(ov_render::testing::strip_model()));
  }
  static void TearDownTestSuite() {
    delete r;
    delete mesh;
  }
  // Fills the layer's top-left 128 × 128 with a mark the resolve must keep outside its rectangles.
  static void mark_layer() {
    overlay::OverlayState& layers = overlay::renderer_overlay(*r);
    std::vector<std::byte> marked(128 * 128 * 4);
    for (std::size_t i = 0; i < marked.size(); ++i) marked[i] = std::byte{static_cast<unsigned char>(i % 4 == 3 ? 200 : 17)};
    overlay::HandOver handed{.made = true, .screen = {64, 64}};
    overlay::queue_layer_write(handed, 0, 0, 0, 128, 128, marked);
    overlay::write_pictures(layers, r->device, r->queue, handed.uploads);
  }
  // As a frame does: the cut, the world's figures (the strip at the origin when `world`, seen by a view of the
  // unit box), the studio plan, the figure preparation, then the passes.
  static StudioTally paint(bool world = false) {
    figures::clear_figures(r->figures.frame);
    figures::PlanView view;
    view.view_proj = kRest;
    if (world) {
      const std::vector<Matrix> bones{kRest, kRest};
      figures::push_figure(r->figures.frame, kStrip, 1, figures::kIdentityColumns, bones, nullptr, 3);
    }
    plan_studio(*r);
    figures::prepare_figures(*r, view);
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("studio");
    const StudioTally tally = studio_and_overlay(*r, encoder);
    r->queue.submit({encoder.finish()});
    return tally;
  }
  static inline Renderer* r = nullptr;
  static inline figures::SheetMesh* mesh = nullptr;
};

// Once alone and once behind a world figure, whose instances and rows come first in the frame's buffers: the
// portrait draws its own kind from them either way.
TEST_F(StudioPictures, TheStripCoversWhatTheTwinCoversAndResolvesIntoItsRectangleAlone) {
  for (const bool world : {false, true}) {
    SCOPED_TRACE(world ? "behind a world figure" : "alone");
    mark_layer();
    r->studio_records.push_back(strip_record(16, 16, 64));
    const StudioTally tally = paint(world);
    EXPECT_EQ(tally.records, 1u);
    EXPECT_GT(tally.draws, 0u);
    EXPECT_TRUE(r->studio_records.empty());
    const auto portrait = std::find_if(r->figures.items.begin(), r->figures.items.end(),
                                       [](const figures::FigureItem& item) { return item.layer == 4; });
    ASSERT_NE(portrait, r->figures.items.end());
    const bool seen = std::any_of(r->figures.items.begin(), r->figures.items.end(),
                                  [](const figures::FigureItem& item) { return item.layer == 0; });
    EXPECT_EQ(seen, world);
    EXPECT_EQ(portrait->first > 0, world);
    EXPECT_EQ(r->figures.frame.studio_figures.at(0).bone_start > 2, world);

    // The studio picture at twice the size: covered where the twin covers, clear elsewhere.
    const std::vector<std::array<float, 4>> texels = shots::read_rgba16f(*r, r->studio_passes->targets.picture);
    const StudioRecord record = strip_record(16, 16, 64);
    const StudioCamera camera = studio_camera(record);
    figures::Matrix vp{};
    std::copy(camera.view_proj.begin(), camera.view_proj.end(), vp.begin());
    const std::vector<std::uint8_t> want = ov_render::testing::figure_coverage(
        *mesh, 0, r->figures.frame.gpu_now.at(portrait->first), r->figures.frame.palette, {}, vp, 128, 128);
    std::size_t covered = 0, differ = 0;
    for (std::uint32_t y = 0; y < 128; ++y) {
      for (std::uint32_t x = 0; x < 128; ++x) {
        const bool got = texels[std::size_t{y} * kStudioSide + x][3] > 0.5f;
        covered += want[std::size_t{y} * 128 + x];
        differ += got != (want[std::size_t{y} * 128 + x] != 0) ? 1 : 0;
      }
    }
    EXPECT_GT(covered, 1000u);
    EXPECT_LE(differ, 3u * 128u) << covered;

    // The layer: about a quarter as many covered pixels in the 64 × 64 rectangle, the mark kept around it.
    const std::vector<std::uint8_t> layer = ov_render::testing::read_layer_rgba(*r, 0, 0, 0, 128, 128);
    ASSERT_EQ(layer.size(), 128u * 128u * 4u);
    std::size_t opaque = 0, clear = 0, marked_outside = 0, outside = 0;
    for (std::uint32_t y = 0; y < 128; ++y) {
      for (std::uint32_t x = 0; x < 128; ++x) {
        const std::uint8_t* p = &layer[(std::size_t{y} * 128 + x) * 4];
        const bool inside = x >= 16 && x < 80 && y >= 16 && y < 80;
        if (inside) {
          opaque += p[3] >= 128 ? 1 : 0;
          clear += p[3] == 0 ? 1 : 0;
        } else {
          outside += 1;
          marked_outside += p[3] == 200 && p[0] == 17 ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(marked_outside, outside);
    EXPECT_NEAR(static_cast<double>(opaque), static_cast<double>(covered) / 4.0,
                0.1 * static_cast<double>(covered) / 4.0 + 16.0);
    EXPECT_GT(clear, 64u * 64u / 2u);  // a transparent background
    EXPECT_EQ(r->health->gpu_errors.load(), 0u);
  }
}

TEST_F(StudioPictures, TwoPortraitsInOneLayerBothStayAndAFifthWaitsForTheNextFrame) {
  mark_layer();
  for (int i = 0; i < 5; ++i) r->studio_records.push_back(strip_record(i % 2 == 0 ? 0 : 64, 0, 64));
  r->studio_records[1].x = 64;
  EXPECT_EQ(paint().records, 4u);
  EXPECT_EQ(r->studio_records.size(), 1u);
  const std::vector<std::uint8_t> layer = ov_render::testing::read_layer_rgba(*r, 0, 0, 0, 128, 64);
  std::array<std::size_t, 2> opaque{};
  for (std::uint32_t y = 0; y < 64; ++y) {
    for (std::uint32_t x = 0; x < 128; ++x) opaque[x / 64] += layer[(std::size_t{y} * 128 + x) * 4 + 3] >= 128 ? 1 : 0;
  }
  EXPECT_GT(opaque[0], 200u);
  EXPECT_NEAR(static_cast<double>(opaque[0]), static_cast<double>(opaque[1]), 8.0);
  // The portrait at x = 900, 300 wide, resolves 124 columns and stops at the layer's edge.
  r->studio_records.clear();
  r->studio_records.push_back(strip_record(900, 0, 300));
  EXPECT_EQ(paint().records, 1u);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::studio
