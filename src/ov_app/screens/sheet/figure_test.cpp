/*
 * Checks the knight's portrait slot through the frames of its life: asked for, painted, shown,
 * changed and let go. The tests play both sides, calling `figure` as the sheet does and
 * `sync_portraits` as the frame sync does, so the order of these calls stands for the passing of
 * frames. No picture is painted; what counts is the byte returned, the slot's fields and the list
 * of slots to paint.
 */
#include "ov_app/screens/sheet/figure.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace ov_app::ui::screens::sheet {
namespace {

using portrait::HeldItem;

FigureLook knight() {
  FigureLook look;
  look.looks.fields[ov_rules::looks::kSkin] = 2;
  look.worn = {1, 2, 0, 0, 0};
  look.held = {HeldItem{.grip = portrait::kGripBlade}};
  return look;
}

// A slot the frame sync has painted with `look` at `yaw` and `clock`: asked, painted, ready.
portrait::PortraitState painted(const FigureLook& look, float yaw, float clock) {
  portrait::PortraitState state;
  figure(state.large[kSheetSlot], look, yaw, clock);
  portrait::sync_portraits(state);
  // The first sync lists the slot for painting and the second marks that painting as ready. After
  // one sync alone `figure` would still return `kFigureWaiting`.
  portrait::sync_portraits(state);
  return state;
}

TEST(SheetFigure, TheFirstAskWaitsAndIsPaintedInItsFrameThenShown) {
  portrait::PortraitState state;
  portrait::LargeSlot& slot = state.large[kSheetSlot];
  EXPECT_EQ(figure(slot, knight(), -0.35f, 0.0f), kFigureWaiting);
  EXPECT_TRUE(slot.present);
  EXPECT_TRUE(slot.redraw);
  const portrait::PaintList first = portrait::sync_portraits(state);
  EXPECT_TRUE(first.large[kSheetSlot]);
  EXPECT_FALSE(first.large[1]);
  EXPECT_EQ(first.count, 0u);
  EXPECT_EQ(figure(slot, knight(), -0.35f, 0.0f), kFigureWaiting) << "painted this frame, shown from the next";
  // This sync lists nothing to paint, yet it is needed: it is the one that turns the waiting
  // picture into a shown one.
  EXPECT_FALSE(portrait::sync_portraits(state).large[kSheetSlot]) << "nothing changed: not painted again";
  EXPECT_EQ(figure(slot, knight(), -0.35f, 0.0f), kFigureShown);
  EXPECT_EQ(slot.yaw, -0.35f);
  EXPECT_EQ(slot.held, knight().held);
  EXPECT_EQ(slot.worn, knight().worn);
}

// What asks for a new painting of a shown knight, and what does not.
TEST(SheetFigure, ATurnALookOrAClockStepPaintsHimAgain) {
  // `change` alters the look before the second ask, with null leaving it as it was; `again` tells
  // whether a new painting is expected.
  struct Case {
    std::string_view name;
    float yaw, clock;
    void (*change)(FigureLook&);
    bool again;
  };
  // The slot was painted at yaw 0.5 and clock 1.0, and each case departs from that in at most one
  // thing, so a failure points to its cause.
  const Case cases[] = {
      {"nothing changed", 0.5f, 1.0f, nullptr, false},
      {"a clock less than a step on", 0.5f, 1.0f + 0.5f * kFigureStep, nullptr, false},
      {"a clock more than a step on", 0.5f, 1.0f + 1.5f * kFigureStep, nullptr, true},
      {"a clock gone back (opened again)", 0.5f, 0.0f, nullptr, true},
      {"a turn", 0.51f, 1.0f, nullptr, true},
      {"the helmet", 0.5f, 1.0f, [](FigureLook& l) { l.looks.helmet = 1; }, true},
      {"another armour", 0.5f, 1.0f, [](FigureLook& l) { l.worn[0] = 3; }, true},
      {"the bow in hand", 0.5f, 1.0f, [](FigureLook& l) { l.held = {HeldItem{.grip = portrait::kGripUpright}}; }, true},
      {"a glow", 0.5f, 1.0f, [](FigureLook& l) { l.held[0].colour = 0xA8D8FF; }, true},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, so that no case starts from the painting of the one before.
    portrait::PortraitState state = painted(knight(), 0.5f, 1.0f);
    FigureLook look = knight();
    if (c.change != nullptr) c.change(look);
    const std::uint8_t shown = figure(state.large[kSheetSlot], look, c.yaw, c.clock);
    // The slot already holds a painting, so a change gives `kFigureBehind`, with the old picture
    // still up, and not `kFigureWaiting`.
    EXPECT_EQ(shown, c.again ? kFigureBehind : kFigureShown) << c.name;
    EXPECT_EQ(state.large[kSheetSlot].redraw, c.again) << c.name;
    if (c.again) {
      EXPECT_EQ(state.large[kSheetSlot].yaw, c.yaw) << c.name;
      EXPECT_EQ(state.large[kSheetSlot].time, c.clock) << c.name;
      EXPECT_TRUE(portrait::sync_portraits(state).large[kSheetSlot]) << c.name;
      // Asking with the same values while the painting is under way still shows the old picture;
      // the next sync brings the new one.
      EXPECT_EQ(figure(state.large[kSheetSlot], look, c.yaw, c.clock), kFigureBehind) << c.name << ": being painted";
      portrait::sync_portraits(state);
      EXPECT_EQ(figure(state.large[kSheetSlot], look, c.yaw, c.clock), kFigureShown) << c.name;
    }
  }
}

TEST(SheetFigure, ALetGoSlotIsNotPaintedAndWaitsAgainWhenAskedAnew) {
  portrait::PortraitState state = painted(knight(), 0.0f, 0.0f);
  portrait::release_large(state, kSheetSlot);
  EXPECT_FALSE(state.large[kSheetSlot].present);
  EXPECT_FALSE(portrait::sync_portraits(state).large[kSheetSlot]);
  // Look, turn and clock equal those of the last painting, so only the release can be the reason
  // for waiting.
  EXPECT_EQ(figure(state.large[kSheetSlot], knight(), 0.0f, 0.0f), kFigureWaiting) << "no stale picture";
  EXPECT_TRUE(portrait::sync_portraits(state).large[kSheetSlot]);
}

TEST(SheetFigure, ThePictureShowsTheMiddleOfTheSlotAsWideAsItsShape) {
  const std::array<float, 4> slot = portrait::large_uv(kSheetSlot);
  EXPECT_EQ(slot, (std::array<float, 4>{0.0f, 0.0f, 0.5f, 0.5f}));
  EXPECT_EQ(portrait::large_uv(1), (std::array<float, 4>{0.5f, 0.0f, 1.0f, 0.5f}));
  const std::array<float, 4> uv = figure_uv(180, 252);
  // The strip is 0.5 × 180 / 252 = 0.357 wide around the slot's middle at 0.25, so it runs from
  // about 0.071 to 0.429 at full height.
  EXPECT_NEAR(uv[2] - uv[0], 0.5f * 180.0f / 252.0f, 1e-6f);
  EXPECT_NEAR((uv[0] + uv[2]) / 2, 0.25f, 1e-6f);
  EXPECT_EQ(uv[1], 0.0f);
  EXPECT_EQ(uv[3], 0.5f);
  // 300 / 200 = 1.5 is held to 1, which gives the whole slot.
  EXPECT_EQ(figure_uv(300, 200), slot) << "never wider than the slot";
}

}  // namespace
}  // namespace ov_app::ui::screens::sheet
