/*
 * Drives the cell cache without a renderer, with `sync_portraits` standing for the passing of a
 * frame. The tests pin the cell rectangles, the hash and its byte order, the two-per-frame
 * painting and the choice of a cell to evict. The large live slots are not exercised.
 */
#include "ov_app/ui/portrait.hpp"

#include <gtest/gtest.h>

namespace ov_app::ui::portrait {
namespace {

// For faces 0 to 31 the skin only runs from 0 to 5, so it is the expression byte that makes each
// knight a different portrait.
PortraitDesc knight(std::uint8_t face, std::vector<PortraitGear> gear = {}) {
  PortraitDesc d;
  d.appearance.fields[ov_rules::looks::kExpression] = face;
  d.appearance.fields[ov_rules::looks::kSkin] = static_cast<std::uint8_t>(face / 6);
  d.gear = std::move(gear);
  return d;
}

// Asks for `desc` and runs the frame sync until it is painted; returns how many frames that took.
int frames_until_ready(PortraitState& state, const PortraitDesc& desc) {
  for (int frame = 0; frame < 10; ++frame) {
    if (portrait_of(state, desc)) return frame;
    sync_portraits(state);
  }
  return -1;
}

TEST(Portraits, SlotNineSitsInTheSecondRowOfTheLowerHalf) {
  const std::array<float, 4> uv = cell_uv(9);
  EXPECT_FLOAT_EQ(uv[0], 128.0f / 1024);
  EXPECT_FLOAT_EQ(uv[1], 640.0f / 1024);
  EXPECT_FLOAT_EQ(uv[2], 256.0f / 1024);
  EXPECT_FLOAT_EQ(uv[3], 768.0f / 1024);
  // Compared exactly, which works because these eighths have exact float values.
  EXPECT_EQ(cell_uv(31), (std::array<float, 4>{0.875f, 0.875f, 1.0f, 1.0f}));
}

TEST(Portraits, APortraitIsReadyOnTheSecondFrameAndThenKeepsItsCell) {
  PortraitState state;
  const PortraitDesc d = knight(1);
  EXPECT_EQ(frames_until_ready(state, d), 2);  // asked, painted, ready
  EXPECT_EQ(portrait_of(state, d), cell_uv(0));
  EXPECT_EQ(state.slots.size(), 1u);
}

TEST(Portraits, GearVariantsAndExtraBytesAreOtherPortraitsAndOneDescriptionSharesItsCell) {
  PortraitState state;
  const PortraitDesc a = knight(1, {{.item = 4, .variant = 1}});
  const PortraitDesc b = knight(1, {{.item = 4, .variant = 2}});
  PortraitDesc c = knight(1, {{.item = 4}});
  EXPECT_NE(portrait_hash(a), portrait_hash(b));
  EXPECT_NE(portrait_hash(a), portrait_hash(c));
  PortraitDesc d = c;
  d.extra[4] = 1;
  EXPECT_NE(portrait_hash(c), portrait_hash(d));
  PortraitDesc helmet = c;
  helmet.appearance.helmet = 1;
  EXPECT_NE(portrait_hash(c), portrait_hash(helmet));
  // The results are ignored: asking alone takes a cell, which is what the count below checks.
  portrait_of(state, a);
  portrait_of(state, b);
  portrait_of(state, a);  // a second screen asking the same frame
  EXPECT_EQ(state.slots.size(), 2u);
}

TEST(Portraits, TheHashFollowsTheWrittenByteOrder) {
  // Empty looks, no gear: seventeen zero bytes, the helmet byte and five extra zeros.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < 23; ++i) h = (h ^ 0) * 0x100000001b3ull;
  EXPECT_EQ(portrait_hash(PortraitDesc{}), h);
  PortraitDesc one;
  one.gear = {{.item = 0}};
  // Item 0 enters as 1, and the missing variant follows as its own step, continuing from the empty
  // description's hash.
  h = (h ^ 1) * 0x100000001b3ull;
  h = (h ^ 0x100000000ull) * 0x100000001b3ull;
  EXPECT_EQ(portrait_hash(one), h);
}

TEST(Portraits, AThirtyThirdPortraitAskedInAFullFrameGetsNothingAndEvictsNone) {
  PortraitState state;
  for (std::uint8_t i = 0; i < 32; ++i) portrait_of(state, knight(i));
  ASSERT_EQ(state.slots.size(), 32u);
  // All 32 cells carry the current frame number, so even the oldest counts as in use.
  EXPECT_EQ(portrait_of(state, knight(40)), std::nullopt);
  for (std::uint8_t i = 0; i < 32; ++i) EXPECT_EQ(state.slots[i].hash, portrait_hash(knight(i)));
  // A frame later the first two cells are being painted and the third was not asked for again: it gives way.
  sync_portraits(state);
  // Starts at 3 to leave cell 2 with frame 0 while cells 3 to 31 move to frame 1. Cells 0 and 1
  // are just as old but are being painted, so only cell 2 can go.
  for (std::uint8_t i = 3; i < 32; ++i) portrait_of(state, knight(i));
  portrait_of(state, knight(40));
  EXPECT_EQ(state.slots[2].hash, portrait_hash(knight(40)));
  EXPECT_FALSE(state.slots[2].ready);
}

TEST(Portraits, TheFrameSyncPaintsTwoCellsAFrame) {
  PortraitState state;
  for (std::uint8_t i = 0; i < 3; ++i) portrait_of(state, knight(i));
  PaintList first = sync_portraits(state);
  ASSERT_EQ(first.count, 2u);
  EXPECT_EQ(first.slots[0], 0u);
  EXPECT_EQ(first.slots[1], 1u);
  PaintList second = sync_portraits(state);
  ASSERT_EQ(second.count, 1u);
  EXPECT_EQ(second.slots[0], 2u);
  EXPECT_TRUE(state.slots[0].ready);
  EXPECT_TRUE(state.slots[1].ready);
  // Nothing is left to pick, yet this call is still needed: it turns cell 2, marked by the second
  // sync, ready.
  EXPECT_EQ(sync_portraits(state).count, 0u);
  EXPECT_TRUE(state.slots[2].ready);
  EXPECT_EQ(state.frame, 3u);
}

}  // namespace
}  // namespace ov_app::ui::portrait
