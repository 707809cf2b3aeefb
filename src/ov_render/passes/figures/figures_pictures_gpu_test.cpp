#include "ov_render/passes/figures/figures.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/figures_drawn.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace ov_render::figures {
namespace {

constexpr std::uint32_t kPictureSide = 128;
constexpr std::uint32_t kColouredStrip = 5;
constexpr std::array<float, 4> kLowerColour{0.8f, 0.25f, 0.1f, 1.0f};   // brick red
constexpr std::array<float, 4> kUpperColour{0.15f, 0.35f, 0.9f, 1.0f};  // blue
constexpr Columns kAtOrigin{Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0, 0, 0, 1}};

// The strip drawn by the figure pipelines on lavapipe, against the twin's coverage. One renderer and sheet for
// the suite: the pipelines compile once.
class FigurePictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    r = ov_render::testing::offscreen_renderer(kPictureSide, kPictureSide).release();
    renderer_figures(*r);
    upload_sheet(r->figures, r->device, r->queue, 4, ov_render::testing::strip_model(), {}, FigureMaterialParams{});
    upload_sheet(r->figures, r->device, r->queue, kColouredStrip,
                 ov_render::testing::coloured_strip_model(kLowerColour, kUpperColour), {},
                 FigureMaterialParams{});
    mesh = new SheetMesh(build_sheet_mesh(ov_render::testing::strip_model()));
    FrameInput in = shots::light_input(kPictureSide, kPictureSide, shots::Look::Anchor);
    in.camera.eye = {0.0f, 1.0f, 3.0f};
    in.camera.view_proj = shots::look_at_perspective(in.camera.eye, {0.0f, 1.0f, 0.0f}, 1.0f, 1.0f);
    in.light.sun_dir = {0.0f, 0.6f, 0.8f};
    input = new FrameInput(in);
    view = new View(write_frame_views(*r, in, nullptr));
  }
  static void TearDownTestSuite() {
    delete r;
    delete mesh;
    delete input;
    delete view;
  }

  static PlanView plan_view() {
    PlanView v;
    std::copy(input->camera.view_proj.begin(), input->camera.view_proj.end(), v.view_proj.begin());
    v.eye = input->camera.eye;
    return v;
  }

  // Depth prepass then colour, as the frame draws them, over a scene cleared to −1; the scene read back.
  static std::vector<std::array<float, 4>> draw() {
    return ov_render::testing::draw_figures(*r, plan_view(), "figure pictures");
  }

  static std::vector<std::uint8_t> covered(const std::vector<std::array<float, 4>>& texels) {
    std::vector<std::uint8_t> mask(texels.size());
    for (std::size_t i = 0; i < texels.size(); ++i) mask[i] = texels[i][0] >= 0.0f ? 1 : 0;  // cleared to −1
    return mask;
  }

  static std::vector<std::uint8_t> twin(std::uint32_t figure) {
    const FigureFrame& f = r->figures.frame;
    return ov_render::testing::figure_coverage(*mesh, 0, f.gpu_now.at(figure), f.palette, FigureMaterialParams{},
                                               plan_view().view_proj, kPictureSide, kPictureSide);
  }

  static std::size_t count(const std::vector<std::uint8_t>& m) { return std::count(m.begin(), m.end(), 1); }
  static std::size_t differ(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
  }

  static inline Renderer* r = nullptr;
  static inline SheetMesh* mesh = nullptr;
  static inline FrameInput* input = nullptr;
  static inline View* view = nullptr;
};

Matrix bent(float angle) {
  // About the upper joint at (0, 1, 0), in the strip's plane.
  const float c = std::cos(angle), s = std::sin(angle);
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, s, 1.0f - c, 0, 1};
}

TEST_F(FigurePictures, SkinnedPosesAndHiddenPartsMatchTheTwin) {
  constexpr Matrix kRest{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    const char* name;
    std::vector<Matrix> bones;
    std::array<std::uint32_t, 4> shows;
  };
  const std::vector<Case> cases = {
      {"rest", {kRest, kRest}, {kNone, kNone, kNone, kNone}},
      {"bent", {kRest, bent(0.6f)}, {kNone, kNone, kNone, kNone}},
      {"upper hidden", {kRest, kRest}, {~4u, kNone, kNone, kNone}},
  };
  std::vector<std::size_t> counts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_figures(r->figures.frame);
    FigureLook look;
    look.tints = {{1, 1, 1}, {1.0f, 0.3f, 0.2f}, {0.2f, 0.9f, 0.3f}};
    look.shows = c.shows;
    push_figure(r->figures.frame, 4, 1, kAtOrigin, c.bones, &look, 1);
    const std::vector<std::array<float, 4>> texels = draw();
    const std::vector<std::uint8_t> got = covered(texels);
    const std::vector<std::uint8_t> want = twin(0);
    counts.push_back(count(want));
    EXPECT_GT(count(want), 1500u);
    EXPECT_LE(differ(got, want), 3 * kPictureSide) << count(got) << " against " << count(want);
    // The lower half takes the red tint, the upper the green.
    double red = 0, green = 0;
    for (std::uint32_t y = 0; y < kPictureSide; ++y) {
      for (std::uint32_t x = 0; x < kPictureSide; ++x) {
        const auto& t = texels[y * kPictureSide + x];
        if (t[0] < 0.0f) continue;
        (y > kPictureSide / 2 ? red : green) += t[0] - t[1];
      }
    }
    EXPECT_GT(red, 0.0);
    if (c.shows[0] == kNone) {
      EXPECT_LT(green, 0.0);
    }
  }
  EXPECT_GT(counts[0], counts[2] + 1000);  // the hidden half draws nothing
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST_F(FigurePictures, TheTwoFadeDithersCoverEachPixelOnce) {
  clear_figures(r->figures.frame);
  push_figure(r->figures.frame, 4, 1, kAtOrigin, {}, nullptr, 1);
  const std::size_t full = count(covered(draw()));
  std::array<std::vector<std::uint8_t>, 2> halves;
  for (std::size_t k = 0; k < 2; ++k) {
    clear_figures(r->figures.frame);
    push_figure(r->figures.frame, 4, 1, kAtOrigin, {}, nullptr, 1);
    prepare(r->figures, r->device, r->queue, plan_view());
    // Overwrite the fade word as a cross-fade writes it.
    GpuFigure g = r->figures.frame.gpu_now.at(0);
    g.flags = (g.flags & 0xFFFFFFu) | fade_bits(k == 0 ? 0.375f : -0.375f);
    r->queue.write_buffer(r->figures.instances, 0, std::as_bytes(std::span(&g, 1)));
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("fade");
    {
      ov_gpu::RenderPass pass = begin_scene_pass(*r, "depth figures", encoder, r->hdr_scene_view,
                                                 {.clear = true, .clear_color = {-1.0, -1.0, -1.0, 1.0}});
      draw_camera(r->figures, pass, CameraPass::Depth);
      pass.end();
    }
    record_figures_pass(*r, encoder, r->figures);
    submit(r->queue, {encoder.finish()});
    halves[k] = covered(shots::read_rgba16f(*r, r->hdr_scene));
  }
  std::size_t both = 0, either = 0;
  for (std::size_t i = 0; i < halves[0].size(); ++i) {
    both += halves[0][i] & halves[1][i];
    either += halves[0][i] | halves[1][i];
  }
  EXPECT_EQ(both, 0u);
  EXPECT_EQ(either, full);
  EXPECT_NEAR(static_cast<double>(count(halves[0])) / static_cast<double>(full), 0.375, 0.06);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The view model drawn in its own pass over a world figure that stands nearer the camera than the held piece
// really is: the held piece still shows whole, in front, and a mirrored piece (its triangles wound the other way)
// shows as well, through the pipeline that culls the other faces.
TEST_F(FigurePictures, HeldPiecesShowInFrontOfTheWorldMirroredOrNot) {
  const FigureLook red{
      {{1, 1, 1}, {1.0f, 0.1f, 0.1f}, {1.0f, 0.1f, 0.1f}}, std::nullopt, {kNone, kNone, kNone, kNone}, std::nullopt};
  const FigureLook blue{
      {{1, 1, 1}, {0.1f, 0.1f, 1.0f}, {0.1f, 0.1f, 1.0f}}, std::nullopt, {kNone, kNone, kNone, kNone}, std::nullopt};
  // The world's strip 1.5 m from the eye; the held one, a third as large, 2 m ahead of the camera: behind it.
  const Columns world{Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0, 0, 1.5f, 1}};
  const Columns camera{Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0, 1, 3, 1}};
  for (const float side : {1.0f, -1.0f}) {
    SCOPED_TRACE(side > 0 ? "plain" : "mirrored");
    clear_figures(r->figures.frame);
    push_figure(r->figures.frame, 4, 1, world, {}, &red, 1);
    r->figures.frame.view_model_frame = camera;
    const Columns held{Row{0.3f * side, 0, 0, 0}, Row{0, 0.3f, 0, 0}, Row{0, 0, 0.3f, 0}, Row{0.05f, -0.35f, -2.0f, 1}};
    push_view_model_item(r->figures.frame, 4, 1, held, &blue);
    prepare(r->figures, r->device, r->queue, plan_view());
    const std::vector<FigureDraw>& draws = r->figures.frame.draws;
    const auto at = std::find_if(draws.begin(), draws.end(), [](const FigureDraw& d) { return d.kind >= 2; });
    ASSERT_NE(at, draws.end());
    EXPECT_EQ(at->kind, side > 0 ? 2 : 3);
    const std::vector<std::uint8_t> want = ov_render::testing::figure_coverage(
        *mesh, at->primitive, r->figures.frame.gpu_now.at(at->first), r->figures.frame.palette, FigureMaterialParams{},
        plan_view().view_proj, kPictureSide, kPictureSide);
    const std::vector<std::uint8_t> world_cover = twin(draws.front().kind == 0 ? draws.front().first : 0);

    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("held pictures");
    {
      ov_gpu::RenderPass pass = begin_scene_pass(*r, "depth figures", encoder, r->hdr_scene_view,
                                                 {.clear = true, .clear_color = {-1.0, -1.0, -1.0, 1.0}});
      draw_camera(r->figures, pass, CameraPass::Depth);
      pass.end();
    }
    record_figures_pass(*r, encoder, r->figures);
    const FigureTally tally = record_view_model(*r, encoder);
    submit(r->queue, {encoder.finish()});
    EXPECT_EQ(tally.draws, 1u);
    const std::vector<std::array<float, 4>> texels = shots::read_rgba16f(*r, r->hdr_scene);

    std::size_t held_pixels = 0, held_blue = 0, world_only = 0, world_red = 0;
    for (std::size_t i = 0; i < texels.size(); ++i) {
      const auto& t = texels[i];
      if (want[i] != 0) {
        held_pixels += 1;
        held_blue += t[0] >= 0.0f && t[2] > 2.0f * t[0] ? 1 : 0;
      } else if (world_cover[i] != 0) {
        world_only += 1;
        world_red += t[0] > 2.0f * t[2] ? 1 : 0;
      }
    }
    EXPECT_GT(held_pixels, 400u);
    // Every pixel of the held piece but a rim's worth shows the piece, over the nearer world strip.
    EXPECT_GE(held_blue + 2 * kPictureSide / 4, held_pixels) << held_blue << " of " << held_pixels;
    EXPECT_GT(world_only, 1500u);
    EXPECT_GE(world_red + kPictureSide, world_only) << world_red << " of " << world_only;
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A strip whose halves carry two vertex colours under no material: each half shows its own colour, lit as
// the twin lights the texel × material colour × vertex colour × tint, where a sheet that dropped the vertex
// colours would draw both halves the same grey.
TEST_F(FigurePictures, EachHalfShowsItsVertexColourLitAsTheTwinLightsIt) {
  namespace twin = ov_render::testing::twin;
  using ov_render::testing::glsl::vec3;
  const SheetMesh coloured = build_sheet_mesh(ov_render::testing::coloured_strip_model(kLowerColour, kUpperColour));
  clear_figures(r->figures.frame);
  push_figure(r->figures.frame, kColouredStrip, 1, kAtOrigin, {}, nullptr, 1);
  const std::vector<std::array<float, 4>> texels = draw();
  const GpuFigure& g = r->figures.frame.gpu_now.at(0);
  const std::array<float, 3> tint =
      ov_render::testing::figure_vertex(coloured.vertices[0], g, r->figures.frame.palette, {}).tint;

  std::array<std::size_t, 2> seen{};
  std::array<std::array<double, 3>, 2> mean{};
  float worst = 0.0f;
  for (std::uint32_t py = 0; py < kPictureSide; ++py) {
    for (std::uint32_t px = 0; px < kPictureSide; ++px) {
      // The pixel centre's ray met with the strip's plane z = 0.
      const float nx = (static_cast<float>(px) + 0.5f) / kPictureSide * 2.0f - 1.0f;
      const float ny = 1.0f - (static_cast<float>(py) + 0.5f) / kPictureSide * 2.0f;
      const Vec4 a = ov_base::mat4_apply(view->inv_view_proj, {nx, ny, 1.0f, 1.0f});
      const Vec4 b = ov_base::mat4_apply(view->inv_view_proj, {nx, ny, 0.5f, 1.0f});
      const vec3 p{a[0] / a[3], a[1] / a[3], a[2] / a[3]}, q{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
      const vec3 at = p + (q - p) * (p.z / (p.z - q.z));
      // Clear of the strip's rim and of the seam between the halves.
      if (!(std::abs(at.x) < 0.45f && at.y > 0.05f && at.y < 1.95f && std::abs(at.y - 1.0f) > 0.05f)) continue;
      const std::size_t half = at.y < 1.0f ? 0 : 1;
      const SheetColour& c = coloured.colours[half == 0 ? 0 : 8];
      const std::array<float, 4> base = ov_render::testing::figure_base_colour({1, 1, 1, 1}, {1, 1, 1, 1}, c);
      const vec3 albedo{base[0] * tint[0], base[1] * tint[1], base[2] * tint[2]};
      const vec3 want =
          twin::world_air(*view, twin::shade_solid(*view, {}, albedo, {0, 0, 1}, at, 1.0f, 1.0f, 1.0f), at);
      const auto& got = texels[py * kPictureSide + px];
      const std::array<float, 3> want_k{want.x, want.y, want.z};
      for (std::size_t k = 0; k < 3; ++k) {
        worst = std::max(worst, std::abs(got[k] - want_k[k]) / std::max(want_k[k], 0.005f));
        mean[half][k] += got[k];
      }
      seen[half] += 1;
    }
  }
  EXPECT_GT(seen[0], 1000u);
  EXPECT_GT(seen[1], 1000u);
  EXPECT_LT(worst, 3e-3f);
  // Both colours show: the lower half red over blue, the upper blue over red.
  EXPECT_GT(mean[0][0], 3.0 * mean[0][2]);
  EXPECT_GT(mean[1][2], 3.0 * mean[1][0]);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A strip whose first material names a two-colour picture, its left half one colour and its right half another
// across the strip's u: each half shows its texel × the material's colour × the tint, lit as the twin lights it,
// from the picture in its own format (linear, or decoded from sRGB when the picture says so); where the image
// index runs past the list or the image is not loaded, the sheet draws white × the material's colour. A sheet
// that kept the white texel would draw both halves alike.
TEST_F(FigurePictures, ABaseColourPictureTexturesTheSheetAndAMissingOneDrawsWhite) {
  namespace twin = ov_render::testing::twin;
  using ov_render::testing::glsl::vec3;
  constexpr std::array<std::uint8_t, 3> kLeft{204, 128, 26}, kRight{38, 64, 230};
  constexpr std::array<float, 4> kMaterial{1.0f, 0.9f, 0.8f, 1.0f};
  // 8 × 8 and its 4 × 4 level, halves split at u = 0.5.
  const auto halves = [&](bool srgb) {
    PictureLevels picture{{}, 8, 8, static_cast<std::uint8_t>(srgb ? 1 : 0), PictureKind::Rgba8};
    for (const std::uint32_t side : {8u, 4u}) {
      std::vector<std::uint8_t>& level = picture.levels.emplace_back();
      for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
          const auto& c = x < side / 2 ? kLeft : kRight;
          level.insert(level.end(), {c[0], c[1], c[2], 255});
        }
      }
    }
    return picture;
  };
  ov_assets::model::Model model = ov_render::testing::strip_model();
  model.materials.resize(1);
  model.materials[0].base_texture = 0;
  model.materials[0].base_colour = kMaterial;
  const SheetMesh sheet = build_sheet_mesh(model);
  const auto decoded = [](const std::array<std::uint8_t, 3>& c, bool srgb) -> std::array<float, 4> {
    const vec3 unorm{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
    const vec3 v = srgb ? twin::srgb_to_linear(unorm) : unorm;
    return {v.x, v.y, v.z, 1.0f};
  };
  constexpr std::array<float, 4> kWhite{1, 1, 1, 1};
  struct Case {
    const char* name;
    std::uint32_t sheet;
    std::vector<std::optional<PictureLevels>> images;
    std::array<std::array<float, 4>, 2> texels;  // left, right
    ov_gpu::TextureFormat format;                 // Undefined: no texture of its own
    float within = 3e-3f;                         // relative, per channel
  };
  const std::vector<Case> cases = {
      {"linear picture", 20, {halves(false)}, {decoded(kLeft, false), decoded(kRight, false)},
       ov_gpu::TextureFormat::Rgba8Unorm},
      // lavapipe decodes sRGB texels by an approximation, about 1 % off the exact curve at the dark end.
      {"sRGB picture", 21, {halves(true)}, {decoded(kLeft, true), decoded(kRight, true)},
       ov_gpu::TextureFormat::Rgba8UnormSrgb, 2e-2f},
      {"image not loaded", 22, {std::nullopt}, {kWhite, kWhite}, ov_gpu::TextureFormat::Undefined},
      {"index past the list", 23, {}, {kWhite, kWhite}, ov_gpu::TextureFormat::Undefined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    upload_sheet(r->figures, r->device, r->queue, c.sheet, model, c.images, FigureMaterialParams{});
    const FigureModel& drawn = r->figures.models.at(static_cast<std::int32_t>(c.sheet));
    if (c.format == ov_gpu::TextureFormat::Undefined) {
      EXPECT_FALSE(drawn.sheet.valid());
    } else {
      ASSERT_TRUE(drawn.sheet.valid());
      EXPECT_EQ(drawn.sheet.format(), c.format);
      EXPECT_EQ(drawn.sheet.mip_level_count(), 2u);
    }
    clear_figures(r->figures.frame);
    push_figure(r->figures.frame, c.sheet, 1, kAtOrigin, {}, nullptr, 1);
    const std::vector<std::array<float, 4>> texels = draw();
    const GpuFigure& g = r->figures.frame.gpu_now.at(0);
    const std::array<float, 3> tint =
        ov_render::testing::figure_vertex(sheet.vertices[0], g, r->figures.frame.palette, {}).tint;
    std::array<std::size_t, 2> seen{};
    std::array<std::array<double, 3>, 2> mean{};
    float worst = 0.0f;
    for (std::uint32_t py = 0; py < kPictureSide; ++py) {
      for (std::uint32_t px = 0; px < kPictureSide; ++px) {
        const float nx = (static_cast<float>(px) + 0.5f) / kPictureSide * 2.0f - 1.0f;
        const float ny = 1.0f - (static_cast<float>(py) + 0.5f) / kPictureSide * 2.0f;
        const Vec4 a = ov_base::mat4_apply(view->inv_view_proj, {nx, ny, 1.0f, 1.0f});
        const Vec4 b = ov_base::mat4_apply(view->inv_view_proj, {nx, ny, 0.5f, 1.0f});
        const vec3 p{a[0] / a[3], a[1] / a[3], a[2] / a[3]}, q{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
        const vec3 at = p + (q - p) * (p.z / (p.z - q.z));
        // u = x + 0.5: inside each half, clear of the seam and of the wrap the repeating sampler blends, on
        // both levels.
        const float x = std::abs(at.x);
        if (!(x > 0.15f && x < 0.35f && at.y > 0.05f && at.y < 1.95f)) continue;
        const std::size_t half = at.x < 0.0f ? 0 : 1;
        const std::array<float, 4> base = ov_render::testing::figure_base_colour(c.texels[half], kMaterial,
                                                                                 {255, 255, 255, 255});
        const vec3 albedo{base[0] * tint[0], base[1] * tint[1], base[2] * tint[2]};
        const vec3 want =
            twin::world_air(*view, twin::shade_solid(*view, {}, albedo, {0, 0, 1}, at, 1.0f, 1.0f, 1.0f), at);
        const auto& got = texels[py * kPictureSide + px];
        const std::array<float, 3> want_k{want.x, want.y, want.z};
        for (std::size_t k = 0; k < 3; ++k) {
          worst = std::max(worst, std::abs(got[k] - want_k[k]) / std::max(want_k[k], 0.005f));
          mean[half][k] += got[k];
        }
        seen[half] += 1;
      }
    }
    EXPECT_GT(seen[0], 300u);
    EXPECT_GT(seen[1], 300u);
    EXPECT_LT(worst, c.within);
    if (c.format != ov_gpu::TextureFormat::Undefined) {
      // The left half red over blue, the right blue over red.
      EXPECT_GT(mean[0][0], 2.0 * mean[0][2]);
      EXPECT_GT(mean[1][2], 2.0 * mean[1][0]);
    }
  }
  // Uploaded again without its picture, a textured sheet lets its texture go and draws white.
  upload_sheet(r->figures, r->device, r->queue, 20, model, {}, FigureMaterialParams{});
  EXPECT_FALSE(r->figures.models.at(20).sheet.valid());
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::figures
