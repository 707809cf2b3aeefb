#include "ov_render/face/figures/figures_frame.hpp"

#include "ov_base/testing/counting_new.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/testing/figure_lists.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace ov_render::figures {
namespace {

using ov_render::testing::one_part_sheet;
using ov_render::testing::same_lists;

constexpr Columns kPlace{Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0, 0, -5, 1}};
constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

PlanView view_along_minus_z() {
  PlanView v;
  const ov_render::Mat4 m = shots::look_at_perspective({0, 0, 0}, {0, 0, -1}, 1.2f, 1.0f);
  std::copy(m.begin(), m.end(), v.view_proj.begin());
  return v;
}

TEST(FigureFrame, PushedRowsBonesLooksAndTheZeroFillOfMissingBones) {
  FigureFrame frame;
  frame.sheets[3] = one_part_sheet(4, {}, 1);
  Matrix bone = kIdentity;
  bone[12] = 7.0f;  // translation x
  const std::vector<Matrix> bones{bone, kIdentity};
  FigureLook look;
  look.tints = {{1, 0, 0}, {0, 1, 0}};
  look.coat = FigureCoat{{0.5f, 0.4f, 0.3f}, 0x1F, {0.1f, 0.1f, 0.1f}, 2.0f};
  look.arms = FigureArms{{1, 1, 0}, {0, 0, 1}, 4, {1, 1, 1}, {1, 2, 3}};
  Columns scaled = kPlace;
  scaled[1] = {0, std::nanf(""), 0, 0};
  scaled[2] = {0, 0, 2, 0};
  const std::uint32_t index = push_figure(frame, 3, 1, scaled, bones, &look, 9);
  EXPECT_EQ(index, 0u);
  const FigureInstance& f = frame.instances[0];
  EXPECT_EQ(f.bone_start, 2);
  EXPECT_EQ(f.scale, 2.0f);  // the not-a-number axis passed over
  EXPECT_EQ(frame.palette[2], (Row{1, 0, 0, 7}));
  // Four joints, two bones given: two zero bones follow.
  for (std::size_t r = 8; r < 14; ++r) EXPECT_EQ(frame.palette[r], Row{}) << r;
  EXPECT_EQ(f.look_start, 14u);
  EXPECT_EQ(f.look_word, 2u | kLookCoat | kLookArms);
  EXPECT_EQ(frame.palette.size(), 14u + 1 + 2 + 2 + 4);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(frame.palette[17][3]), 0x1Fu);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(frame.palette[19][0]), 4u);  // arms after the coat rows
  // An unknown sheet takes the bones as given; no look gives (none, 0).
  const std::uint32_t second = push_figure(frame, 8, 1, kPlace, bones, nullptr, 1);
  EXPECT_EQ(frame.instances[second].look_start, kNone);
  EXPECT_EQ(frame.palette.size(), 23u + 6);
  clear_figures(frame);
  EXPECT_TRUE(frame.instances.empty());
  EXPECT_EQ(frame.palette.size(), 2u);
  EXPECT_EQ(frame.palette[1], kHeldLightColour);
}

TEST(FigureFrame, LevelBandsAreHalfOpenAndTheLastFadesOut) {
  const std::vector<float> d{22.0f, 40.0f};
  struct Case {
    float distance;
    LevelChoice level;
  };
  const Case cases[] = {
      {10.0f, {0, 0, 1.0f}},
      {0.96f * 22.0f, {0, 1, 0.0f}},
      {22.0f, {0, 1, 0.5f}},
      {1.04f * 22.0f, {1, 1, 1.0f}},  // the upper end belongs to what follows
      {0.92f * 150.0f, {2, 3, 0.0f}},
      {144.0f, {2, 3, (144.0f - 138.0f) / 12.0f}},
      {150.0f, {3, 3, 1.0f}},
  };
  for (const Case& c : cases) {
    const LevelChoice got = choose_level(d, 150.0f, c.distance);
    EXPECT_EQ(got.a, c.level.a) << c.distance;
    EXPECT_EQ(got.b, c.level.b) << c.distance;
    EXPECT_NEAR(got.t, c.level.t, 1e-4f) << c.distance;
  }
  EXPECT_EQ(fade_bits(0.0f), 0u);
  EXPECT_EQ(fade_bits(0.5f), 32u << 24);
  EXPECT_EQ(fade_bits(-0.001f), (1u << 24) | (1u << 30));
  EXPECT_EQ(fade_bits(1.0f), 63u << 24);
}

TEST(FigureFrame, PlanningMatchesRanksAcrossFramesAndFadesTheFarBand) {
  FigureFrame frame;
  frame.sheets[1] = one_part_sheet(0, {22.0f}, 2);
  const PlanView view = view_along_minus_z();
  // Frame one: two equal figures, first seen: no motion.
  push_figure(frame, 1, 1, kPlace, {}, nullptr, 5);
  Columns moved = kPlace;
  moved[3] = {1, 0, -5, 1};
  push_figure(frame, 1, 1, moved, {}, nullptr, 5);
  EXPECT_EQ(plan_figures(frame, view), 2u);
  ASSERT_EQ(frame.draws.size(), 1u);
  EXPECT_EQ(frame.draws[0], (FigureDraw{1, 0, 0, 0, 2}));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(frame.gpu_before[i].bone_start, kPaletteSame);
    EXPECT_EQ(frame.gpu_before[i].rows, frame.gpu_now[i].rows);
  }
  // Frame two, the render origin moved 1 m along x: each matches its rank of the last frame.
  clear_figures(frame);
  push_figure(frame, 1, 1, kPlace, {}, nullptr, 5);
  push_figure(frame, 1, 1, moved, {}, nullptr, 5);
  PlanView shifted = view;
  shifted.origin = {1.0, 0.0, 0.0};
  plan_figures(frame, shifted);
  EXPECT_EQ(frame.gpu_before[0].rows[3], -1.0f);
  EXPECT_EQ(frame.gpu_before[1].rows[3], 0.0f);
  EXPECT_EQ(frame.gpu_before[0].bone_start, kNone);

  // Between 0.92 × 150 and 150 only the coarsest level shows, fading out; at 150 nothing draws.
  for (const float z : {-144.0f, -150.0f, -151.0f}) {
    clear_figures(frame);
    Columns far = kPlace;
    far[3] = {0, 0, z, 1};
    push_figure(frame, 1, 1, far, {}, nullptr, 5);
    const std::uint64_t visible = plan_figures(frame, view);
    EXPECT_EQ(visible, z >= -150.0f ? 1u : 0u) << z;
    if (z == -144.0f) {
      ASSERT_EQ(frame.draws.size(), 1u);
      EXPECT_EQ(frame.draws[0].primitive, 1u);
      EXPECT_EQ(frame.gpu_now[0].flags & (1u << 30), 1u << 30);
    } else {
      EXPECT_TRUE(frame.draws.empty()) << z;
    }
  }
  // Behind the eye, or with no sheets at all: nothing.
  clear_figures(frame);
  push_figure(frame, 1, 1, {Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0, 0, 5, 1}}, {}, nullptr, 2);
  EXPECT_EQ(plan_figures(frame, view), 0u);
  frame.sheets.clear();
  push_figure(frame, 1, 1, kPlace, {}, nullptr, 2);
  EXPECT_EQ(plan_figures(frame, view), 0u);
  EXPECT_TRUE(frame.draws.empty());
  EXPECT_EQ(frame.stats.palette_bytes, 32u);
}

// The near sun-shadow cascade as an axis-aligned box: |x| ≤ 20, |y| ≤ 20, −60 ≤ z ≤ 10, `unit` metres a texel.
PlanView with_shadow_box(PlanView v, float unit) {
  v.shadow_planes = {Row{1, 0, 0, 20}, Row{-1, 0, 0, 20}, Row{0, 1, 0, 20},
                     Row{0, -1, 0, 20}, Row{0, 0, 1, 60},  Row{0, 0, -1, 10}};
  v.shadow_unit = unit;
  v.shadow_views = 3;
  v.shadow_mask = 1;
  return v;
}

// Casters: a figure in the near cascade casts one level coarser than the level that dominates its
// cross-fade, whole and without motion, whether the main view sees it or not; too small a figure, one past
// the cascade, a frame without shadow views or without the near cascade drawn, or one at the draw distance
// casts nothing.
TEST(FigureFrame, FiguresInTheNearCascadeCastOneLevelCoarserThanTheyAreSeen) {
  struct Case {
    const char* name;
    Row at;             // translation
    float unit = 0.03f;  // metres a shadow texel
    std::uint64_t views = 3;
    std::uint8_t mask = 1;
    std::uint8_t shadow_only = 0;
    std::uint64_t visible;
    std::vector<std::uint32_t> main;  // primitives drawn in the main view
    std::vector<std::uint32_t> cast;  // primitives cast
  };
  // Levels at 22 m: the cross-fade band is [21.12, 22.88); a quarter into it level 0 dominates, past its
  // middle level 1 does.
  const float quarter = 0.96f * 22.0f + 0.25f * 0.08f * 22.0f;
  const std::vector<Case> cases{
      {"near, settled at level 0", {0, 0, -5, 1}, 0.03f, 3, 1, 0, 1, {0}, {1}},
      {"a quarter into the fade", {0, 0, -quarter, 1}, 0.03f, 3, 1, 0, 1, {1, 0}, {1}},
      {"past the middle of the fade", {0, 0, -22.2f, 1}, 0.03f, 3, 1, 0, 1, {1, 0}, {2}},
      {"behind the eye, in the cascade", {0, 0, 5, 1}, 0.03f, 3, 1, 0, 0, {}, {1}},
      {"seen, past the cascade's side", {25, 0, -40, 1}, 0.03f, 3, 1, 0, 1, {1}, {}},
      {"two texels exactly", {0, 0, -5, 1}, 0.5f, 3, 1, 0, 1, {0}, {1}},
      {"under two texels", {0, 0, -5, 1}, 0.6f, 3, 1, 0, 1, {0}, {}},
      {"no shadow views", {0, 0, -5, 1}, 0.03f, 0, 1, 0, 1, {0}, {}},
      {"the near cascade not drawn", {0, 0, -5, 1}, 0.03f, 3, 6, 0, 1, {0}, {}},
      {"shadow only", {0, 0, -5, 1}, 0.03f, 3, 1, 1, 0, {}, {1}},
  };
  for (const Case& c : cases) {
    FigureFrame frame;
    frame.sheets[1] = one_part_sheet(0, {22.0f}, 3);
    PlanView view = with_shadow_box(view_along_minus_z(), c.unit);
    view.shadow_views = c.views;
    view.shadow_mask = c.mask;
    Columns place = kPlace;
    place[3] = c.at;
    push_figure(frame, 1, 1, place, {}, nullptr, 0x1234567);
    frame.instances.back().shadow_only = c.shadow_only;
    EXPECT_EQ(plan_figures(frame, view), c.visible) << c.name;
    std::vector<std::uint32_t> main, cast;
    for (const FigureDraw& d : frame.draws) {
      ASSERT_TRUE(d.kind == 0 || d.kind == 1) << c.name;
      ASSERT_EQ(d.end - d.first, 1u) << c.name;
      (d.kind == 0 ? main : cast).push_back(d.primitive);
      if (d.kind != 1) continue;
      const GpuFigure& g = frame.gpu_now[d.first];
      EXPECT_EQ(g.flags, 0x234567u) << c.name << ": whole, the motion key's low 24 bits";
      EXPECT_EQ(g.bone_start, kNone) << c.name;
      EXPECT_EQ(frame.gpu_before[d.first].rows, g.rows) << c.name;
      EXPECT_EQ(frame.gpu_before[d.first].bone_start, kPaletteSame) << c.name;
    }
    std::sort(main.begin(), main.end(), std::greater<>());
    EXPECT_EQ(main, c.main) << c.name;
    EXPECT_EQ(cast, c.cast) << c.name;
    EXPECT_EQ(frame.stats.shadow_batches, c.cast.size()) << c.name;
    EXPECT_EQ(frame.stats.shadow_instances, c.cast.size()) << c.name;
    EXPECT_EQ(frame.stats.main_instances, c.main.size()) << c.name;
  }
  // At the draw distance a figure counts as visible but neither draws nor casts; a sheet of one level casts
  // that level.
  FigureFrame frame;
  frame.sheets[1] = one_part_sheet(0, {22.0f}, 3);
  frame.sheets[2] = one_part_sheet(0, {}, 1);
  PlanView deep = with_shadow_box(view_along_minus_z(), 0.03f);
  deep.shadow_planes[4] = Row{0, 0, 1, 200};
  Columns far = kPlace;
  far[3] = {0, 0, -150, 1};
  push_figure(frame, 1, 1, far, {}, nullptr, 3);
  EXPECT_EQ(plan_figures(frame, deep), 1u);
  EXPECT_TRUE(frame.draws.empty());
  clear_figures(frame);
  push_figure(frame, 2, 1, kPlace, {}, nullptr, 3);
  plan_figures(frame, deep);
  ASSERT_EQ(frame.draws.size(), 2u);
  EXPECT_EQ(frame.draws[1], (FigureDraw{2, 0, 1, 1, 2}));
}

// The view model's pieces: carried into render space by the view-model frame, never culled, always at the
// finest level, held (bone start none, flags bit 31), a mirrored piece under kind 3; the held light in row 0
// follows the frame; a piece's motion is matched by its rank, the origin shift taken off.
TEST(FigureFrame, ViewModelPiecesAreHeldUnculledAtTheFinestLevelAndMirroredOnesWindTheOtherWay) {
  FigureFrame frame;
  frame.sheets[4] = one_part_sheet(0, {22.0f}, 2);
  frame.sheets[4].parts.push_back({1});  // a second part, its only level primitive 1
  const PlanView view = view_along_minus_z();
  // The camera 2 m up at x 3, turned a quarter about y (its −z looking along −x).
  Columns camera{Row{0, 0, -1, 0}, Row{0, 1, 0, 0}, Row{1, 0, 0, 0}, Row{3, 2, 0, 1}};
  frame.view_model_frame = camera;
  // A piece 0.4 m ahead of the camera lands at (2.6, 1.8, −0.1), outside the planning view's frustum: it is
  // drawn all the same, at its sheet's finest level.
  const Columns ahead{Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0.1f, -0.2f, -0.4f, 1}};
  Columns mirrored = ahead;
  mirrored[0] = {-1, 0, 0, 0};
  FigureLook look;
  look.tints = {{0.5f, 0.5f, 0.5f}};
  push_view_model_item(frame, 4, 0b11, ahead, &look);
  push_view_model_item(frame, 4, 0b01, mirrored, nullptr);
  push_view_model_item(frame, 9, 0b01, ahead, nullptr);  // no such sheet: planned, not drawn
  EXPECT_EQ(plan_figures(frame, view), 0u) << "pieces do not count as visible figures";
  const std::vector<FigureDraw> expected{{4, 0, 2, 0, 1}, {4, 1, 2, 1, 2}, {4, 0, 3, 2, 3}};
  EXPECT_EQ(frame.draws, expected);
  ASSERT_EQ(frame.gpu_now.size(), 3u);
  // World rows: the camera's turn times the piece, x row (0, 0, 1 | 3 − 0.4), y row (0, 1, 0 | 1.8), z row
  // (−1, 0, 0 | −0.1).
  const std::array<float, 12> rows{0, 0, 1, 2.6f, 0, 1, 0, 1.8f, -1, 0, 0, -0.1f};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(frame.gpu_now[0].rows[i], rows[i], 1e-6f) << i;
  EXPECT_EQ(frame.gpu_now[0].bone_start, kNone);
  EXPECT_EQ(frame.gpu_now[0].look_start, 2u);
  EXPECT_EQ(frame.gpu_now[0].look_word, 1u);
  EXPECT_EQ(frame.gpu_now[0].flags, kHeldFlags);
  EXPECT_EQ(frame.gpu_now[2].look_start, kNone);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(frame.gpu_before[i].bone_start, kPaletteSame) << "first seen: no motion";
    EXPECT_EQ(frame.gpu_before[i].rows, frame.gpu_now[i].rows);
  }
  // The held light: the frame's position plus 0.1 x + 0.25 y + 0.2 z, range 2; the colour row after it.
  EXPECT_NEAR(frame.palette[0][0], 3.0f + 0.2f, 1e-6f);
  EXPECT_NEAR(frame.palette[0][1], 2.0f + 0.25f, 1e-6f);
  EXPECT_NEAR(frame.palette[0][2], -0.1f, 1e-6f);
  EXPECT_EQ(frame.palette[0][3], 2.0f);
  EXPECT_EQ(frame.palette[1], kHeldLightColour);
  // Next frame, the render origin 1 m along x and the camera with it: last frame's place less the shift.
  clear_figures(frame);
  EXPECT_TRUE(frame.view_model_items.empty());
  camera[3] = {2, 2, 0, 1};
  frame.view_model_frame = camera;
  push_view_model_item(frame, 4, 0b01, ahead, nullptr);
  PlanView shifted = view;
  shifted.origin = {1.0, 0.0, 0.0};
  plan_figures(frame, shifted);
  ASSERT_EQ(frame.gpu_before.size(), 1u);
  EXPECT_EQ(frame.gpu_before[0].bone_start, kNone);
  EXPECT_NEAR(frame.gpu_before[0].rows[3], 1.6f, 1e-6f);
  EXPECT_NEAR(frame.gpu_now[0].rows[3], 1.6f, 1e-6f) << "the piece stood still in the world";
}

// A portrait's figures go into the frame's lists with the world's: their rows after the world's in the one
// palette, their instance records in the one buffer under kind 4 + their view, every shown part at the finest
// level whether the main view sees them or not, standing still; a sheet not loaded draws nothing, and the cut
// empties them.
TEST(FigureFrame, StudioFiguresShareTheFramesListsUnderTheirViewsKind) {
  FigureFrame frame;
  frame.sheets[4] = one_part_sheet(2, {22.0f}, 2);
  frame.sheets[4].parts.push_back({5});  // a second part, its only level primitive 5
  const std::array<Matrix, 2> bones{kIdentity, kIdentity};
  push_figure(frame, 4, 0b01, kPlace, bones, nullptr, 7);
  FigureLook look;
  look.tints = {{0.5f, 0.5f, 0.5f}};
  // Behind the planning view's eye, where no world figure would be seen.
  const Columns behind{Row{1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0, 0, 40, 1}};
  EXPECT_EQ(push_studio_figure(frame, 1, 4, 0b11, behind, bones, &look, 0x8000), 0u);
  EXPECT_EQ(push_studio_figure(frame, 0, 4, 0b01, kPlace, {}, nullptr, 0x8000), 1u);
  EXPECT_EQ(push_studio_figure(frame, 3, 9, 0b01, kPlace, {}, nullptr, 0x8000), 2u);  // no such sheet
  ASSERT_EQ(frame.studio_figures.size(), 3u);
  EXPECT_EQ(frame.studio_figures[0].bone_start, 8u) << "after the world figure's six rows";
  EXPECT_EQ(frame.studio_figures[0].look_start, 14u);
  EXPECT_EQ(frame.studio_figures[0].look_word, 1u);
  EXPECT_EQ(frame.palette.size(), 16u);
  EXPECT_EQ(plan_figures(frame, view_along_minus_z()), 1u) << "portraits do not count as visible figures";
  const std::vector<FigureDraw> expected{{4, 0, 0, 0, 1}, {4, 0, 4, 1, 2}, {4, 0, 5, 2, 3}, {4, 5, 5, 3, 4}};
  EXPECT_EQ(frame.draws, expected);
  ASSERT_EQ(frame.gpu_now.size(), 4u);
  EXPECT_EQ(frame.gpu_now[1].bone_start, kNone);
  EXPECT_EQ(frame.gpu_now[2].bone_start, 8u);
  EXPECT_EQ(frame.gpu_now[2].look_start, 14u);
  EXPECT_EQ(frame.gpu_now[2].rows[11], 40.0f);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(frame.gpu_now[i].flags, 0x8000u) << i;
    EXPECT_EQ(frame.gpu_before[i].bone_start, kPaletteSame) << i;
    EXPECT_EQ(frame.gpu_before[i].rows, frame.gpu_now[i].rows) << i;
  }
  EXPECT_EQ(frame.stats.pushed, 1u);
  clear_figures(frame);
  EXPECT_TRUE(frame.studio_figures.empty());
  plan_figures(frame, view_along_minus_z());
  EXPECT_TRUE(frame.draws.empty());
}

// A joint's world frame: the figure's bone rows carry its rest position into the pose, the figure's transform
// (turned a quarter about y and scaled by 2 here) carries that into the world; a rigid figure, or a joint past
// the sheet's bones, stays at rest; an unknown figure, sheet or joint gives nothing.
TEST(FigureFrame, ABoneMatrixIsTheJointsRestCarriedByItsRowsAndTheFiguresTransform) {
  FigureFrame frame;
  frame.sheets[3] = one_part_sheet(2, {}, 1);
  frame.sheets[3].joints = {{0.0f, 1.0f, 0.0f}, {0.5f, 1.5f, 0.0f}, {0.0f, 0.0f, 2.0f}};  // the third no bone
  const Columns place{Row{0, 0, -2, 0}, Row{0, 2, 0, 0}, Row{2, 0, 0, 0}, Row{10, 0, -5, 1}};
  Matrix bent = kIdentity;  // bone 1 a quarter turn about z, then lifted by 0.25
  bent[0] = 0.0f, bent[1] = 1.0f, bent[4] = -1.0f, bent[5] = 0.0f, bent[13] = 0.25f;
  const std::vector<Matrix> bones{kIdentity, bent};
  push_figure(frame, 3, 1, place, bones, nullptr, 1);  // 0: skinned
  push_figure(frame, 3, 1, place, {}, nullptr, 2);     // 1: rigid
  push_figure(frame, 9, 1, place, bones, nullptr, 3);  // 2: its sheet unknown
  // Figure 0, joint 1: B (0.5, 1.5, 0) = (−1.5, 0.75, 0); M of that = (0, 1.5, 3), plus t.
  const std::optional<Columns> turned = bone_matrix(frame, 0, 1);
  ASSERT_TRUE(turned.has_value());
  EXPECT_EQ((*turned)[0], (Row{0, 2, 0, 0})) << "B's x axis is +y, which M doubles";
  EXPECT_EQ((*turned)[1], (Row{0, 0, 2, 0})) << "B's y axis is −x, which M turns to +z";
  EXPECT_EQ((*turned)[2], (Row{2, 0, 0, 0}));
  EXPECT_EQ((*turned)[3], (Row{10, 1.5f, -2, 1}));

  struct Case {
    const char* name;
    std::uint32_t figure, bone;
    std::optional<Row> origin;
  };
  const Case cases[] = {
      {"a skinned figure's unbent joint", 0, 0, Row{10, 2, -5, 1}},
      {"a rigid figure's joint stays at rest", 1, 1, Row{10, 3, -6, 1}},
      {"a joint past the sheet's bones stays at rest", 0, 2, Row{14, 0, -5, 1}},
      {"a joint past the sheet's joints", 0, 3, std::nullopt},
      {"a figure not pushed", 3, 0, std::nullopt},
      {"a figure whose sheet is unknown", 2, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Columns> got = bone_matrix(frame, c.figure, c.bone);
    ASSERT_EQ(got.has_value(), c.origin.has_value()) << c.name;
    if (c.origin) {
      EXPECT_EQ((*got)[3], *c.origin) << c.name;
    }
  }
  FigureFrame none;
  none.instances = frame.instances;
  EXPECT_FALSE(bone_matrix(none, 0, 0).has_value()) << "no sheet known";

  frame.palette.resize(static_cast<std::size_t>(frame.instances[0].bone_start) + 3);  // bone 1's rows cut off
  EXPECT_DEATH(bone_matrix(frame, 0, 1), "beyond the palette");
}

TEST(FigureSheet, WeightsPartWordsNormalsAndDistances) {
  EXPECT_EQ(quantise_weights({0.5f, 0.25f, 0.25f, 0.0f}), (std::array<std::uint16_t, 4>{32767, 16384, 16384, 0}));
  EXPECT_EQ(quantise_weights({0.0f, 0.0f, 0.0f, 0.0f}), (std::array<std::uint16_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(quantise_weights({0.5f, 0.5f, 0.0f, 0.0f}), (std::array<std::uint16_t, 4>{32768, 32767, 0, 0}));

  // Two triangles meeting at a fold; the four corner pairs coincide. Look parts 4 and 5 keep their own normals.
  ov_assets::model::ModelMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  mesh.normals.assign(6, {0, 1, 0});
  mesh.uvs.assign(6, {0, 0});
  mesh.indices = {0, 1, 2, 3, 4, 5};
  mesh.attributes.push_back({"_CELL", {80, 80, 80, 0, 0, 0}, 1});
  mesh.attributes.push_back({"_PART", {4, 4, 4, 5, 5, 5}, 1});
  mesh.bounds_max = {1, 1, 1};
  ov_assets::model::Model model;
  model.meshes.push_back(mesh);
  mesh.attributes[1].values.assign(6, 4.0f);  // one part: the shared corners weld
  model.meshes.push_back(mesh);
  model.meshes.push_back(mesh);
  model.parts = {{0, 1, 2}, {1}};
  SheetMesh sheet = build_sheet_mesh(model);
  EXPECT_EQ(sheet.vertices[0].part, 4u | (81u << 16));
  EXPECT_EQ(sheet.vertices[3].part, 5u | (1u << 16));
  EXPECT_NE(sheet.vertices[0].normal, sheet.vertices[3].normal);
  EXPECT_EQ(sheet.vertices[6].normal, sheet.vertices[9].normal);
  EXPECT_EQ(sheet.primitives[1].base_vertex, 6u);
  EXPECT_EQ(sheet.primitives[2].first_index, 12u);
  EXPECT_EQ(sheet.shape.distances, (std::vector<float>{22.0f, 40.0f}));
  model.parts = {{0, 1}};
  EXPECT_EQ(build_sheet_mesh(model).shape.distances, (std::vector<float>{22.0f}));
  model.parts = {{0}, {1}};
  EXPECT_TRUE(build_sheet_mesh(model).shape.distances.empty());

  // Coat mode: "_SHOW" 0 gives look part 0, 12 gives 3; "_TONE" below 0.5 sets the coat flag.
  ov_assets::model::ModelMesh coat = mesh;
  coat.attributes = {{"_SHOW", {0, 12, 12, 0, 0, 0}, 1}, {"_TONE", {0, 1, 1, 1, 1, 1}, 1},
                     {"_ZONE", {1, 0, 0, 0, 0, 0}, 1}};
  ov_assets::model::Model animal;
  animal.meshes.push_back(coat);
  animal.parts = {{0}};
  const SheetMesh a = build_sheet_mesh(animal);
  EXPECT_EQ(a.vertices[0].part, 0x10000u);
  EXPECT_EQ(a.vertices[1].part, 3u);
  EXPECT_EQ(a.vertices[0].marks[0], 0xFFu);

  // The strip: skinned, its radius grown, two joints at rest.
  const SheetMesh strip = build_sheet_mesh(ov_render::testing::strip_model());
  EXPECT_EQ(strip.shape.bone_count, 2u);
  EXPECT_EQ(strip.shape.joints[1], (std::array<float, 3>{0, 1, 0}));
  EXPECT_NEAR(strip.shape.radius, 0.5f * std::sqrt(5.0f) * 1.25f + 0.5f, 1e-5f);
  EXPECT_EQ(strip.vertices[4 * 1 + 3].weights, (std::array<std::uint16_t, 4>{32768, 32767, 0, 0}));
}

// The cell code is the cell rounded plus one, kept within 0..65535: a value below the grid is no cell rather
// than cell 0, and one past 16 bits keeps the top code rather than wrapping to no cell.
TEST(FigureSheet, ACellOffTheGridKeepsToTheCellCodesRange) {
  ov_assets::model::ModelMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.normals.assign(3, {0, 0, 1});
  mesh.uvs.assign(3, {0, 0});
  mesh.indices = {0, 1, 2};
  mesh.attributes.push_back({"_CELL", {-3.0f, -0.4f, 5e9f}, 1});
  mesh.bounds_max = {1, 1, 1};
  ov_assets::model::Model model;
  model.meshes.push_back(mesh);
  model.parts = {{0}};
  const SheetMesh sheet = build_sheet_mesh(model);
  struct Case {
    const char* name;
    std::size_t vertex;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"a cell below the grid", 0, 0},
      {"minus four tenths rounds to cell 0", 1, 1},
      {"a cell past 16 bits", 2, 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(sheet.vertices[c.vertex].part >> 16, c.code) << c.name;
}

// Vertex colours ride beside the 64-byte vertices, one unorm8 RGBA a vertex, clamped to [0, 1]; a primitive
// without them gets white, so its material's colour shows as before.
TEST(FigureSheet, VertexColoursAreKeptPerVertexAndWhiteWithoutThem) {
  ov_assets::model::ModelMesh coloured;
  coloured.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  coloured.normals.assign(4, {0, 0, 1});
  coloured.uvs.assign(4, {0, 0});
  coloured.indices = {0, 1, 2, 2, 1, 3};
  coloured.colours = std::vector<ov_assets::model::Vec4>{
      {0.45f, 0.3f, 0.18f, 1.0f}, {1.5f, 0.5f, -1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.25f}, {0.002f, 0.998f, 0.5f, 0.0f}};
  ov_assets::model::ModelMesh plain = coloured;
  plain.colours.reset();
  ov_assets::model::Model model;
  model.meshes = {coloured, plain};
  model.parts = {{0}, {1}};
  const SheetMesh sheet = build_sheet_mesh(model);
  ASSERT_EQ(sheet.colours.size(), sheet.vertices.size());
  const std::vector<SheetColour> want = {{115, 77, 46, 255}, {255, 128, 0, 255}, {0, 0, 255, 64}, {1, 254, 128, 0},
                                         {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                                         {255, 255, 255, 255}};
  EXPECT_EQ(sheet.colours, want);
  // The vertices themselves are what they were without colours.
  const SheetMesh bare = build_sheet_mesh([&] {
    ov_assets::model::Model m = model;
    m.meshes[0].colours.reset();
    return m;
  }());
  ASSERT_EQ(bare.vertices.size(), sheet.vertices.size());
  for (std::size_t i = 0; i < sheet.vertices.size(); ++i) {
    EXPECT_EQ(std::memcmp(&bare.vertices[i], &sheet.vertices[i], sizeof(SheetVertex)), 0) << i;
  }
}

// Planning writes each record where it reaches it and gathers a batch's records only where they are not
// together in key order already: however six figures of two sheets are pushed, each sheet's records are one draw
// in push order, sheet 1 first.
TEST(FigureFrame, EachBatchIsOneDrawInPushOrderHoweverItsFiguresArePushed) {
  struct Case {
    const char* name;
    std::array<std::uint32_t, 6> sheets;  // of figures 0..5 in push order
  };
  const Case cases[] = {
      {"sheet 1, then sheet 2: in key order", {1, 1, 1, 2, 2, 2}},
      {"sheet 2, then sheet 1", {2, 2, 2, 1, 1, 1}},
      {"interleaved", {2, 1, 2, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    FigureFrame frame;
    frame.sheets[1] = one_part_sheet(0, {}, 1);
    frame.sheets[2] = one_part_sheet(0, {}, 1);
    for (std::uint32_t i = 0; i < 6; ++i) {
      Columns place = kPlace;
      place[3][0] = 0.25f * static_cast<float>(i);
      push_figure(frame, c.sheets[i], 1, place, {}, nullptr, i);
    }
    plan_figures(frame, view_along_minus_z());
    const std::vector<FigureDraw> want{{1, 0, 0, 0, 3}, {2, 0, 0, 3, 6}};
    EXPECT_EQ(frame.draws, want) << c.name;
    ASSERT_EQ(frame.gpu_now.size(), 6u) << c.name;
    ASSERT_EQ(frame.gpu_before.size(), 6u) << c.name;
    std::vector<std::uint32_t> drawn;  // figures by motion key, in record order
    for (std::size_t r = 0; r < 6; ++r) {
      const std::uint32_t figure = frame.gpu_now[r].flags & 0xFFFFFFu;
      drawn.push_back(figure);
      EXPECT_EQ(frame.gpu_now[r].rows[3], 0.25f * static_cast<float>(figure)) << c.name << ", record " << r;
      EXPECT_EQ(frame.gpu_before[r].rows, frame.gpu_now[r].rows) << c.name << ", record " << r;
    }
    std::vector<std::uint32_t> want_order;
    for (const std::uint32_t sheet : {1u, 2u}) {
      for (std::uint32_t i = 0; i < 6; ++i) {
        if (c.sheets[i] == sheet) want_order.push_back(i);
      }
    }
    EXPECT_EQ(drawn, want_order) << c.name;
    EXPECT_EQ(frame.stats.main_batches, 2u) << c.name;
    EXPECT_EQ(frame.stats.main_instances, 6u) << c.name;
  }
}

namespace pinned {

// FNV-1a over bytes.
struct Digest {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  }
  template <class T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
};

std::uint64_t digest_of(const FigureFrame& frame) {
  Digest d;
  // The records have no padding (static_asserts beside them); the draws are written field by field.
  d.bytes(frame.gpu_now.data(), frame.gpu_now.size() * sizeof(GpuFigure));
  d.bytes(frame.gpu_before.data(), frame.gpu_before.size() * sizeof(GpuBefore));
  d.bytes(frame.palette.data(), frame.palette.size() * sizeof(Row));
  for (const FigureDraw& draw : frame.draws) {
    d.value(draw.sheet);
    d.value(draw.primitive);
    d.value(draw.kind);
    d.value(draw.first);
    d.value(draw.end);
  }
  const FigureStats& s = frame.stats;
  for (const std::uint64_t v : {s.pushed, s.visible, s.main_instances, s.main_batches, s.main_triangles,
                                s.shadow_batches, s.shadow_instances, s.palette_bytes}) {
    d.value(v);
  }
  return d.h;
}

}  // namespace pinned

// Three frames of a crowd over every band (near, cross-fading, far, fading out, past the draw distance, behind
// the eye), figures sharing keys, two sheets, bones and looks, view-model pieces and an origin shift: the bytes
// planning leaves for the upload are pinned, so that a faster planning keeps them.
TEST(FigureFrame, TheCrowdsBytesStayAsPlanned) {
  FigureFrame frame;
  frame.sheets[1] = one_part_sheet(4, {22.0f, 40.0f}, 3);
  frame.sheets[1].parts.push_back({1});
  frame.sheets[2] = one_part_sheet(0, {}, 1);
  PlanView view = view_along_minus_z();
  FigureLook look;
  look.tints = {{0.8f, 0.6f, 0.5f}, {0.3f, 0.3f, 0.6f}};
  const std::array<std::uint64_t, 3> want{0x3967539b378fb6d0ull, 0x8afde3a254dee2d9ull, 0xc858884c31d49204ull};
  for (std::size_t step = 0; step < 3; ++step) {
    clear_figures(frame);
    const float t = static_cast<float>(step);
    for (std::uint32_t i = 0; i < 400; ++i) {
      const float fi = static_cast<float>(i);
      Columns place = kPlace;
      place[3] = {std::fmod(fi * 1.37f, 20.0f) - 10.0f + 0.1f * t, 0.0f, 8.0f - fi * 0.42f + 0.05f * t, 1.0f};
      if (i % 7 == 0) place[0] = {0.5f, 0, 0, 0};
      std::array<Matrix, 3> bones{kIdentity, kIdentity, kIdentity};
      bones[1][12] = 0.01f * fi + t;
      const std::uint32_t sheet = i % 5 == 0 ? 2 : 1;
      push_figure(frame, sheet, i % 3 == 0 ? 3 : 1, place, sheet == 1 ? std::span<const Matrix>(bones) : std::span<const Matrix>{},
                  i % 2 == 0 ? &look : nullptr, i / 2);
    }
    push_view_model_item(frame, 1, 1, kPlace, &look);
    push_view_model_item(frame, 2, 1, {Row{-1, 0, 0, 0}, Row{0, 1, 0, 0}, Row{0, 0, 1, 0}, Row{0.1f * t, 0, -1, 1}}, nullptr);
    frame.view_model_frame[3] = {0.0f, 1.0f + 0.1f * t, 0.0f, 1.0f};
    view.origin = {0.5 * step, 0.0, -0.25 * step};
    plan_figures(frame, view);
    EXPECT_EQ(pinned::digest_of(frame), want[step]) << "frame " << step << std::hex << ": 0x" << pinned::digest_of(frame);
  }
}

// Frames of a crowd in the near cascade whose order changes: the same order twice, one figure gone from the
// middle and one come at the end, the order reversed, and that again; figures share keys, and a held piece has
// the key of one of them (motion key 0x80000000). Planning that follows last frame's order must match each
// figure with the same record as one that looks every figure up, and count the held piece after the figures.
TEST(FigureFrame, ACrowdThatChangesItsOrderKeepsItsBytes) {
  FigureFrame frame;
  frame.sheets[1] = one_part_sheet(2, {22.0f, 40.0f}, 3);
  frame.sheets[2] = one_part_sheet(0, {}, 1);
  PlanView view = with_shadow_box(view_along_minus_z(), 0.03f);
  FigureLook look;
  look.tints = {{0.8f, 0.6f, 0.5f}};
  const std::array<std::uint64_t, 5> want{0x8791942065416d52ull, 0x77c7b004d75d8062ull, 0x67b33230818cc290ull,
                                          0x1887e0f394e557efull, 0x527f9fa999073742ull};
  for (std::size_t step = 0; step < 5; ++step) {
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < 300; ++i) {
      if (step >= 2 && i == 120) continue;
      order.push_back(i);
    }
    if (step >= 2) order.push_back(300);
    if (step >= 3) std::reverse(order.begin(), order.end());
    clear_figures(frame);
    const float t = static_cast<float>(step);
    for (const std::uint32_t i : order) {
      const float fi = static_cast<float>(i);
      Columns place = kPlace;
      place[3] = {std::fmod(fi * 1.37f, 20.0f) - 10.0f + 0.1f * t, 0.0f, 4.0f - fi * 0.2f + 0.05f * t, 1.0f};
      std::array<Matrix, 2> bones{kIdentity, kIdentity};
      bones[1][12] = 0.01f * fi + t;
      const std::uint32_t sheet = i % 4 == 0 ? 2 : 1;
      const std::uint32_t key = i == 7 ? kHeldFlags : i / 3;
      push_figure(frame, sheet, 1, place, sheet == 1 ? std::span<const Matrix>(bones) : std::span<const Matrix>{},
                  i % 2 == 0 ? &look : nullptr, key);
    }
    push_view_model_item(frame, 2, 1, kPlace, &look);
    Columns held = kPlace;
    held[3] = {0.1f * t, 0.0f, -1.0f, 1.0f};
    push_view_model_item(frame, 1, 1, held, nullptr);
    view.origin = {0.25 * static_cast<double>(step), 0.0, 0.0};
    plan_figures(frame, view);
    EXPECT_GT(frame.stats.shadow_instances, 0u);
    EXPECT_EQ(pinned::digest_of(frame), want[step])
        << "frame " << step << std::hex << ": 0x" << pinned::digest_of(frame);
  }
}

// A crowd's first frame grows its lists geometrically; once they have grown, a frame of the same crowd pushes
// and plans without allocating.
// Figures are planned a few at a time: a figure's records must not depend on its neighbours or on where the
// crowd's count ends. Crowds of 1 to 19 rigid figures over every band and both sides of the draw distance,
// their sheets alternating with one not loaded and one of no scale among them, leave the same records (in any
// order) and visible count as their figures planned each alone.
TEST(FigureFrame, AFiguresRecordsDoNotDependOnItsNeighbours) {
  const auto sheets = [](FigureFrame& frame) {
    frame.sheets[1] = one_part_sheet(0, {22.0f, 40.0f}, 3);
    frame.sheets[2] = one_part_sheet(0, {}, 2);
  };
  const PlanView view = with_shadow_box(view_along_minus_z(), 0.03f);
  const auto place = [](std::uint32_t i) {
    Columns at = kPlace;
    const float fi = static_cast<float>(i);
    at[3] = {std::fmod(fi * 1.37f, 16.0f) - 8.0f, 0.0f, -2.0f - fi * 9.3f, 1.0f};
    if (i % 6 == 4) at[0] = {0.5f, 0, 0, 0};
    if (i == 11) at = {Row{}, Row{}, Row{}, at[3]};  // no scale: as far as a figure can be
    return at;
  };
  const auto sheet_of = [](std::uint32_t i) { return std::array<std::uint32_t, 3>{1, 9, 2}[i % 3]; };
  const auto bytes = [](const FigureFrame& frame) {
    std::vector<std::array<unsigned char, 128>> out;
    for (std::size_t k = 0; k < frame.gpu_now.size(); ++k) {
      std::array<unsigned char, 128> b;
      std::memcpy(b.data(), &frame.gpu_now[k], 64);
      std::memcpy(b.data() + 64, &frame.gpu_before[k], 64);
      out.push_back(b);
    }
    return out;
  };
  for (std::uint32_t count = 1; count <= 19; ++count) {
    std::vector<std::array<unsigned char, 128>> alone;
    std::uint64_t visible_alone = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      FigureFrame single;
      sheets(single);
      push_figure(single, sheet_of(i), 1, place(i), {}, nullptr, i);
      visible_alone += plan_figures(single, view);
      const auto records = bytes(single);
      alone.insert(alone.end(), records.begin(), records.end());
    }
    FigureFrame crowd;
    sheets(crowd);
    for (std::uint32_t i = 0; i < count; ++i) push_figure(crowd, sheet_of(i), 1, place(i), {}, nullptr, i);
    EXPECT_EQ(plan_figures(crowd, view), visible_alone) << count << " figures";
    std::vector<std::array<unsigned char, 128>> together = bytes(crowd);
    std::sort(alone.begin(), alone.end());
    std::sort(together.begin(), together.end());
    EXPECT_EQ(together, alone) << count << " figures";
  }
}

// A crowd whose palette outgrows the caches is pushed fetching ahead by where each figure took its bones last
// frame: whatever those addresses now hold (the same bones, bones freed and made anew, a crowd walked the other
// way or cut short), its rows and records are those of a frame that fetches nothing, and once its lists have
// grown a frame allocates nothing.
TEST(FigureFrame, ACrowdTooLargeForTheCachesFetchesAheadAndKeepsItsBytes) {
  constexpr std::uint32_t kCrowd = 4000;  // 24 bones and five look rows each: about 4.7 MiB of rows
  FigureLook look;
  look.tints = {{0.8f, 0.6f, 0.5f}, {0.5f, 0.2f, 0.1f}, {0.2f, 0.3f, 0.4f}, {0.1f, 0.1f, 0.1f}};
  std::vector<std::vector<Matrix>> poses(kCrowd, std::vector<Matrix>(24, kIdentity));
  const auto pose = [&](std::uint32_t frame_number) {
    for (std::uint32_t i = 0; i < kCrowd; ++i) {
      for (std::size_t b = 0; b < poses[i].size(); ++b) {
        poses[i][b][12] = 0.01f * static_cast<float>(b) + static_cast<float>(frame_number);
        poses[i][b][13] = 0.001f * static_cast<float>(i);
      }
    }
  };
  const auto push = [&](FigureFrame& frame, const std::vector<std::uint32_t>& order) {
    clear_figures(frame);
    for (const std::uint32_t i : order) {
      Columns place = kPlace;
      place[3] = {0.37f * static_cast<float>(i), 0.0f, -0.21f * static_cast<float>(i), 1.0f};
      // Every ninth figure is rigid and every fifth has no look, so that the rows a figure writes vary.
      const std::span<const Matrix> bones = i % 9 == 4 ? std::span<const Matrix>{} : std::span<const Matrix>(poses[i]);
      push_figure(frame, 7, 1, place, bones, i % 5 == 2 ? nullptr : &look, i);
    }
  };
  std::vector<std::uint32_t> forward(kCrowd);
  for (std::uint32_t i = 0; i < kCrowd; ++i) forward[i] = i;
  std::vector<std::uint32_t> backward(forward.rbegin(), forward.rend());
  const std::vector<std::uint32_t> few(forward.begin(), forward.begin() + 100);
  struct Step {
    std::vector<std::uint32_t> order;
    bool fetching = false;   // last frame's palette was large
    bool new_poses = false;  // the bones freed and made anew before the frame
  };
  const std::vector<Step> steps{{forward, false, false}, {forward, true, false}, {forward, true, true},
                                {backward, true, false}, {few, true, true},      {forward, false, false},
                                {forward, true, false}};
  FigureFrame frame;
  for (std::uint32_t n = 0; n < steps.size(); ++n) {
    if (steps[n].new_poses) {
      for (std::vector<Matrix>& p : poses) p = std::vector<Matrix>(p.size() + 1, kIdentity);
    }
    pose(n);
    push(frame, steps[n].order);
    EXPECT_EQ(frame.fetching, steps[n].fetching) << "frame " << n;
    FigureFrame fresh;
    push(fresh, steps[n].order);
    EXPECT_FALSE(fresh.fetching);
    EXPECT_TRUE(same_lists(frame, fresh)) << "frame " << n;
  }
  const std::size_t allocations = ov_base::testing::allocations();
  push(frame, forward);
  EXPECT_TRUE(frame.fetching);
  EXPECT_EQ(ov_base::testing::allocations() - allocations, 0u);
}

// A crowd whose poser marks its poses: over a scripted series of frames (the same poses, some posed anew, a
// new order, figures gone and come, a cut to a few and back, a frame pushed without generations, a palette
// that moves as it grows or in its owner's hands, a sheet given more joints, an instance appended by hand
// where a figure stood, bones moved to another list), every frame's palette and instances are those of a
// fresh frame that keeps nothing. Figures keep their bone rows exactly when their place, bones and
// generation are last frame's; a kept figure's bones are not read (bones changed under an unchanged
// generation, which a poser may not do, show the rows of the frame before), and once the lists have grown a
// frame allocates nothing.
TEST(FigureFrame, FiguresWhosePoseKeepsItsGenerationKeepTheirRowsAndTheFrameItsBytes) {
  constexpr std::uint32_t kCrowd = 60;
  FigureLook look;
  look.tints = {{0.8f, 0.6f, 0.5f}, {0.5f, 0.2f, 0.1f}};
  std::vector<std::vector<Matrix>> poses(kCrowd, std::vector<Matrix>(4, kIdentity));
  std::vector<std::uint64_t> generations(kCrowd);
  std::uint64_t next_generation = 0;
  const auto pose_anew = [&](std::uint32_t i, float t) {
    for (std::size_t b = 0; b < poses[i].size(); ++b) {
      poses[i][b][12] = 0.01f * static_cast<float>(b) + t;
      poses[i][b][13] = 0.001f * static_cast<float>(i);
    }
    generations[i] = ++next_generation;
  };
  for (std::uint32_t i = 0; i < kCrowd; ++i) pose_anew(i, 0.0f);
  // Every seventh figure is rigid, every fifth has no look, and the figure in the middle of the order is
  // appended by hand when `by_hand` says so (a rigid instance without `push_figure`).
  const auto push = [&](FigureFrame& frame, const std::vector<std::uint32_t>& order, bool marked, bool by_hand) {
    clear_figures(frame);
    for (const std::uint32_t i : order) {
      Columns place = kPlace;
      place[3] = {0.37f * static_cast<float>(i), 0.0f, -0.21f * static_cast<float>(i), 1.0f};
      if (by_hand && i == order[order.size() / 2]) {
        frame.instances.push_back({place, 1, 3, 1.0f, -1, kNone, 0, i, 0});
        continue;
      }
      const std::span<const Matrix> bones = i % 7 == 3 ? std::span<const Matrix>{} : std::span<const Matrix>(poses[i]);
      push_figure(frame, 3, 1, place, bones, i % 5 == 2 ? nullptr : &look, i, marked ? generations[i] : kPoseChanged);
    }
  };
  const auto kept = [](const FigureFrame& frame) {
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < std::min(frame.instances.size(), frame.sources.size()); ++k) {
      n += frame.sources[k].kept ? 1 : 0;
    }
    return n;
  };
  std::vector<std::uint32_t> all(kCrowd);
  for (std::uint32_t i = 0; i < kCrowd; ++i) all[i] = i;
  // The skinned figures among the first `n` of the crowd.
  const auto skinned_below = [](std::uint32_t n) {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < n; ++i) count += i % 7 == 3 ? 0 : 1;
    return count;
  };
  const std::uint32_t skinned = skinned_below(kCrowd);
  std::vector<std::uint32_t> some_gone;
  for (std::uint32_t i = 0; i < kCrowd; ++i) {
    if (i != 10 && i != 11) some_gone.push_back(i);
  }
  const std::vector<std::uint32_t> few(all.begin(), all.begin() + 8);
  std::vector<std::uint32_t> swapped = all;
  std::swap(swapped[20], swapped[21]);  // both skinned, four bones each: only the two change place
  struct Step {
    const char* what;
    std::vector<std::uint32_t> order;
    std::uint32_t kept;  // figures whose bone rows stay
    std::function<void()> before = [] {};
    bool by_hand = false;
    bool marked = true;  // pushed with the poses' generations
  };
  std::vector<Step> steps;
  steps.push_back({"the first frame", all, 0});
  steps.push_back({"the same poses", all, skinned});
  steps.push_back({"three posed anew", all, skinned - 3, [&] {
                     for (const std::uint32_t i : {0u, 18u, 58u}) pose_anew(i, 1.0f);
                   }});
  steps.push_back({"two trade places", swapped, skinned - 2});
  steps.push_back({"back again", all, skinned - 2});
  steps.push_back({"two gone from the middle", some_gone, skinned_below(10)});  // those before them stay
  steps.push_back({"they come back", all, skinned_below(10)});
  steps.push_back({"cut to a few", few, 7});
  steps.push_back({"and back", all, 7});
  steps.push_back({"all again", all, skinned});
  steps.push_back({"pushed once without generations", all, 0, [] {}, false, false});
  steps.push_back({"with them again", all, 0});
  steps.push_back({"and once more", all, skinned});
  steps.push_back({"the palette moves as it grows", all, 0});
  steps.push_back({"after the move", all, skinned});
  steps.push_back({"given more room by its owner between frames", all, 0});
  steps.push_back({"after the room", all, skinned});
  steps.push_back({"the sheet gains a joint", all, 0});
  // Figure 30 by hand: the figures after it move back, and its entry, of the frame before, is never kept.
  steps.push_back({"an instance by hand where a figure stood", all, skinned_below(30), [] {}, true});
  steps.push_back({"that figure back", all, skinned_below(30)});
  steps.push_back(
      {"one figure's bones in a new list", all, skinned - 1, [&] { poses[40] = std::vector<Matrix>(poses[40]); }});
  steps.push_back({"one figure given a bone more", all, skinned - 1, [&] {
                     poses[41].push_back(kIdentity);
                     generations[41] = ++next_generation;
                   }});
  FigureFrame frame;
  FigureFrame fresh;
  for (FigureFrame* f : {&frame, &fresh}) f->sheets[3] = one_part_sheet(4, {}, 1);
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const Step& step = steps[n];
    step.before();
    if (std::string_view(step.what) == "the palette moves as it grows") {
      // Cut short by hand and given back its memory: the frame's first figure moves it as it grows.
      frame.palette.resize(2);
      frame.palette.shrink_to_fit();
    }
    if (std::string_view(step.what) == "given more room by its owner between frames") {
      // Moved with no push growing it: the rows beyond the cut are not carried.
      frame.palette.reserve(2 * frame.palette.capacity());
    }
    if (std::string_view(step.what) == "the sheet gains a joint") {
      for (FigureFrame* f : {&frame, &fresh}) f->sheets[3] = one_part_sheet(5, {}, 1);
    }
    push(frame, step.order, step.marked, step.by_hand);
    push(fresh, step.order, false, step.by_hand);
    EXPECT_TRUE(same_lists(frame, fresh)) << step.what;
    EXPECT_EQ(kept(frame), step.kept) << step.what;
    EXPECT_EQ(kept(fresh), 0u) << step.what;
  }
  // Bones changed under their generation are not read: the frame shows the rows of the frame before.
  for (std::vector<Matrix>& p : poses) {
    for (Matrix& m : p) m[14] = 7.0f;
  }
  const std::size_t allocations = ov_base::testing::allocations();
  push(frame, all, true, false);
  EXPECT_EQ(ov_base::testing::allocations() - allocations, 0u);
  EXPECT_EQ(kept(frame), skinned);
  push(fresh, all, false, false);
  EXPECT_FALSE(same_lists(frame, fresh));
  for (const FigureInstance& f : frame.instances) {
    if (f.bone_start >= 0) {
      EXPECT_EQ(frame.palette[static_cast<std::size_t>(f.bone_start) + 2][3], 0.0f);
    }
  }
}

TEST(FigureFrame, FiguresWithGenerationsAfterFiguresWithoutThemHaveEntriesOfTheirOwn) {
  // The player's figure and other figures drawn without a pose generation come first in a frame, the crowd's
  // after them: on a fresh frame below the fetching size the first add no entry of their own.
  const std::vector<Matrix> bones(4, kIdentity);
  FigureFrame frame;
  frame.sheets[3] = one_part_sheet(4, {}, 1);
  const auto push = [&] {
    clear_figures(frame);
    for (std::uint32_t i = 0; i < 6; ++i) {
      Columns place = kPlace;
      place[3] = {static_cast<float>(i), 0.0f, 0.0f, 1.0f};
      push_figure(frame, 3, 1, place, bones, nullptr, i, i < 3 ? kPoseChanged : 100 + i);
    }
  };
  push();
  ASSERT_EQ(frame.instances.size(), 6u);
  ASSERT_GE(frame.sources.size(), 6u);
  push();
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(frame.sources[i].kept, i >= 3) << i;
}

TEST(FigureFrame, ASteadyFramePushesAndPlansWithoutAllocating) {
  FigureFrame frame;
  frame.sheets[1] = one_part_sheet(4, {22.0f, 40.0f}, 3);
  const PlanView view = view_along_minus_z();
  FigureLook look;
  look.tints = {{0.8f, 0.6f, 0.5f}, {0.3f, 0.3f, 0.6f}};
  const std::array<Matrix, 4> bones{kIdentity, kIdentity, kIdentity, kIdentity};
  const auto one_frame = [&] {
    clear_figures(frame);
    for (std::uint32_t i = 0; i < 2000; ++i) {
      Columns place = kPlace;
      place[3] = {static_cast<float>(i % 40) * 0.5f - 10.0f, 0.0f, -5.0f - static_cast<float>(i / 40) * 0.8f, 1.0f};
      push_figure(frame, 1, 1, place, bones, &look, i);
    }
    push_view_model_item(frame, 1, 1, kPlace, &look);
    plan_figures(frame, view);
  };
  // A first frame grows the palette a few times over, not once a figure (figures without looks, whose rows
  // would never overflow a capacity grown to fit them exactly).
  FigureFrame bare;
  bare.sheets = frame.sheets;
  const std::size_t before_bare = ov_base::testing::allocations();
  for (std::uint32_t i = 0; i < 2000; ++i) push_figure(bare, 1, 1, kPlace, bones, nullptr, i);
  EXPECT_LT(ov_base::testing::allocations() - before_bare, 100u);
  one_frame();
  one_frame();
  const std::size_t allocations = ov_base::testing::allocations();
  one_frame();
  EXPECT_EQ(ov_base::testing::allocations() - allocations, 0u);
  EXPECT_GT(frame.gpu_now.size(), 1000u);
}

}  // namespace
}  // namespace ov_render::figures
