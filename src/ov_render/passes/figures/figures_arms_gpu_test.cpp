#include "ov_render/passes/figures/figures.hpp"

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
#include <vector>

namespace ov_render::figures::arms_test {
namespace {

constexpr std::uint32_t kSide = 128;
constexpr std::uint32_t kField = 10;
constexpr std::uint32_t kCharges = 11;
constexpr std::uint32_t kCoat = 12;
constexpr std::uint32_t kNoCell = 40;  // the grid's middle quad has no cell
constexpr Columns kAtOrigin{Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0, 0, 0, 1}};
// A camera looking down −z whose clip space is the plane's own x and y: the squares fill the picture, pixel
// (i, j) seeing the point ((i + 0.5) / 64 − 1, 1 − (j + 0.5) / 64, 0), where the field coordinates are
// ((i + 0.5) / 128, (j + 0.5) / 128).
constexpr std::array<float, 16> kFlat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0.5f, 1};

FigureMaterialParams with_set(bool field, std::uint32_t part) {
  FigureMaterialParams params;
  (field ? params.field : params.charge)[part >> 5] |= 1u << (part & 31u);
  return params;
}

// The coat of arms and the animal coat drawn by the figure pipelines on lavapipe over squares that fill the
// picture: the field's divisions against hand counts and the twin, the charge's cells against the twin's
// coverage, the coat's colour against the twin lit by the prelude's twin. One renderer for the suite.
class FigureArmsPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    r = ov_render::testing::offscreen_renderer(kSide, kSide).release();
    renderer_figures(*r);
    upload_sheet(r->figures, r->device, r->queue, kField, ov_render::testing::arms_field_model(), {},
                 with_set(true, 1));
    upload_sheet(r->figures, r->device, r->queue, kCharges, ov_render::testing::charge_grid_model(kNoCell), {},
                 with_set(false, 2));
    upload_sheet(r->figures, r->device, r->queue, kCoat, ov_render::testing::coat_square_model(), {}, {});
    charges = new SheetMesh(build_sheet_mesh(ov_render::testing::charge_grid_model(kNoCell)));
    coat = new SheetMesh(build_sheet_mesh(ov_render::testing::coat_square_model()));
    FrameInput in = shots::light_input(kSide, kSide, shots::Look::Anchor);
    in.camera.eye = {0.0f, 0.0f, 3.0f};
    in.camera.view_proj = kFlat;
    in.light.sun_dir = {0.0f, 0.6f, 0.8f};
    view = new View(write_frame_views(*r, in, nullptr));
  }
  static void TearDownTestSuite() {
    delete r;
    delete charges;
    delete coat;
    delete view;
  }

  // One figure of `sheet` with `look`, drawn by the depth prepass and the colour pass over a scene cleared to −1.
  static std::vector<std::array<float, 4>> draw(std::uint32_t sheet, const FigureLook& look) {
    clear_figures(r->figures.frame);
    push_figure(r->figures.frame, sheet, 1, kAtOrigin, {}, &look, 1);
    PlanView plan;
    plan.view_proj = kFlat;
    plan.eye = {0.0f, 0.0f, 3.0f};
    return ov_render::testing::draw_figures(*r, plan, "arms pictures");
  }

  static inline Renderer* r = nullptr;
  static inline SheetMesh* charges = nullptr;
  static inline SheetMesh* coat = nullptr;
  static inline View* view = nullptr;
};

constexpr Rgb kRed{0.9f, 0.08f, 0.05f};
constexpr Rgb kBlue{0.05f, 0.08f, 0.9f};

FigureLook arms_look(std::uint32_t division, const std::array<std::uint32_t, 3>& cells) {
  FigureLook look;
  look.tints = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  look.arms = FigureArms{.field_a = kRed, .field_b = kBlue, .division = division, .charge = kRed, .cells = cells};
  return look;
}

// Every division takes the second tint (blue) where the twin's rule says, pixel for pixel; divisions 4, 6 and 7
// give the counts worked out by hand: 128 × 127 / 2 = 8,128 above the diagonal, 128² − 98² = 6,780 in the border
// of 15 columns and rows each side, 36 rows × 128 = 4,608 in the band.
TEST_F(FigureArmsPictures, FieldDivisionsTakeTheSecondTintWhereTheRuleSays) {
  struct Case {
    std::uint32_t division;
    std::size_t by_hand;  // 0: no hand count
  };
  const std::vector<Case> cases = {{1, 8192}, {2, 8192}, {3, 8192}, {4, 8128}, {5, 0}, {6, 6780}, {7, 4608}, {8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.division);
    const std::vector<std::array<float, 4>> texels = draw(kField, arms_look(c.division, {}));
    std::size_t covered = 0, second = 0, differ = 0, twin_second = 0;
    for (std::uint32_t j = 0; j < kSide; ++j) {
      for (std::uint32_t i = 0; i < kSide; ++i) {
        const auto& t = texels[j * kSide + i];
        if (t[0] < 0.0f) continue;
        covered += 1;
        const bool blue = t[2] > t[0];
        const bool want = ov_render::testing::field_side(c.division, (static_cast<float>(i) + 0.5f) / kSide,
                                                         (static_cast<float>(j) + 0.5f) / kSide) > 0.5f;
        second += blue ? 1 : 0;
        twin_second += want ? 1 : 0;
        differ += blue != want ? 1 : 0;
      }
    }
    EXPECT_EQ(covered, kSide * kSide);
    EXPECT_EQ(differ, 0u) << second << " against the twin's " << twin_second;
    if (c.by_hand != 0) {
      EXPECT_EQ(second, c.by_hand);
    }
    if (c.division == 8) {
      EXPECT_EQ(second, 0u);  // an unknown division keeps the first tint
    }
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The charge shows the cells its mask sets and no other: a chequer of cells, all 81 bits, and a look without
// arms (every charge part cut); the middle quad, which has no cell, never shows. Shown cells take the charge's
// colour.
TEST_F(FigureArmsPictures, ChargeCellsShowWhereTheMaskSetsThemAndNowhereElse) {
  std::array<std::uint32_t, 3> chequer{};
  for (std::uint32_t cell = 0; cell < 81; ++cell) {
    if ((cell / 9 + cell % 9) % 2 == 0) chequer[cell >> 5] |= 1u << (cell & 31u);
  }
  FigureLook no_arms = arms_look(0, {});
  no_arms.arms.reset();
  struct Case {
    const char* name;
    FigureLook look;
    std::uint32_t cells;  // cells drawn
  };
  const std::vector<Case> cases = {{"chequer", arms_look(0, chequer), 40},
                                   {"all", arms_look(0, {kNone, kNone, 0x1FFFFu}), 80},
                                   {"no arms", no_arms, 0}};
  const FigureMaterialParams material = with_set(false, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::array<float, 4>> texels = draw(kCharges, c.look);
    const std::vector<std::uint8_t> want = ov_render::testing::figure_coverage(
        *charges, 0, r->figures.frame.gpu_now.at(0), r->figures.frame.palette, material, kFlat, kSide, kSide);
    std::size_t covered = 0, wanted = 0, differ = 0, red = 0;
    for (std::size_t i = 0; i < texels.size(); ++i) {
      const bool got = texels[i][0] >= 0.0f;
      covered += got ? 1 : 0;
      wanted += want[i];
      differ += got != (want[i] != 0) ? 1 : 0;
      red += got && texels[i][0] > 4.0f * texels[i][2] ? 1 : 0;
    }
    // A cell is 128 / 9 pixels on a side: 202 or so pixels a cell.
    EXPECT_NEAR(static_cast<double>(wanted), c.cells * 202.3, c.cells * 10.0);
    // Pixel centres on a cell's edge may fall either side.
    EXPECT_LE(differ, 2 * kSide) << covered << " against the twin's " << wanted;
    EXPECT_EQ(red, covered);
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A coat whose mark weight runs from 0 at the left to 1 at the right: plain, every pixel is the twin's coat
// colour lit by the prelude's twin; patched, the patch noise adds marks where the twin puts them.
TEST_F(FigureArmsPictures, TheCoatMixesItsMarksAsTheTwinDoes) {
  namespace twin = ov_render::testing::twin;
  struct Case {
    const char* name;
    FigureCoat coat;
    double worst_share;  // of pixels off the twin by more than 0.5 %
  };
  const std::vector<Case> cases = {
      {"plain", {.colour = {0.55f, 0.35f, 0.2f}, .zones = 1, .mark = {0.95f, 0.93f, 0.9f}, .mark_seed = 0.0f}, 0.0},
      // The noise's hash takes the fraction of products near 17⁴, where a GPU's rounding may differ.
      {"patched", {.colour = {0.55f, 0.35f, 0.2f}, .zones = 3, .mark = {0.1f, 0.08f, 0.07f}, .mark_seed = 0.37f}, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FigureLook look;
    look.tints = {{1, 1, 1}, {0.9f, 0.85f, 0.8f}};
    look.coat = c.coat;
    const std::vector<std::array<float, 4>> texels = draw(kCoat, look);
    const GpuFigure& g = r->figures.frame.gpu_now.at(0);
    const std::array<float, 3> tint =
        ov_render::testing::figure_vertex(coat->vertices[0], g, r->figures.frame.palette, {}).tint;
    std::size_t off = 0, dark = 0;
    for (std::uint32_t j = 0; j < kSide; ++j) {
      for (std::uint32_t i = 0; i < kSide; ++i) {
        const float u = (static_cast<float>(i) + 0.5f) / kSide;
        const std::array<float, 3> body{u * 2.0f - 1.0f, 1.0f - (static_cast<float>(j) + 0.5f) / 64.0f, 0.0f};
        const std::array<float, 3> f = ov_render::testing::coat_factor(c.coat, body, u);
        const twin::vec3 albedo{tint[0] * f[0], tint[1] * f[1], tint[2] * f[2]};
        const twin::vec3 at{body[0], body[1], body[2]};
        const twin::vec3 want =
            twin::world_air(*view, twin::shade_solid(*view, {}, albedo, {0, 0, 1}, at, 1, 1, 1), at);
        const auto& got = texels[j * kSide + i];
        const std::array<float, 3> want_k{want.x, want.y, want.z};
        bool far = false;
        for (std::size_t k = 0; k < 3; ++k)
          far = far || std::abs(got[k] - want_k[k]) > 0.005f * std::max(want_k[k], 0.01f);
        off += far ? 1 : 0;
        dark += got[0] < 0.5f * want_k[0] ? 1 : 0;
      }
    }
    EXPECT_LE(static_cast<double>(off), c.worst_share * kSide * kSide) << off << " pixels off";
    if (c.coat.zones == 1) {
      EXPECT_EQ(dark, 0u);
    }
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::figures::arms_test
