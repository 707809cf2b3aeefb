#include "ov_render/passes/figures/figures.hpp"

#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace ov_render::figures::pipelines_test {
namespace {

constexpr std::uint32_t kSide = 32;
constexpr std::uint32_t kStrip = 4;

// What a pipeline was seen to do with the strip facing the camera (front) and turned away (back, a mirrored
// transform): draw colour over a depth cleared to the far plane, write depth there (seen by an equal-depth
// probe drawn after it), and draw colour over the strip's own depth from the prepass.
struct Seen {
  std::array<bool, 2> colour_alone{};  // front, back
  std::array<bool, 2> depth_alone{};
  std::array<bool, 2> colour_on_prepass{};
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  const auto pair = [](const std::array<bool, 2>& b) { return std::string(b[0] ? "F" : "-") + (b[1] ? "B" : "-"); };
  *os << "colour alone " << pair(s.colour_alone) << ", depth alone " << pair(s.depth_alone) << ", colour on prepass "
      << pair(s.colour_on_prepass);
}

// The figure pipelines the renderer makes, each drawn over the strip on lavapipe and its culling, depth test,
// depth writes and colour writes read off the pictures.
class FigurePipelineStates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    r = ov_render::testing::offscreen_renderer(kSide, kSide).release();
    renderer_figures(*r);
    upload_sheet(r->figures, r->device, r->queue, kStrip, ov_render::testing::strip_model(), {},
                 FigureMaterialParams{});
    FrameInput in = shots::light_input(kSide, kSide, shots::Look::Anchor);
    in.camera.eye = {0.0f, 1.0f, 3.0f};
    in.camera.view_proj = shots::look_at_perspective(in.camera.eye, {0.0f, 1.0f, 0.0f}, 1.0f, 1.0f);
    write_frame_views(*r, in, nullptr);
    std::copy(in.camera.view_proj.begin(), in.camera.view_proj.end(), plan.view_proj.begin());
    plan.eye = in.camera.eye;
  }
  static void TearDownTestSuite() { delete r; }

  // The strip, front (side 1) or back (side −1) to the camera, planned and uploaded: one item of kind 0.
  static void place(float side) {
    clear_figures(r->figures.frame);
    const Columns t{Row{side, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0, 0, 0, 1}};
    push_figure(r->figures.frame, kStrip, 1, t, {}, nullptr, 1);
    prepare(r->figures, r->device, r->queue, plan);
    ASSERT_EQ(r->figures.items.size(), 1u);
  }

  // The strip's item drawn with `pipeline` as the camera passes bind it.
  static void draw_with(ov_gpu::RenderPass& pass, const ov_gpu::RenderPipeline& pipeline) {
    const FigureItem& item = r->figures.items.at(0);
    const FigureModel& model = r->figures.models.at(item.key);
    const FigurePart& part = model.parts.at(item.part);
    timing::set_pipeline(pass, pipeline);
    timing::set_bind_group(pass, 1, model.material);
    timing::set_bind_group(pass, 2, r->figures.palettes[r->figures.frame_slot]);
    bind_model(pass, model);
    pass.set_vertex_buffer(1, r->figures.instances);
    timing::draw_indexed(pass, part.first_index, part.first_index + part.index_count, part.base_vertex, item.first,
                         item.end);
  }

  // Pixels of a scene cleared to −1 (colour) and the far plane (depth) that `first` then `then` write; with
  // `then_alone` the colour is cleared again between them (the depth kept), so that only `then` counts.
  using Draw = std::function<void(ov_gpu::RenderPass&)>;
  static std::size_t drawn(const Draw& first, const Draw& then, bool then_alone = false) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("pipeline states");
    {
      ov_gpu::RenderPass pass = begin_scene_pass(*r, "pipeline states", encoder, r->hdr_scene_view,
                                                 {.clear = true, .clear_color = {-1.0, -1.0, -1.0, 1.0}});
      first(pass);
      if (then && !then_alone) then(pass);
      pass.end();
    }
    if (then && then_alone) {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "pipeline states probe",
           .color_attachments = {{r->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {-1, -1, -1, 1}}},
           .depth_stencil_attachment =
               ov_gpu::RenderPassDepthStencilAttachment{r->depth_view, ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store, 0.0f}});
      pass.set_viewport(0.0f, 0.0f, static_cast<float>(kSide), static_cast<float>(kSide), 0.0f, 1.0f);
      timing::set_bind_group(pass, 0, r->views.frame_view_group);
      then(pass);
      pass.end();
    }
    submit(r->queue, {encoder.finish()});
    const std::vector<std::array<float, 4>> texels = shots::read_rgba16f(*r, r->hdr_scene);
    return static_cast<std::size_t>(
        std::count_if(texels.begin(), texels.end(), [](const std::array<float, 4>& t) { return t[0] >= 0.0f; }));
  }

  // `draw` draws the placed strip with the pipeline under test.
  static Seen see(const Draw& draw) {
    const FigurePipelines& p = r->figures.pipelines;
    // The probe of depth writes: colour, both sides, where the depth equals the strip's.
    const Draw probe = [&](ov_gpu::RenderPass& pass) { draw_with(pass, p.opaque[1]); };
    const Draw prepass = [&](ov_gpu::RenderPass& pass) { draw_with(pass, p.depth[1]); };
    Seen seen;
    for (std::size_t side = 0; side < 2; ++side) {
      place(side == 0 ? 1.0f : -1.0f);
      seen.colour_alone[side] = drawn(draw, {}) > 0;
      seen.depth_alone[side] = drawn(draw, probe, true) > 0;
      seen.colour_on_prepass[side] = drawn(prepass, draw) > 0;
    }
    return seen;
  }

  static inline Renderer* r = nullptr;
  static inline PlanView plan;
};

// The table of the figure pipelines: per pipeline its fragment stage's effect, culling, depth test and writes.
// Depth prepass (fs_depth, greater or equal, writes depth, no colour), colour on the prepass (fs_main, equal, no
// depth writes), the view model's (fs_main, greater or equal, depth and colour; back, front and no culling),
// the studio's (fs_main, greater or equal, depth and colour; back and no culling), the motion vectors
// (fs_velocity, no culling, equal, no depth writes). The sun shadow's draws into a cascade (the shadow picture
// tests).
TEST_F(FigurePipelineStates, EachPipelineCullsTestsAndWritesAsItsRowSays) {
  const FigurePipelines& p = r->figures.pipelines;
  const auto with = [&](const ov_gpu::RenderPipeline& pipeline) {
    return [&pipeline](ov_gpu::RenderPass& pass) { draw_with(pass, pipeline); };
  };
  constexpr std::array<bool, 2> kFront{true, false}, kBack{false, true}, kBoth{true, true}, kNeither{false, false};
  struct Case {
    const char* name;
    Draw draw;
    Seen want;
  };
  const std::vector<Case> cases = {
      {"depth prepass, single-sided", with(p.depth[0]), {kNeither, kFront, kNeither}},
      {"depth prepass, double-sided", with(p.depth[1]), {kNeither, kBoth, kNeither}},
      {"colour on the prepass, single-sided", with(p.opaque[0]), {kNeither, kNeither, kFront}},
      {"colour on the prepass, double-sided", with(p.opaque[1]), {kNeither, kNeither, kBoth}},
      {"view model", with(p.held[0]), {kFront, kFront, kFront}},
      {"mirrored view model", with(p.held[1]), {kBack, kBack, kBack}},
      {"view model, double-sided", with(p.held[2]), {kBoth, kBoth, kBoth}},
      {"studio, single-sided", with(p.studio[0]), {kFront, kFront, kFront}},
      {"studio, double-sided", with(p.studio[1]), {kBoth, kBoth, kBoth}},
      {"motion vectors",
       [](ov_gpu::RenderPass& pass) {
         constexpr std::array<std::uint8_t, 1> kCamera{0};
         draw_motion(r->figures, pass, kCamera);
       },
       {kNeither, kNeither, kBoth}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(see(c.draw), c.want);
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::figures::pipelines_test
