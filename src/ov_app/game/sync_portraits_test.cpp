#include "ov_app/game/sync_portraits.hpp"

#include "ov_anim/box_figures.hpp"
#include "ov_app/account/state.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/sample/sample_knight.hpp"
#include "ov_app/screens/creator/creator.hpp"
#include "ov_app/screens/sheet/figure.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_app/testing/portrait_scene.hpp"
#include "ov_app/testing/ready_models.hpp"
#include "ov_assets/figures/paint.hpp"
#include "ov_assets/paths.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/face/studio.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/studio_step.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/testing/layer_readback.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_sim/components.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::game {

namespace box_figures = ov_anim::box_figures;

namespace {

using ov_rules::looks::Looks;

// The live animation steps by 1/30 s and stays within a step of the slot's clock.
constexpr float kSettleTolerance = 1.0f / 30.0f + 1e-4f;

Looks looks_with(std::uint8_t height, std::uint8_t skin) {
  Looks l = testing::portrait_scene_looks();
  l.fields[ov_rules::looks::kHeight] = height;
  l.fields[ov_rules::looks::kSkin] = skin;
  return l;
}

TEST(PosedFigures, OneFigureABodyBuiltOnceAndTheLeastRecentlyUsedMakesWay) {
  EXPECT_EQ(posed_key(looks_with(4, 0)), posed_key(looks_with(4, 9)));  // skin is not the body
  EXPECT_NE(posed_key(looks_with(4, 0)), posed_key(looks_with(5, 0)));
  Looks k = looks_with(3, 0);
  k.fields[ov_rules::looks::kFolk] = 1;
  k.fields[ov_rules::looks::kFrame] = 2;
  k.fields[ov_rules::looks::kBuild] = 3;
  EXPECT_EQ(posed_key(k), 1 + 16 * 2 + 256 * 3 + 4096 * 3);

  PosedFigures cache;
  const PosedFigure& a = posed_figure(cache, looks_with(4, 0), 1);
  EXPECT_FALSE(a.palette.empty());
  EXPECT_GT(a.head[1], 1.2f);  // a standing knight's head
  for (const auto& m : a.palette) {
    for (const float v : m) ASSERT_TRUE(std::isfinite(v));
  }
  posed_figure(cache, looks_with(4, 9), 2);
  EXPECT_EQ(cache.built, 1u);
  for (std::uint8_t h = 0; h < 8; ++h) {
    if (h != 4) posed_figure(cache, looks_with(h, 0), 3 + h);
  }
  EXPECT_EQ(cache.figures.size(), kPosedFigures);
  // A ninth body replaces the oldest asked for, the first.
  Looks ninth = looks_with(4, 0);
  ninth.fields[ov_rules::looks::kBuild] = 2;
  posed_figure(cache, ninth, 20);
  EXPECT_EQ(cache.figures.size(), kPosedFigures);
  EXPECT_EQ(cache.built, 9u);
  EXPECT_TRUE(std::none_of(cache.figures.begin(), cache.figures.end(),
                           [&](const PosedFigure& f) { return f.key == posed_key(looks_with(4, 0)); }));
}

TEST(PosedFigures, ACellsRecordFramesTheHeadInItsCellOfLayerZero) {
  PosedFigures cache;
  PosedFigure& f = posed_figure(cache, looks_with(4, 0), 1);
  const ov_render::studio::StudioRecord r = portrait_record(f, looks_with(4, 0), 9);
  EXPECT_EQ(r.x, 128u);
  EXPECT_EQ(r.y, 640u);
  EXPECT_EQ(r.width, 128u);
  EXPECT_EQ(r.layer, 0u);
  ASSERT_EQ(r.figures.size(), 1u);
  EXPECT_EQ(r.figures[0].sheet, people::kKnightSheet);
  EXPECT_NEAR(r.target[1], f.head[1] - 0.07f, 1e-5f);
  EXPECT_NEAR(r.eye[2] - r.target[2], 1.250818f, 1e-5f);
  // Two skins of one body share the figure and differ in their tints.
  const ov_render::studio::StudioRecord dark = portrait_record(f, looks_with(4, 9), 9);
  EXPECT_NE(r.figures[0].look->tints[0], dark.figures[0].look->tints[0]);
  EXPECT_EQ(r.figures[0].bones, dark.figures[0].bones);
}

TEST(LiveFigures, TheWornTiersMakeTheKitsGearCode) {
  EXPECT_EQ(worn_gear_code({0, 0, 0, 0, 0}), 0u);
  // Armour bits 8-9, sword 0-1, shield 2-3, bow 4-5, staff 6-7.
  EXPECT_EQ(worn_gear_code({3, 1, 2, 0, 0}), (3u << 8) | 1u | (2u << 2));
  EXPECT_EQ(worn_gear_code({0, 0, 0, 2, 3}), (2u << 4) | (3u << 6));
  EXPECT_EQ(figures::knight_gear(worn_gear_code({2, 3, 1, 0, 1})).armour, 2);
  EXPECT_EQ(figures::knight_gear(worn_gear_code({2, 3, 1, 0, 1})).staff, 1);
}

// A large slot's record: its half of layer 0's upper half, the camera as the slot's figure asks, the knight
// turned by π + yaw, and one figure more for each held item on the knight's own bones.
TEST(LiveFigures, ALargeSlotsRecordTurnsTheKnightAndHoldsHisItems) {
  ui::portrait::LargeSlot slot;
  slot.looks = looks_with(4, 2);
  slot.yaw = 0.7f;
  slot.time = 0.5f;
  slot.held = {{.grip = ui::portrait::kGripBlade}, {.grip = ui::portrait::kGripShield, .colour = 0x102030}};
  LiveFigure live;
  animate_live(live, slot);
  EXPECT_NEAR(live.own_time, 0.5f, kSettleTolerance);
  const ov_render::studio::StudioRecord r = large_record(live, slot, 1);
  EXPECT_EQ(r.x, 512u);
  EXPECT_EQ(r.y, 0u);
  EXPECT_EQ(r.width, 512u);
  EXPECT_EQ(r.height, 512u);
  EXPECT_EQ(r.layer, 0u);
  const float h = live.head[1] + 0.25f;
  const float d = 0.58f * h / 0.24740396f;
  EXPECT_NEAR(r.target[1], h / 2, 1e-5f);
  EXPECT_NEAR(r.eye[1] - r.target[1], d * std::sin(0.05f), 1e-4f);
  EXPECT_NEAR(r.eye[2], d * std::cos(0.05f), 1e-4f);
  EXPECT_EQ(r.fov, 0.5f);
  ASSERT_EQ(r.figures.size(), 3u);
  EXPECT_EQ(r.figures[0].sheet, people::kKnightSheet);
  EXPECT_EQ(r.figures[1].sheet, kHeldSheet + ui::portrait::kGripBlade);
  EXPECT_EQ(r.figures[2].sheet, kHeldSheet + ui::portrait::kGripShield);
  EXPECT_EQ(r.figures[0].transform, people::figure_place({0.0f, 0.0f, 0.0f}, std::numbers::pi_v<float> + 0.7f));
  for (const auto& f : r.figures) {
    EXPECT_EQ(f.transform, r.figures[0].transform);
    EXPECT_EQ(f.bones, live.palette);
  }
  EXPECT_EQ(r.figures[1].look->tints[0], people::rgb_of(0xC8CCD2)) << "a plain blade is steel";
  EXPECT_EQ(r.figures[2].look->tints[0], people::rgb_of(0x102030)) << "a held item's own colour";

  // The clock stepped on plays the animation on; a clock gone back builds the knight anew.
  slot.time = 0.9f;
  animate_live(live, slot);
  EXPECT_EQ(live.built, 1u);
  EXPECT_NEAR(live.own_time, 0.9f, kSettleTolerance);
  slot.time = 0.1f;
  animate_live(live, slot);
  EXPECT_EQ(live.built, 2u);
  EXPECT_NEAR(live.own_time, 0.1f, kSettleTolerance);
}

// A slot whose clock jumps 2 s ahead plays 30 steps (1 s) of its animation in that frame and then keeps its own
// time a step behind the slot's, so the next frame takes one step and not the second it left out.
TEST(LiveFigures, AClockTwoSecondsAheadTakesThirtyStepsThenKeepsAStepBehind) {
  ui::portrait::LargeSlot slot;
  slot.looks = looks_with(4, 0);
  LiveFigure live;
  animate_live(live, slot);
  EXPECT_EQ(live.steps, 0u);
  slot.time = 2.0f;
  animate_live(live, slot);
  EXPECT_EQ(live.steps, 30u);
  EXPECT_FLOAT_EQ(live.own_time, 2.0f - 1.0f / 30.0f);
  slot.time = 2.02f;
  animate_live(live, slot);
  EXPECT_EQ(live.steps, 1u);
  EXPECT_NEAR(live.own_time, 2.0f, 1e-5f);
  EXPECT_EQ(live.built, 1u) << "the same knight throughout";
}

TEST(LiveFigures, EachGripHasItsBoxesOnTheKnightsRig) {
  LiveFigure live;
  ui::portrait::LargeSlot slot;
  slot.looks = looks_with(4, 0);
  animate_live(live, slot);
  const ov_anim::Rig& rig = live.knight->anim.rig;
  for (std::uint32_t grip = 0; grip < ui::portrait::kGrips; ++grip) {
    const std::vector<box_figures::PartBox> boxes = held_boxes(rig, grip);
    ASSERT_FALSE(boxes.empty()) << grip;
    EXPECT_FALSE(held_model(rig, grip).meshes.empty()) << grip;
  }
  EXPECT_EQ(held_boxes(rig, ui::portrait::kGripUpright)[0].bone, *rig.find("handL"));
  EXPECT_EQ(held_boxes(rig, ui::portrait::kGripBlade)[0].bone, *rig.find("handR"));
}

// The stand-in's shoes are the colour of the dressed body's boots in the knight's skin-and-hair paint: the same
// leather whatever his hair, while his skin tint follows his skin.
TEST(StandInKnight, TheShoesTakeTheBootsLeatherOfThePaintNotTheHairColour) {
  namespace looks = ov_rules::looks;
  const ov_render::figures::Rgb boots = people::rgb_of(ov_assets::figures::kToneBases[people::kBootsTone]);
  for (const std::uint8_t hair : {0, 6, 12, 13}) {
    for (const std::uint8_t skin : {0, 11}) {
      Looks l = testing::portrait_scene_looks();
      l.fields[looks::kHairColour] = hair;
      l.fields[looks::kSkin] = skin;
      std::unique_ptr<figures::KnightFigure> k = figures::make_knight({5.0f, 1.0f, 1.0f, 1.0f, 0.8f}, 0, looks_bytes(l));
      figures::dress_knight(*k, looks_bytes(l), 0);
      std::array<ov_render::figures::Rgb, 4> tints{};
      people::stand_in_knight_tints(*k, tints);
      for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(tints[box_figures::kShoes][c], boots[c]) << int{hair} << " " << int{skin} << " channel " << c;
      }
      EXPECT_EQ(tints[box_figures::kSkin], people::rgb_of(figures::skin_tone(skin)));
    }
  }
}

// The frame sync's portrait step: the painter's records, then the renderer's prepare step over them.
std::size_t paint_frame(ov_ecs::World& world, ov_render::Renderer& renderer) {
  ov_render::studio::HandOver studio = ov_render::studio_hand_over(renderer);
  const std::size_t queued = paint_portraits(world, studio);
  ov_render::prepare_studio(renderer, studio);
  return queued;
}

// The portrait step against the studio on lavapipe: one renderer for the suite.
class PortraitPainting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { r = ov_render::testing::offscreen_renderer(640, 480).release(); }
  static void TearDownTestSuite() { delete r; }
  // As an interface frame does: the portraits' figures prepared, then the passes.
  static void draw_studio() {
    ov_render::studio::prepare_alone(*r);
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("studio");
    ov_render::studio::studio_and_overlay(*r, encoder);
    r->queue.submit({encoder.finish()});
  }
  static inline ov_render::Renderer* r = nullptr;
};

TEST_F(PortraitPainting, APanelsPortraitIsReadyWithinTwoFramesAndItsCellHoldsTheKnight) {
  ov_ecs::World world;
  ui::portrait::PortraitState& cache = portrait_state(world);
  ui::portrait::PortraitDesc desc;
  desc.appearance = looks_with(4, 2);
  // Frame 1: asked for, nothing yet; the step queues its cell.
  EXPECT_FALSE(ui::portrait::portrait_of(cache, desc));
  EXPECT_EQ(paint_frame(world, *r), 1u);
  ASSERT_EQ(r->studio_records.size(), 1u);
  draw_studio();
  // Frame 2: painted, so ready once the step has run.
  EXPECT_FALSE(ui::portrait::portrait_of(cache, desc));
  EXPECT_EQ(paint_frame(world, *r), 0u);
  const std::optional<std::array<float, 4>> uv = ui::portrait::portrait_of(cache, desc);
  ASSERT_TRUE(uv);
  EXPECT_EQ(*uv, ui::portrait::cell_uv(0));

  // Cell 0 (x 0, y 512): a figure in the middle on a clear ground, its face in the tints of its skin.
  const std::vector<std::uint8_t> cell = ov_render::testing::read_layer_rgba(*r, 0, 0, 512, 128, 128);
  ASSERT_EQ(cell.size(), 128u * 128u * 4u);
  std::size_t opaque = 0, clear = 0, middle = 0;
  for (std::uint32_t y = 0; y < 128; ++y) {
    for (std::uint32_t x = 0; x < 128; ++x) {
      const std::uint8_t a = cell[(std::size_t{y} * 128 + x) * 4 + 3];
      opaque += a >= 128 ? 1 : 0;
      clear += a == 0 ? 1 : 0;
      if (a >= 128 && x >= 32 && x < 96) middle += 1;
    }
  }
  EXPECT_GT(opaque, 128u * 128u / 10u) << opaque;
  EXPECT_GT(clear, 128u * 128u / 4u) << clear;
  EXPECT_GT(middle * 10, opaque * 6);  // framed in the middle: the head and most of the shoulders
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// Three cells asked for in one frame: the step queues two of them that frame and the third the next.
TEST_F(PortraitPainting, OfThreeWaitingCellsTwoArePaintedThisFrameAndTheThirdTheNext) {
  ov_ecs::World world;
  ui::portrait::PortraitState& cache = portrait_state(world);
  std::vector<ui::portrait::PortraitDesc> asked(3);
  for (std::uint8_t i = 0; i < 3; ++i) {
    asked[i].appearance = looks_with(4, i);
    EXPECT_FALSE(ui::portrait::portrait_of(cache, asked[i]));
  }
  EXPECT_EQ(paint_frame(world, *r), 2u);
  ASSERT_EQ(r->studio_records.size(), 2u);
  EXPECT_EQ(r->studio_records[0].x, 0u);
  EXPECT_EQ(r->studio_records[1].x, 128u);
  draw_studio();
  for (const ui::portrait::PortraitDesc& desc : asked) ui::portrait::portrait_of(cache, desc);
  EXPECT_EQ(paint_frame(world, *r), 1u);
  ASSERT_EQ(r->studio_records.size(), 1u);
  EXPECT_EQ(r->studio_records[0].x, 256u);
  draw_studio();
  for (const ui::portrait::PortraitDesc& desc : asked) ui::portrait::portrait_of(cache, desc);
  EXPECT_EQ(paint_frame(world, *r), 0u);
  for (const ui::portrait::PortraitDesc& desc : asked) EXPECT_TRUE(ui::portrait::portrait_of(cache, desc));
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The creator opens on its knight: the first frame's picture shows the figure's slot, painted in that frame's
// sync, and the frame as drawn holds the knight in the picture, not the bare panel behind it.
TEST_F(PortraitPainting, TheCreatorShowsItsFigureInItsFirstFrame) {
  ov_ecs::World world;
  std::array<float, 4> rect{};
  EXPECT_EQ(testing::draw_creator_portrait(*r, world, testing::portrait_scene_looks(), 1, &rect), 1u);
  const PortraitPainter& painter = world.resource<PortraitPainter>();
  EXPECT_EQ(painter.live[ui::screens::creator::kCreatorSlot].built, 1u) << "a live figure of its own";
  EXPECT_EQ(painter.posed.built, 0u) << "no cell";

  const auto [w, h] = r->display_size();
  const std::vector<std::uint8_t> rgb = ov_render::shots::read_output_rgb(*r);
  ASSERT_EQ(rgb.size(), std::size_t{w} * h * 3);
  const auto x0 = static_cast<std::uint32_t>(rect[0]), y0 = static_cast<std::uint32_t>(rect[1]);
  const auto x1 = std::min(static_cast<std::uint32_t>(rect[0] + rect[2]), w);
  const auto y1 = std::min(static_cast<std::uint32_t>(rect[1] + rect[3]), h);
  ASSERT_LT(x0 + 16, x1);
  ASSERT_LT(y0 + 16, y1);
  // The picture's corner is the slot's clear ground over the panel: the knight is what differs from it.
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return &rgb[(std::size_t{y} * w + x) * 3]; };
  const std::uint8_t* ground = at(x0 + 2, y0 + 2);
  std::size_t figure = 0, all = 0;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      const std::uint8_t* p = at(x, y);
      bool differs = false;
      for (int c = 0; c < 3; ++c) differs = differs || std::abs(int{p[c]} - int{ground[c]}) > 32;
      figure += differs ? 1 : 0;
      ++all;
    }
  }
  EXPECT_GT(figure * 20, all) << "the knight fills more than a twentieth of his picture: " << figure << " of " << all;
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

std::uint64_t world_queued(const ov_ecs::World& world) { return world.resource<PortraitPainter>().queued; }

// The creator driven frame by frame on a screen of `size`, each frame followed by the portrait step and the
// studio, with a click on a node of the last frame's layout when asked.
struct CreatorFrames {
  ui::screens::creator::CreatorState state;
  ui::tree::UiTree tree;
  account::Account account = account::start_account(std::nullopt, std::nullopt, account::Api{});
  ov_ecs::World world;
  std::array<float, 2> size{};
  ov_platform::input::InputFrame input;

  void frame(ov_render::Renderer& r, void (*studio)()) {
    ui::screens::creator::creator_screen(state, tree, ui::UiInput{input, 1.0f, 0.016f}, size, account, 0.0, false,
                                         &portrait_state(world));
    input.buttons_pressed = 0;
    paint_frame(world, r);
    studio();
  }
  void click(ov_render::Renderer& r, void (*studio)(), std::uint64_t key) {
    const std::optional<std::uint32_t> node = tree.find(key);
    ASSERT_TRUE(node);
    const std::array<float, 4> rect = tree.node(*node).rect;
    input.pointer = std::array<float, 2>{rect[0] + rect[2] / 2, rect[1] + rect[3] / 2};
    input.buttons_pressed = ov_platform::input::kLeftButton;
    input.buttons_held = ov_platform::input::kLeftButton;
    frame(r, studio);
    input.buttons_held = 0;
    frame(r, studio);
  }
  // The picture's node: its rectangle and the texture rectangle its image shows, if any.
  std::pair<std::array<float, 4>, std::optional<std::array<float, 4>>> picture() const {
    const ui::tree::UiNode& box = tree.node(*tree.find(state.picture_key));
    const ui::tree::UiNode& image = tree.node(box.first_child);
    const auto* data = std::get_if<ui::tree::ImageData>(&image.payload);
    if (image.kind != ui::tree::NodeKind::Image || data == nullptr) return {image.rect, std::nullopt};
    return {image.rect, data->uv};
  }
};

// The rows of the creator's slot that hold the figure (alpha at least 128), and the slot's alpha mask.
struct SlotRows {
  std::uint32_t top = 512, bottom = 0, left = 512, right = 0;
  std::vector<bool> mask;
};
SlotRows slot_rows(ov_render::Renderer& r) {
  const std::uint32_t x0 = static_cast<std::uint32_t>(ui::screens::creator::kCreatorSlot) * ui::portrait::kLargeSide;
  const std::vector<std::uint8_t> rgba = ov_render::testing::read_layer_rgba(r, 0, x0, 0, 512, 512);
  SlotRows rows;
  rows.mask.assign(512 * 512, false);
  for (std::uint32_t y = 0; y < 512; ++y) {
    for (std::uint32_t x = 0; x < 512; ++x) {
      if (rgba[(std::size_t{y} * 512 + x) * 4 + 3] < 128) continue;
      rows.mask[std::size_t{y} * 512 + x] = true;
      rows.top = std::min(rows.top, y);
      rows.bottom = std::max(rows.bottom, y);
      rows.left = std::min(rows.left, x);
      rows.right = std::max(rows.right, x);
    }
  }
  return rows;
}

// The creator's figure is a live one in its large slot, and its square picture shows the whole slot: at
// 1280 × 720 and at 800 × 480 the tallest and the shortest knight of every folk stand in it with their feet
// and the top of their head at least 3 % of the picture inside its edges. One step of "Turn" paints another
// picture of him, and so does his idling.
TEST_F(PortraitPainting, TheCreatorsLiveFigureStandsWholeInItsPictureAndTurnsByItsStepper) {
  namespace creator = ui::screens::creator;
  constexpr std::uint32_t kMargin = 16;  // 3 % of 512 is 15.4 pixels
  for (const std::array<float, 2> size : {std::array<float, 2>{1280, 720}, std::array<float, 2>{800, 480}}) {
    for (std::uint8_t folk = 0; folk < 3; ++folk) {
      for (const std::uint8_t height : {std::uint8_t{0}, std::uint8_t{7}}) {
        const std::string name = fmt::format("{} x {}, folk {}, height {}", size[0], size[1], folk, height);
        CreatorFrames run;
        run.size = size;
        creator::reset_new(run.state, 0);
        run.state.looks = testing::portrait_scene_looks();
        run.state.looks.fields[ov_rules::looks::kFolk] = folk;
        run.state.looks.fields[ov_rules::looks::kHeight] = height;
        for (int k = 0; k < 3; ++k) run.frame(*r, &draw_studio);
        const auto [rect, uv] = run.picture();
        ASSERT_EQ(uv, std::optional(ui::portrait::large_uv(creator::kCreatorSlot))) << name;
        EXPECT_EQ(rect[2], rect[3]) << name << ": a square picture shows the square slot unstretched";
        EXPECT_EQ(rect[2], creator::picture_side(size, 40.0f)) << name;
        const SlotRows rows = slot_rows(*r);
        ASSERT_LT(rows.top, rows.bottom) << name << ": the figure is painted";
        EXPECT_GE(rows.top, kMargin) << name << ": the top of the head";
        EXPECT_LE(rows.bottom, 511 - kMargin) << name << ": the feet";
        EXPECT_GE(rows.left, kMargin) << name;
        EXPECT_LE(rows.right, 511 - kMargin) << name;
        EXPECT_GT(rows.bottom - rows.top, 512u / 2) << name << ": the figure fills the picture's height";
      }
    }
  }

  CreatorFrames run;
  run.size = {1280, 720};
  creator::reset_new(run.state, 0);
  run.state.looks = testing::portrait_scene_looks();
  for (int k = 0; k < 3; ++k) run.frame(*r, &draw_studio);
  const SlotRows before = slot_rows(*r);
  const double turn = run.state.turn;
  run.click(*r, &draw_studio, ui::tree::index_key(run.state.turn_key, 2));
  EXPECT_NEAR(run.state.turn, turn + 0.4, 1e-9) << "one step round";
  run.frame(*r, &draw_studio);  // painted in the click's last frame, so this one's studio keeps it
  const SlotRows turned = slot_rows(*r);
  std::size_t differ = 0, opaque = 0;
  for (std::size_t i = 0; i < before.mask.size(); ++i) {
    differ += before.mask[i] != turned.mask[i] ? 1 : 0;
    opaque += before.mask[i] ? 1 : 0;
  }
  EXPECT_GT(differ, opaque / 50) << "the turned knight shows another outline";
  // Standing still, the slot is painted again as its clock idles on.
  const std::uint64_t queued = world_queued(run.world);
  for (int k = 0; k < 4; ++k) run.frame(*r, &draw_studio);
  EXPECT_GE(world_queued(run.world), queued + 1) << "the idle motion is painted";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The sheet's turning knight with a glowing staff in his left hand, painted at two turns: the staff's pixels lie
// along the staff as the twin poses it on the hand bone, turns it with the knight and projects it through the
// slot's camera (its upper part may hide behind him), and its foot stands where the twin's does; turned the
// other way the staff moves to the other side of him, and the two pictures differ.
TEST_F(PortraitPainting, ALargeSlotShowsTheKnightAsItsTurnSays) {
  constexpr std::uint32_t kGlow = 0x20FF40;  // no part of the knight is this green
  using Point = std::array<float, 2>;
  struct Painted {
    Point foot{}, head{};  // the staff's ends as the twin projects them, slot pixels
    Point lowest{};        // the lowest green pixel
    float farthest = 0.0f;  // the largest distance of a green pixel from the twin's staff
    std::size_t green = 0, opaque = 0;
    std::vector<std::uint8_t> rgba;
  };
  const auto paint = [&](float yaw) {
    ov_ecs::World world;
    ui::portrait::PortraitState& cache = portrait_state(world);
    ui::portrait::LargeSlot& slot = cache.large[0];
    slot.present = true;
    slot.redraw = true;
    slot.looks = looks_with(4, 2);
    slot.yaw = yaw;
    slot.time = 0.2f;
    slot.held = {{.grip = ui::portrait::kGripUpright, .colour = kGlow}};
    EXPECT_EQ(paint_frame(world, *r), 1u);
    EXPECT_EQ(r->studio_records.size(), 1u);
    // The twin: the staff's ends on its hand bone, posed, turned with the knight and projected.
    LiveFigure& live = world.resource_mut<PortraitPainter>().live[0];
    const ov_render::studio::StudioRecord& record = r->studio_records.front();
    const box_figures::PartBox staff = held_boxes(live.knight->anim.rig, ui::portrait::kGripUpright)[0];
    const auto& t = record.figures[0].transform;
    const ov_render::Mat4 view_proj = ov_render::studio::studio_camera(record).view_proj;
    const auto project = [&](const ov_anim::Vec3& v) {
      const ov_render::Vec4 posed = ov_base::mat4_apply(live.palette[staff.bone], {v.x, v.y, v.z, 1.0f});
      ov_render::Vec4 placed{0.0f, 0.0f, 0.0f, 1.0f};
      for (std::size_t k = 0; k < 3; ++k) placed[k] = t[0][k] * posed[0] + t[1][k] * posed[1] + t[2][k] * posed[2] + t[3][k];
      const ov_render::Vec4 clip = ov_base::mat4_apply(view_proj, placed);
      return Point{(clip[0] / clip[3] * 0.5f + 0.5f) * 512.0f, (0.5f - clip[1] / clip[3] * 0.5f) * 512.0f};
    };
    Painted p;
    p.foot = project(staff.from);
    p.head = project(staff.to);
    draw_studio();
    p.rgba = ov_render::testing::read_layer_rgba(*r, 0, 0, 0, 512, 512);
    const Point along{p.head[0] - p.foot[0], p.head[1] - p.foot[1]};
    const float length2 = along[0] * along[0] + along[1] * along[1];
    for (std::uint32_t y = 0; y < 512; ++y) {
      for (std::uint32_t x = 0; x < 512; ++x) {
        const std::uint8_t* px = &p.rgba[(std::size_t{y} * 512 + x) * 4];
        if (px[3] < 128) continue;
        p.opaque += 1;
        if (!(px[1] > 2 * px[0] && px[1] > 2 * px[2] && px[1] > 60)) continue;
        p.green += 1;
        const Point at{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        if (at[1] >= p.lowest[1]) p.lowest = at;
        const float s = std::clamp(((at[0] - p.foot[0]) * along[0] + (at[1] - p.foot[1]) * along[1]) / length2, 0.0f, 1.0f);
        p.farthest = std::max(p.farthest, std::hypot(at[0] - p.foot[0] - s * along[0], at[1] - p.foot[1] - s * along[1]));
      }
    }
    return p;
  };
  const Painted left = paint(-0.6f);
  const Painted right = paint(0.6f);
  for (const Painted* p : {&left, &right}) {
    EXPECT_GT(p->opaque, 512u * 512u / 20u) << "the knight stands in the picture";
    EXPECT_GT(p->green, 300u) << "the staff shows";
    EXPECT_LT(p->farthest, 10.0f) << "the staff is where the turned hand holds it";
    EXPECT_NEAR(p->lowest[0], p->foot[0], 8.0f) << "its foot";
    EXPECT_NEAR(p->lowest[1], p->foot[1], 8.0f) << "its foot";
  }
  EXPECT_GT(right.foot[0] - left.foot[0], 100.0f) << "turned to his left, his left hand comes round to the viewer's right";
  EXPECT_GT(right.lowest[0] - left.lowest[0], 100.0f);
  std::size_t differ = 0;
  for (std::size_t i = 3; i < left.rgba.size(); i += 4) differ += (left.rgba[i] >= 128) != (right.rgba[i] >= 128) ? 1 : 0;
  EXPECT_GT(differ, left.opaque / 20) << "the two turns show two outlines";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A world whose registry has the dressed bodies and the knight kit loaded, as the model step leaves them (or,
// with `loaded` false, still on their way).
void load_dressed_models(ov_ecs::World& world, ov_render::Renderer& r, bool loaded = true) {
  world.insert_resource(models::new_registry(std::nullopt));
  auto& registry = world.resource_mut<models::ModelRegistry>();
  testing::ready_sample_knight(registry);
  for (const std::string_view name : sample::kSampleKnight) {
    if (!loaded) break;
    models::ModelEntry& entry = registry.entries.at(ov_assets::baked_model_path(name).path);
    auto* ready = std::get_if<models::Ready>(&entry.load);
    ASSERT_NE(ready, nullptr) << name;
    entry.load = models::Loaded{std::move(ready->model)};
  }
  // The suite's renderer outlives each test's registry: sheets other tests left under these slots go first.
  for (const auto& [path, entry] : registry.entries) r.figures.frame.sheets.erase(entry.slot);
}

// One drawn figure's sheet, parts and look, as the renderer is handed it.
struct DrawnLook {
  std::uint32_t sheet = 0;
  std::uint64_t parts = 0;
  std::array<std::uint32_t, 4> shows{};
  std::vector<ov_render::figures::Rgb> tints;
  friend bool operator==(const DrawnLook&, const DrawnLook&) = default;
};
DrawnLook drawn_look(const ov_render::studio::PortraitFigure& f) {
  return {f.sheet, f.parts, f.look->shows, f.look->tints};
}
// A world figure's, its look read back from the rows the figure list wrote: the shown parts, then the tints.
DrawnLook drawn_look(const ov_render::figures::FigureFrame& frame, const ov_render::figures::FigureInstance& f,
                     std::size_t tints) {
  DrawnLook out{f.sheet, f.parts, {}, {}};
  const ov_render::figures::Row& shows = frame.palette[f.look_start];
  for (std::size_t i = 0; i < 4; ++i) out.shows[i] = std::bit_cast<std::uint32_t>(shows[i]);
  for (std::size_t i = 0; i < tints; ++i) {
    const ov_render::figures::Row& row = frame.palette[f.look_start + 1 + i];
    out.tints.push_back({row[0], row[1], row[2]});
  }
  return out;
}

// The looks the knights below are made with: each hair and each beard, the lightest and the darkest skin and
// two hair colours.
std::vector<Looks> looks_set() {
  namespace looks = ov_rules::looks;
  std::vector<Looks> out;
  for (std::uint8_t i = 0; i < looks::kRadix[looks::kHairStyle]; ++i) {
    Looks l = testing::portrait_scene_looks();
    l.fields[looks::kHairStyle] = i;
    l.fields[looks::kBeard] = static_cast<std::uint8_t>(i % looks::kRadix[looks::kBeard]);
    l.fields[looks::kSkin] = i % 2 == 0 ? 0 : looks::kRadix[looks::kSkin] - 1;
    l.fields[looks::kHairColour] = (i / 2) % 2 == 0 ? 0 : looks::kRadix[looks::kHairColour] - 1;
    l.fields[looks::kFrame] = static_cast<std::uint8_t>(i / 8);
    out.push_back(l);
  }
  return out;
}

// With the dressed bodies loaded, the knight of every looks is drawn alike in the world, in the creator's large
// slot and on the sheet: his dressed body with his face, hair and beard in his skin and hair tints, then the kit
// over it, with the same sheets, parts and looks; not the stand-in.
TEST_F(PortraitPainting, AKnightIsDrawnOnHisDressedBodyAlikeInTheWorldTheCreatorAndTheSheet) {
  constexpr std::uint32_t kId = 7;
  for (const Looks& made : looks_set()) {
    const ov_rules::looks::LooksCode code = ov_rules::looks::looks_code(made);
    const std::string name(ov_rules::looks::looks_code_str(code));
    ov_ecs::World world;
    load_dressed_models(world, *r);
    if (HasFatalFailure()) return;
    // The world's knight, stepped by the figures presenter with these looks.
    ov_sim::view::EntityView v;
    v.id = kId;
    v.kind = ov_sim::components::kKindPlayer;
    v.pos = {0.0, 0.0, -4.0};
    v.body_flag = 1;
    const std::vector<ov_sim::view::EntityView> views{v};
    figures::Figures stepped = figures::new_figures();
    for (int f = 0; f < 3; ++f) {
      figures::FigureFrameInput in;
      in.views = views;
      in.dt = 1.0f / 30.0f;
      in.registry = &world.resource<models::ModelRegistry>();
      in.looks = [&](std::uint32_t) { return std::optional(looks_bytes(made)); };
      figures::step_figures(stepped, in);
    }
    world.insert_resource(std::move(stepped));
    ov_render::figures::clear_figures(r->figures.frame);
    ASSERT_EQ(people::push_presented_figures(world, testing::LentFigures(*r)), 1u) << name;
    const std::vector<ov_render::figures::FigureInstance> instances = r->figures.frame.instances;
    ASSERT_EQ(instances.size(), 2u) << name << ": the body and the kit";
    ASSERT_NE(instances[0].sheet, people::kKnightSheet) << name;

    // The creator's knight and the sheet's, each in its large slot, painted in the same frame.
    ui::portrait::PortraitState& cache = portrait_state(world);
    ui::screens::creator::CreatorState creator;
    ui::screens::creator::reset_new(creator, 0);
    creator.name = "Aude of the Marsh";
    creator.looks = made;
    creator.history.assign(1, made);
    ui::tree::UiTree tree;
    account::Account account = account::start_account(std::nullopt, std::nullopt, account::Api{});
    const ov_platform::input::InputFrame quiet{};
    ui::screens::creator::creator_screen(creator, tree, ui::UiInput{quiet, 1.0f, 0.016f}, {1280.0f, 720.0f}, account,
                                         0.0, false, &cache);
    ui::screens::sheet::FigureLook shown;
    shown.looks = made;
    ui::screens::sheet::figure(cache.large[ui::screens::sheet::kSheetSlot], shown, 0.0f, 0.0f);
    r->studio_records.clear();
    ASSERT_EQ(paint_frame(world, *r), 2u) << name;
    ASSERT_EQ(r->studio_records.size(), 2u);
    for (const ov_render::studio::StudioRecord& record : r->studio_records) {
      const char* which = record.x == 0 ? "the sheet" : "the creator";
      ASSERT_EQ(record.figures.size(), 2u) << name << ": " << which;
      for (std::size_t k = 0; k < 2; ++k) {
        const DrawnLook portrait = drawn_look(record.figures[k]);
        EXPECT_EQ(drawn_look(r->figures.frame, instances[k], portrait.tints.size()), portrait)
            << name << ": " << which << (k == 0 ? ", the body" : ", the kit");
      }
    }
    r->studio_records.clear();
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The creator's large slot painted with the dressed bodies loaded shows the knight's own hair: a knight with
// long white hair and one with long black hair differ at the top of the head and not at the feet (a hair tint
// is at most twice the hair's authored dark brown, so white hair shows a light brown), and a bald, beardless
// knight covers fewer pixels of the slot than the same knight with long hair and a full beard.
TEST_F(PortraitPainting, TheCreatorsSlotShowsTheDressedKnightWithHisHairAndBeard) {
  namespace looks = ov_rules::looks;
  struct Picture {
    std::vector<std::uint8_t> rgba;
    std::uint32_t top = 512, bottom = 0;
    std::size_t opaque = 0;
    // The mean colour (sum of the three channels) of the figure's opaque pixels in rows [from, to).
    double mean(std::uint32_t from, std::uint32_t to) const {
      double sum = 0.0;
      std::size_t n = 0;
      for (std::uint32_t y = from; y < to; ++y) {
        for (std::uint32_t x = 0; x < 512; ++x) {
          const std::uint8_t* px = &rgba[(std::size_t{y} * 512 + x) * 4];
          if (px[3] < 128) continue;
          sum += static_cast<double>(px[0] + px[1] + px[2]);
          n += 1;
        }
      }
      return n == 0 ? -1000.0 : sum / static_cast<double>(n);
    }
  };
  const auto paint = [&](std::uint8_t hair, std::uint8_t beard, std::uint8_t colour) {
    Looks made = testing::portrait_scene_looks();
    made.fields[looks::kHairStyle] = hair;
    made.fields[looks::kBeard] = beard;
    made.fields[looks::kHairColour] = colour;
    CreatorFrames f;
    f.size = {1280.0f, 720.0f};
    ui::screens::creator::reset_new(f.state, 0);
    f.state.name = "Aude of the Marsh";
    f.state.looks = made;
    f.state.history.assign(1, made);
    load_dressed_models(f.world, *r);
    r->studio_records.clear();
    f.frame(*r, draw_studio);
    Picture p;
    const std::uint32_t x0 = static_cast<std::uint32_t>(ui::screens::creator::kCreatorSlot) * ui::portrait::kLargeSide;
    p.rgba = ov_render::testing::read_layer_rgba(*r, 0, x0, 0, 512, 512);
    for (std::uint32_t y = 0; y < 512; ++y) {
      for (std::uint32_t x = 0; x < 512; ++x) {
        if (p.rgba[(std::size_t{y} * 512 + x) * 4 + 3] < 128) continue;
        p.opaque += 1;
        p.top = std::min(p.top, y);
        p.bottom = std::max(p.bottom, y);
      }
    }
    return p;
  };
  const Picture white = paint(10, 4, 12);  // long hair, a full beard
  const Picture black = paint(10, 4, 0);
  const Picture bald = paint(0, 0, 0);
  for (const Picture* p : {&white, &black, &bald}) {
    ASSERT_GT(p->opaque, 512u * 512u / 40u) << "the knight stands in the slot";
    ASSERT_GT(p->bottom, p->top + 200u);
  }
  const std::uint32_t tall = white.bottom - white.top;
  const std::uint32_t crown = white.top + tall / 20;   // the top of the head
  const std::uint32_t feet = white.bottom - tall / 20;  // the boots
  const double head_white = white.mean(white.top, crown), head_black = black.mean(black.top, crown);
  const double feet_white = white.mean(feet, white.bottom + 1), feet_black = black.mean(feet, black.bottom + 1);
  EXPECT_GT(head_white - head_black, 25.0) << "the hair's colour shows on the head: " << head_white << " against "
                                             << head_black;
  EXPECT_LT(std::abs(feet_white - feet_black), 12.0) << "the boots do not take it: " << feet_white << " against "
                                                     << feet_black;
  EXPECT_GT(black.opaque, bald.opaque + 400u) << "the hair and beard cover more of the slot: " << black.opaque
                                              << " against " << bald.opaque;
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A panel's portrait painted through the stand-in while the dressed bodies are loading is painted again, on the
// dressed body, once they are loaded, and then stays.
TEST_F(PortraitPainting, ACellPaintedWhileTheBodiesLoadIsPaintedAgainOnceTheyAreLoaded) {
  ov_ecs::World world;
  load_dressed_models(world, *r, false);
  ui::portrait::PortraitState& cache = portrait_state(world);
  ui::portrait::PortraitDesc desc;
  desc.appearance = looks_with(4, 2);
  const auto frame = [&] {
    ui::portrait::portrait_of(cache, desc);
    r->studio_records.clear();
    const std::size_t queued = paint_frame(world, *r);
    draw_studio();
    return queued;
  };
  ASSERT_EQ(frame(), 1u);
  EXPECT_EQ(frame(), 0u);
  EXPECT_TRUE(ui::portrait::portrait_of(cache, desc)) << "the stand-in's painting shows meanwhile";
  auto& registry = world.resource_mut<models::ModelRegistry>();
  for (const std::string_view name : sample::kSampleKnight) {
    models::ModelEntry& entry = registry.entries.at(ov_assets::baked_model_path(name).path);
    entry.load = models::Loaded{std::move(std::get<models::Ready>(entry.load).model)};
  }
  ui::portrait::portrait_of(cache, desc);
  r->studio_records.clear();
  ASSERT_EQ(paint_frame(world, *r), 1u) << "painted again";
  ASSERT_EQ(r->studio_records.size(), 1u);
  ASSERT_EQ(r->studio_records[0].figures.size(), 2u) << "on the dressed body, with the kit";
  EXPECT_NE(r->studio_records[0].figures[0].sheet, people::kKnightSheet);
  draw_studio();
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(frame(), 0u) << "painted once";
  EXPECT_TRUE(ui::portrait::portrait_of(cache, desc));
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::game
