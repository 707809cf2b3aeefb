#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/testing/figures_scene.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_app/testing/view_outline.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/testing/figure_twin.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/box_figures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace ov_app::game {

namespace box_figures = ov_anim::box_figures;

namespace {

constexpr std::uint32_t kWide = 192, kHigh = 128;

// One offscreen renderer for the suite: the figure pipelines compile once.
class FiguresPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    r = ov_render::testing::offscreen_renderer(kWide, kHigh).release();
    ov_render::figures::renderer_figures(*r);
  }
  static void TearDownTestSuite() {
    delete r;
    r = nullptr;
  }
  static inline ov_render::Renderer* r = nullptr;
};

// The presenter's knight, skeleton, wolf and horse drawn through their stand-in sheets on lavapipe, against the
// figure shader's twin over the same instance records and bone rows; the instances come in the row's order.
TEST_F(FiguresPicture, TheKnightSkeletonWolfAndHorseCoverWhatTheTwinCoversInTheirTints) {
  ov_ecs::World world;
  const ov_render::figures::PlanView view = testing::draw_figures_scene(*r, world, {-1.0, -1.0, -1.0, 1.0});
  const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::figures::FigureFrame& frame = r->figures.frame;
  ASSERT_EQ(frame.instances.size(), 4u);
  const std::array<std::uint32_t, 4> sheets{people::kKnightSheet, people::kSkeletonSheet, people::kWolfSheet,
                                            people::kHorseSheet};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(frame.instances[k].sheet, sheets[k]) << k;

  // Each figure's own coverage by the twin, from the main view's draws.
  const figures::Figures& presented = world.resource<figures::Figures>();
  std::map<std::uint32_t, std::vector<std::uint8_t>> by_sheet;
  for (const ov_render::figures::FigureDraw& d : frame.draws) {
    if (d.kind != 0) continue;
    const ov_render::figures::SheetMesh mesh =
        ov_render::figures::build_sheet_mesh(people::stand_in_model(presented, d.sheet));
    std::vector<std::uint8_t>& mask = by_sheet[d.sheet];
    mask.resize(std::size_t{kWide} * kHigh);
    for (std::uint32_t i = d.first; i < d.end; ++i) {
      const std::vector<std::uint8_t> one = ov_render::testing::figure_coverage(
          mesh, d.primitive, frame.gpu_now[i], frame.palette, ov_render::figures::FigureMaterialParams{},
          view.view_proj, kWide, kHigh);
      for (std::size_t p = 0; p < mask.size(); ++p) mask[p] |= one[p];
    }
  }
  ASSERT_EQ(by_sheet.size(), 4u);
  std::vector<std::uint8_t> want(std::size_t{kWide} * kHigh, 0);
  std::map<std::uint32_t, std::array<double, 3>> mean;
  for (const auto& [sheet, mask] : by_sheet) {
    std::size_t n = 0;
    std::array<double, 3> sum{};
    for (std::size_t p = 0; p < mask.size(); ++p) {
      if (mask[p] == 0) continue;
      want[p] = 1;
      ++n;
      if (texels[p][0] < 0.0f) continue;
      for (std::size_t c = 0; c < 3; ++c) sum[c] += texels[p][c];
    }
    EXPECT_GT(n, sheet == people::kWolfSheet ? 80u : 150u) << std::hex << sheet;  // the wolf stands low and small
    mean[sheet] = {sum[0] / static_cast<double>(n), sum[1] / static_cast<double>(n), sum[2] / static_cast<double>(n)};
  }
  std::size_t wanted = 0, differ = 0;
  for (std::size_t p = 0; p < want.size(); ++p) {
    wanted += want[p];
    differ += (texels[p][0] >= 0.0f) != (want[p] != 0) ? 1 : 0;
  }
  EXPECT_LE(differ, 2 * kWide) << "of " << wanted;

  // The horse's coat is warm and the wolf's grey nearly even. The scene's knight wears a blue shirt over grey
  // trousers with warm skin: its figure is cooler than the wolf yet warmer than the shirt alone, which a look
  // taken from another figure or a shirt left untinted would not be. The skeleton's bone is brighter than the wolf.
  const auto warmth = [&](std::uint32_t sheet) { return mean[sheet][0] / mean[sheet][2]; };
  EXPECT_GT(warmth(people::kHorseSheet), warmth(people::kWolfSheet) + 0.2);
  EXPECT_NEAR(warmth(people::kWolfSheet), 0.9, 0.15);
  const auto& knight =
      *std::get<std::unique_ptr<figures::KnightFigure>>(presented.figures.at(testing::kSceneBeings[0]).figure);
  std::array<ov_render::figures::Rgb, 4> tints{};
  people::stand_in_knight_tints(knight, tints);
  const ov_render::figures::Rgb& shirt = tints[box_figures::kShirt];
  ASSERT_LT(shirt[0], 0.6f * shirt[2]) << "the scene's knight in blue";
  EXPECT_LT(warmth(people::kKnightSheet), warmth(people::kWolfSheet) - 0.1);
  EXPECT_GT(warmth(people::kKnightSheet), static_cast<double>(shirt[0] / shirt[2]) + 0.1);
  EXPECT_GT(mean[people::kSkeletonSheet][1], mean[people::kWolfSheet][1]);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The animals presenter's farm animals drawn through their kinds' stand-in sheets: each covers what the twin
// covers over the same records, the large beasts more than the small, and the warmest coat is drawn warmer than
// the coolest.
TEST_F(FiguresPicture, TheFarmAnimalsCoverWhatTheTwinCoversInTheirCoats) {
  ov_ecs::World world;
  const ov_render::figures::PlanView view = testing::draw_animals_scene(*r, world, {-1.0, -1.0, -1.0, 1.0});
  const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::figures::FigureFrame& frame = r->figures.frame;
  ASSERT_EQ(frame.instances.size(), testing::kSceneAnimalKinds.size());
  const animals::Animals& presented = world.resource<animals::Animals>();
  // Pushed in id order, the scene's order.
  for (std::size_t k = 0; k < testing::kSceneAnimalKinds.size(); ++k) {
    EXPECT_EQ(frame.instances[k].sheet, people::kFarmSheet + testing::kSceneAnimalKinds[k]) << k;
  }
  std::map<std::uint32_t, std::vector<std::uint8_t>> by_sheet;
  for (const ov_render::figures::FigureDraw& d : frame.draws) {
    if (d.kind != 0) continue;
    const ov_render::figures::SheetMesh mesh = ov_render::figures::build_sheet_mesh(
        people::farm_stand_in_model(static_cast<std::uint8_t>(d.sheet - people::kFarmSheet)));
    std::vector<std::uint8_t>& mask = by_sheet[d.sheet];
    mask.resize(std::size_t{kWide} * kHigh);
    for (std::uint32_t i = d.first; i < d.end; ++i) {
      const std::vector<std::uint8_t> one = ov_render::testing::figure_coverage(
          mesh, d.primitive, frame.gpu_now[i], frame.palette, ov_render::figures::FigureMaterialParams{},
          view.view_proj, kWide, kHigh);
      for (std::size_t p = 0; p < mask.size(); ++p) mask[p] |= one[p];
    }
  }
  ASSERT_EQ(by_sheet.size(), testing::kSceneAnimalKinds.size());
  std::vector<std::uint8_t> want(std::size_t{kWide} * kHigh, 0);
  std::map<std::uint8_t, std::size_t> covered;
  std::map<std::uint8_t, double> warmth;
  for (const auto& [sheet, mask] : by_sheet) {
    const auto kind = static_cast<std::uint8_t>(sheet - people::kFarmSheet);
    std::array<double, 3> sum{};
    for (std::size_t p = 0; p < mask.size(); ++p) {
      if (mask[p] == 0) continue;
      want[p] = 1;
      ++covered[kind];
      if (texels[p][0] < 0.0f) continue;
      for (std::size_t c = 0; c < 3; ++c) sum[c] += texels[p][c];
    }
    warmth[kind] = sum[0] / std::max(sum[2], 1e-6);
  }
  std::size_t wanted = 0, differ = 0;
  for (std::size_t p = 0; p < want.size(); ++p) {
    wanted += want[p];
    differ += (texels[p][0] >= 0.0f) != (want[p] != 0) ? 1 : 0;
  }
  EXPECT_LE(differ, 2 * kWide) << "of " << wanted;
  EXPECT_GT(covered[1], 2 * covered[8]) << "the cow over the hen";
  EXPECT_GT(covered[7], 2 * covered[8]) << "the horse over the hen";
  EXPECT_GT(covered[8], 4u) << "the hen still shows";

  // The coats' own warmth (red over blue of the coat colour) orders the drawn warmth at its ends.
  std::uint8_t warm = 0, cool = 0;
  double most = -1.0, least = 1e9;
  for (const auto& [id, animal] : presented.herd) {
    const double w = (animal.coat[0] + 1e-3) / (animal.coat[2] + 1e-3);
    if (w > most) most = w, warm = animal.kind;
    if (w < least) least = w, cool = animal.kind;
  }
  if (most > least * 1.3) {
    EXPECT_GT(warmth[warm], warmth[cool]) << int{warm} << " over " << int{cool};
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The animals presenter's wild animals drawn through their kinds' stand-in sheets, one of each kind: each
// covers what the twin covers over the same records, the stag more than the songbird, and the crow is the
// darkest.
TEST_F(FiguresPicture, TheWildAnimalsCoverWhatTheTwinCoversAndTheCrowIsDarkest) {
  ov_ecs::World world;
  const ov_render::figures::PlanView view = testing::draw_wild_scene(*r, world, {-1.0, -1.0, -1.0, 1.0});
  const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::figures::FigureFrame& frame = r->figures.frame;
  ASSERT_EQ(frame.instances.size(), testing::kSceneWildIds.size());
  for (std::size_t k = 0; k < testing::kSceneWildIds.size(); ++k) {
    EXPECT_EQ(frame.instances[k].sheet, people::kWildSheet + k) << k;  // in id order, one a kind
  }
  std::map<std::uint32_t, std::vector<std::uint8_t>> by_sheet;
  for (const ov_render::figures::FigureDraw& d : frame.draws) {
    if (d.kind != 0) continue;
    const ov_render::figures::SheetMesh mesh = ov_render::figures::build_sheet_mesh(
        people::wild_stand_in_model(static_cast<std::uint8_t>(d.sheet - people::kWildSheet)));
    std::vector<std::uint8_t>& mask = by_sheet[d.sheet];
    mask.resize(std::size_t{kWide} * kHigh);
    for (std::uint32_t i = d.first; i < d.end; ++i) {
      const std::vector<std::uint8_t> one = ov_render::testing::figure_coverage(
          mesh, d.primitive, frame.gpu_now[i], frame.palette, ov_render::figures::FigureMaterialParams{},
          view.view_proj, kWide, kHigh);
      for (std::size_t p = 0; p < mask.size(); ++p) mask[p] |= one[p];
    }
  }
  ASSERT_EQ(by_sheet.size(), testing::kSceneWildIds.size());
  std::vector<std::uint8_t> want(std::size_t{kWide} * kHigh, 0);
  std::map<std::uint8_t, std::size_t> covered;
  std::map<std::uint8_t, double> bright;
  for (const auto& [sheet, mask] : by_sheet) {
    const auto kind = static_cast<std::uint8_t>(sheet - people::kWildSheet);
    double sum = 0.0;
    std::size_t lit = 0;
    for (std::size_t p = 0; p < mask.size(); ++p) {
      if (mask[p] == 0) continue;
      want[p] = 1;
      ++covered[kind];
      if (texels[p][0] < 0.0f) continue;
      sum += texels[p][0] + texels[p][1] + texels[p][2];
      ++lit;
    }
    bright[kind] = sum / static_cast<double>(std::max<std::size_t>(lit, 1));
  }
  std::size_t wanted = 0, differ = 0;
  for (std::size_t p = 0; p < want.size(); ++p) {
    wanted += want[p];
    differ += (texels[p][0] >= 0.0f) != (want[p] != 0) ? 1 : 0;
  }
  EXPECT_LE(differ, kWide) << "of " << wanted;
  EXPECT_GT(covered[1], 4 * covered[2]) << "the stag over the songbird";
  for (std::uint8_t kind = 0; kind < ov_anim::animal_kinds::kWildKinds; ++kind) {
    EXPECT_GT(covered[kind], 3u) << int{kind} << " shows";
    if (kind != 3) {
      EXPECT_GT(bright[kind], 2.0 * bright[3]) << int{kind} << " over the crow";
    }
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The carts presenter's two teams through their stand-ins: the horse, the ox, each cart body and its wheels
// cover what the twin covers over the same records, and the teams stand on the ground, not at the origin.
TEST_F(FiguresPicture, TheCartTeamsCoverWhatTheTwinCovers) {
  ov_ecs::World world;
  const ov_render::figures::PlanView view = testing::draw_carts_scene(*r, world, {-1.0, -1.0, -1.0, 1.0});
  const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::figures::FigureFrame& frame = r->figures.frame;
  ASSERT_EQ(frame.instances.size(), 8u);  // a beast, a body and two wheels a team
  EXPECT_EQ(frame.instances[0].sheet, people::kHorseSheet);
  EXPECT_EQ(frame.instances[4].sheet, people::kFarmSheet + 4);
  const carts::Carts& presented = world.resource<carts::Carts>();
  const auto model_of = [&](std::uint32_t sheet) {
    if (sheet == people::kHorseSheet) return box_figures::stick_model(presented.horse_rig->rig, 0.1f);
    if (sheet == people::kCartSheet) return people::cart_stand_in_model();
    if (sheet == people::kWheelSheet) return people::wheel_stand_in_model();
    return people::farm_stand_in_model(4);
  };
  std::map<std::uint32_t, std::size_t> covered;
  std::vector<std::uint8_t> want(std::size_t{kWide} * kHigh, 0);
  for (const ov_render::figures::FigureDraw& d : frame.draws) {
    if (d.kind != 0) continue;
    const ov_render::figures::SheetMesh mesh = ov_render::figures::build_sheet_mesh(model_of(d.sheet));
    for (std::uint32_t i = d.first; i < d.end; ++i) {
      const std::vector<std::uint8_t> one = ov_render::testing::figure_coverage(
          mesh, d.primitive, frame.gpu_now[i], frame.palette, ov_render::figures::FigureMaterialParams{},
          view.view_proj, kWide, kHigh);
      for (std::size_t p = 0; p < want.size(); ++p) {
        covered[d.sheet] += one[p];
        want[p] |= one[p];
      }
    }
  }
  std::size_t wanted = 0, differ = 0;
  for (std::size_t p = 0; p < want.size(); ++p) {
    wanted += want[p];
    differ += (texels[p][0] >= 0.0f) != (want[p] != 0) ? 1 : 0;
  }
  EXPECT_LE(differ, kWide) << "of " << wanted;
  for (const std::uint32_t sheet :
       {people::kHorseSheet, people::kFarmSheet + 4, people::kCartSheet, people::kWheelSheet}) {
    EXPECT_GT(covered[sheet], 40u) << std::hex << sheet;
  }
  ASSERT_EQ(presented.entries.size(), 2u);
  for (const carts::CartEntry& e : presented.entries) EXPECT_NEAR(e.wheels[0][13], carts::kWheelRadius, 1e-5f);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The people presenter's townsfolk and trader through the mannequin: together they cover what the twin covers
// over the same records, each figure covers some of the picture, the child is drawn smaller than the grown
// ones, and the seated figure is raised.
TEST_F(FiguresPicture, TheTownsfolkCoverWhatTheTwinCoversAtTheirHeights) {
  ov_ecs::World world;
  const ov_render::figures::PlanView view = testing::draw_people_scene(*r, world, {-1.0, -1.0, -1.0, 1.0});
  const std::vector<std::array<float, 4>> texels = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const ov_render::figures::FigureFrame& frame = r->figures.frame;
  const people::People& folk = world.resource<TownFigures>().people;
  ASSERT_EQ(frame.instances.size(), testing::kScenePeopleActs.size() + 1);
  ASSERT_TRUE(folk.trader);
  const ov_render::figures::SheetMesh mesh =
      ov_render::figures::build_sheet_mesh(box_figures::mannequin_model(folk.clips->rig));
  std::vector<std::uint8_t> want(std::size_t{kWide} * kHigh, 0);
  std::vector<std::size_t> covered(frame.gpu_now.size(), 0);
  for (std::size_t i = 0; i < frame.gpu_now.size(); ++i) {
    const std::vector<std::uint8_t> one = ov_render::testing::figure_coverage(
        mesh, 0, frame.gpu_now[i], frame.palette, ov_render::figures::FigureMaterialParams{}, view.view_proj, kWide,
        kHigh);
    for (std::size_t p = 0; p < want.size(); ++p) {
      covered[i] += one[p];
      want[p] |= one[p];
    }
  }
  std::size_t wanted = 0, differ = 0;
  for (std::size_t p = 0; p < want.size(); ++p) {
    wanted += want[p];
    differ += (texels[p][0] >= 0.0f) != (want[p] != 0) ? 1 : 0;
  }
  EXPECT_GT(wanted, 1000u);
  EXPECT_LE(differ, kWide) << "of " << wanted;
  for (std::size_t i = 0; i < covered.size(); ++i) EXPECT_GT(covered[i], 30u) << "figure " << i;
  const people::PersonRecord* child = people::find_person(folk, 6);
  const people::PersonRecord* seated = people::find_person(folk, 4);
  ASSERT_NE(child, nullptr);
  ASSERT_NE(seated, nullptr);
  EXPECT_LT(child->dress.height, 1.45f);
  EXPECT_EQ(child->dress.body, people::dress::kChild);
  EXPECT_GT(seated->lift, 0.3f);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The player's own knight: hidden, shown, or drawn for its shadow only in first person; a holding presenter keeps
// last frame's lists whatever its figures are now.
TEST_F(FiguresPicture, TheOwnKnightIsHiddenShownOrShadowOnlyAndAHoldKeepsTheLists) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint8_t hidden;
    std::uint32_t player;
    std::size_t instances;
    std::uint8_t knight_shadow_only;
  };
  const Case cases[] = {
      {"third person", 1, 0, testing::kSceneBeings[0], 4, 0},
      {"first person", 0, 0, testing::kSceneBeings[0], 4, 1},
      {"hidden", 1, 1, testing::kSceneBeings[0], 3, 0},
      {"another knight's player", 0, 1, 77, 4, 0},
  };
  ov_ecs::World world;
  world.insert_resource(testing::present_scene_figures(2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    figures::Figures& presented = world.resource_mut<figures::Figures>();
    presented.player = c.player;
    presented.own_figure_mode = c.mode;
    presented.own_figure_hidden = c.hidden;
    testing::sync_figures_span(world, *r);
    const std::vector<ov_render::figures::FigureInstance>& got = r->figures.frame.instances;
    ASSERT_EQ(got.size(), c.instances);
    const auto knight =
        std::find_if(got.begin(), got.end(), [](const auto& i) { return i.sheet == people::kKnightSheet; });
    EXPECT_EQ(knight == got.end(), c.instances == 3);
    if (knight != got.end()) {
      EXPECT_EQ(knight->shadow_only, c.knight_shadow_only);
    }
    for (const auto& i : got) {
      if (i.sheet != people::kKnightSheet) {
        EXPECT_EQ(i.shadow_only, 0) << std::hex << i.sheet;
      }
    }
  }
  figures::Figures& presented = world.resource_mut<figures::Figures>();
  presented.hold = 1;
  presented.figures.clear();
  testing::sync_figures_span(world, *r);
  EXPECT_EQ(r->figures.frame.instances.size(), 4u) << "held";
  presented.hold = 0;
  testing::sync_figures_span(world, *r);
  EXPECT_TRUE(r->figures.frame.instances.empty());
}

// The held shots drawn on lavapipe through the frame sync and the pass "viewmodel": the pixels the view model
// changes over the row drawn alone are the ones its pieces' triangles cover, seen through the scene's own view
// (so the places the outline tests of `ViewModel` measure are the places drawn).
TEST_F(FiguresPicture, TheHeldShotsChangeThePixelsTheirPiecesOutlinesCover) {
  using testing::HeldShot;
  for (const HeldShot shot : {HeldShot::SwordAndShield, HeldShot::MidSwing, HeldShot::BowDrawn, HeldShot::StaffCast,
                              HeldShot::Sheathed, HeldShot::Climbing, HeldShot::Turning}) {
    SCOPED_TRACE(static_cast<int>(shot));
    ov_ecs::World world;
    testing::draw_view_model_scene(*r, world, {-1.0, -1.0, -1.0, 1.0}, shot, false);
    const std::vector<std::array<float, 4>> alone = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
    const ov_render::figures::PlanView view = testing::draw_view_model_scene(*r, world, {-1.0, -1.0, -1.0, 1.0}, shot);
    const std::vector<std::array<float, 4>> held = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
    ASSERT_EQ(alone.size(), held.size());
    ASSERT_EQ(held.size(), std::size_t{kWide} * kHigh);

    const figures::ViewModelState& state = world.resource<figures::Figures>().view_model;
    const testing::Projection seen = testing::through(view.view_proj, state.root);
    std::vector<std::uint8_t> want(held.size(), 0);
    for (std::size_t g = 0; g < figures::kGearModels.size(); ++g) {
      std::vector<figures::ViewPiece> of_gear;
      for (const figures::ViewPiece& p : state.pieces) {
        if (p.gear == g) of_gear.push_back(p);
      }
      if (of_gear.empty()) continue;
      const std::vector<std::uint8_t> cells =
          testing::covered_cells(of_gear, figures::kGearModels[g], seen, static_cast<int>(kWide), static_cast<int>(kHigh));
      for (std::size_t p = 0; p < want.size(); ++p) want[p] |= cells[p];
    }
    std::size_t wanted = 0, changed = 0, differ = 0;
    for (std::size_t p = 0; p < held.size(); ++p) {
      bool moved = false;
      for (std::size_t k = 0; k < 3; ++k) moved = moved || std::fabs(held[p][k] - alone[p][k]) > 1e-4f;
      wanted += want[p];
      changed += moved ? 1 : 0;
      differ += (moved ? 1 : 0) != want[p] ? 1 : 0;
    }
    EXPECT_GT(wanted, std::size_t{kWide} * kHigh / 50) << "the held pieces show";
    // An edge through a pixel's middle may fall either way.
    EXPECT_LE(differ, wanted / 200 + 2) << wanted << " pixels outlined, " << changed << " changed";
  }
}

// The view model's other states on lavapipe, each as the pixels it changes over the row drawn alone: sheathed,
// only the two empty hands show, on both sides and low, where the sword reached up past the middle; on a
// ladder's rungs the hands stand higher in the picture than the empty hands at rest; turning left, the sword
// and shield stand further right; at the oars of a rowed boat nothing shows at all.
TEST_F(FiguresPicture, SheathedClimbingTurningAndRowingChangeWhatTheViewModelShows) {
  using testing::HeldShot;
  struct Changed {
    std::size_t count = 0;
    std::size_t left = 0, right = 0;  // of them, left and right of the middle column
    double row = 0.0, column = 0.0;   // their mean, pixels from the top left
    std::uint32_t top = kHigh;        // the highest changed row
    std::vector<std::uint8_t> mask;   // 1 where changed
  };
  // The sideways shift (pixels, −12 to 12) that lays `from`'s changed pixels best over `to`'s.
  const auto shift_between = [](const Changed& from, const Changed& to) {
    int best = 0;
    std::size_t most = 0;
    for (int dx = -12; dx <= 12; ++dx) {
      std::size_t overlap = 0;
      for (std::uint32_t y = 0; y < kHigh; ++y) {
        for (std::uint32_t x = 0; x < kWide; ++x) {
          const int moved = static_cast<int>(x) + dx;
          if (moved < 0 || moved >= static_cast<int>(kWide)) continue;
          overlap += from.mask[y * kWide + x] & to.mask[y * kWide + static_cast<std::uint32_t>(moved)];
        }
      }
      if (overlap > most) {
        most = overlap;
        best = dx;
      }
    }
    return best;
  };
  const auto changed_by = [&](HeldShot shot) {
    ov_ecs::World world;
    testing::draw_view_model_scene(*r, world, {-1.0, -1.0, -1.0, 1.0}, shot, false);
    const std::vector<std::array<float, 4>> alone = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
    testing::draw_view_model_scene(*r, world, {-1.0, -1.0, -1.0, 1.0}, shot);
    const std::vector<std::array<float, 4>> held = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
    Changed c;
    c.mask.assign(held.size(), 0);
    for (std::size_t p = 0; p < held.size(); ++p) {
      bool moved = false;
      for (std::size_t k = 0; k < 3; ++k) moved = moved || std::fabs(held[p][k] - alone[p][k]) > 1e-4f;
      if (!moved) continue;
      c.mask[p] = 1;
      const std::size_t x = p % kWide, y = p / kWide;
      c.top = std::min(c.top, static_cast<std::uint32_t>(y));
      ++c.count;
      (x < kWide / 2 ? c.left : c.right) += 1;
      c.row += static_cast<double>(y);
      c.column += static_cast<double>(x);
    }
    if (c.count > 0) {
      c.row /= static_cast<double>(c.count);
      c.column /= static_cast<double>(c.count);
    }
    return c;
  };
  const Changed rest = changed_by(HeldShot::SwordAndShield);
  const Changed sheathed = changed_by(HeldShot::Sheathed);
  const Changed climbing = changed_by(HeldShot::Climbing);
  const Changed turning = changed_by(HeldShot::Turning);
  const Changed rowing = changed_by(HeldShot::Aboard);
  ASSERT_GT(rest.count, std::size_t{kWide} * kHigh / 50);
  EXPECT_GT(sheathed.left, 20u) << "the left hand shows";
  EXPECT_GT(sheathed.right, 20u) << "the right hand shows";
  EXPECT_LT(rest.top, kHigh / 2) << "the sword reaches up past the middle";
  EXPECT_GT(sheathed.top, kHigh * 3 / 4) << "no sword: only the hands, low at the sides";
  EXPECT_GT(climbing.count, 40u);
  EXPECT_LT(climbing.row, sheathed.row - 10.0) << "the hands up on the rungs";
  EXPECT_GE(shift_between(rest, turning), 2) << "the pieces lag the turn to the left";
  EXPECT_EQ(rowing.count, 0u);
}

}  // namespace
}  // namespace ov_app::game
