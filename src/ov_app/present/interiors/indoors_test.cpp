/*
 * Checks the numbers that make up the indoor light and how they are handed to the renderer. The
 * first tests work out daylight, lamp and fire strengths, flame colours and door openings by hand.
 * The next ones write shelter lists of changing length over each other, and compare light blocks
 * in full and by their counted rows. The last one goes through a real offscreen renderer and
 * counts buffer writes, to show that an unchanged block costs none.
 */
#include "ov_app/present/interiors/indoors.hpp"

#include "ov_app/present/lights/lamps.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

namespace ov_app::interiors {
namespace {

TEST(IndoorLight, DaylightAndTheWeathersShare) {
  EXPECT_NEAR(indoor_daylight(0.48), 0.5, 1e-12);
  EXPECT_EQ(indoor_daylight(0.2), 1.0);
  EXPECT_EQ(indoor_daylight(0.7), 0.0);
  // -0.8 less its floor of -1 is 0.2, the daytime hour tested above.
  EXPECT_EQ(indoor_daylight(-0.8), 1.0) << "taken modulo 1";
  ov_world::sky::Weather w;
  w.clouds = 1.0f;
  // Mist counts only above 0.3, so the clouds alone weigh in: g = 0.35 and the share is 1 - 0.55 ×
  // 0.35 = 0.8075.
  w.mist = 0.3f;
  const IndoorDay lit = indoor_day(0.2, w);
  EXPECT_FLOAT_EQ(lit.day[0], static_cast<float>(0.82 * 0.8075));
  EXPECT_FLOAT_EQ(lit.day[2], static_cast<float>(0.8075));
  // The dim light is 0.12 of the day's light in the same channel plus a fixed base, here 0.020 for
  // green.
  EXPECT_FLOAT_EQ(lit.dim[1], static_cast<float>(0.90 * 0.8075) * 0.12f + 0.020f);
  EXPECT_EQ(lit.day[3], 0.0f);
  const IndoorDay dark = indoor_day(0.7, {});
  EXPECT_EQ(dark.day[0], 0.0f);
  // At night the share is 0, so only the base of the blue channel is left.
  EXPECT_FLOAT_EQ(dark.dim[2], 0.028f);
}

TEST(IndoorLight, StrengthsFollowTheScheduleAtTheBuilding) {
  lights::LightBlock block;
  block.night = 0.8f;
  block.gloom = 0.5f;
  block.hour = 22.0f;
  const IndoorStrengths none = indoor_strengths(nullptr, block);
  EXPECT_FLOAT_EQ(static_cast<float>(none.lamp), 0.8f);
  // Without a schedule the fire is 0.7 × 0.8 + 0.3 = 0.86.
  EXPECT_FLOAT_EQ(static_cast<float>(none.fire), 0.86f);
  lights::BuildingLight spot;
  spot.wake = 6.0f;
  spot.bed = 22.0f;
  spot.gloom_threshold = 0.4f;
  const IndoorStrengths after = indoor_strengths(&spot, block);
  // The hours run from `wake` up to but not including `bed`. Outside them the gloom ramp is not
  // applied, although 0.5 is above the threshold of 0.4, and the lamp falls to 0.8 × 0.12 = 0.096.
  EXPECT_FLOAT_EQ(static_cast<float>(after.lamp), 0.8f * 0.12f) << "the bed hour itself is outside the hours";
  EXPECT_EQ(after.fire, 0.25);
  block.night = 0.0f;
  block.hour = 12.0f;
  const IndoorStrengths gloomy = indoor_strengths(&spot, block);
  // With night at 0 the lamp's base is 0, so the larger of the two is the gloom ramp: the gloom is
  // 0.1 past the threshold, on a ramp 0.15 wide.
  EXPECT_NEAR(gloomy.lamp, 0.42 * lights::smooth01(0.1 / 0.15), 1e-6);
  EXPECT_FLOAT_EQ(static_cast<float>(gloomy.fire), 0.3f);
}

TEST(IndoorLight, HearthsBurnOrangeAndOtherLightsYellow) {
  EXPECT_EQ(flame_factors("hearth"), (std::array<double, 3>{1.0, 0.5, 0.2}));
  EXPECT_EQ(flame_factors("firePit"), (std::array<double, 3>{1.0, 0.5, 0.2}));
  EXPECT_EQ(flame_factors("lantern"), (std::array<double, 3>{1.0, 0.66, 0.34}));
  // An empty optional equals none of the fire kinds, so it falls through to the yellow factors.
  EXPECT_EQ(flame_factors(std::nullopt), (std::array<double, 3>{1.0, 0.66, 0.34}));
}

TEST(IndoorLight, DoorsOpenByMoreThanFiveHundredthsLetDaylightIn) {
  // Both sides are compared in single precision, where 0.05 equals the limit, and the limit itself
  // still counts as shut.
  EXPECT_FALSE(door_opening(0.05, 1.0, 2.0).has_value());
  ASSERT_TRUE(door_opening(0.06, 1.0, 2.0).has_value());
  EXPECT_DOUBLE_EQ(*door_opening(0.06, 1.0, 2.0), 0.12);
  EXPECT_DOUBLE_EQ(door_turn(0.5), 0.935);
  // Exact equality holds because `door_turn` returns early from 1.0 on and does not add a rounded
  // sine of π.
  EXPECT_EQ(door_turn(1.0), 1.0);
  EXPECT_EQ(door_turn(0.0), 0.0);
}

TEST(IndoorLight, AtMostThirtyTwoSheltersAreHandedOver) {
  std::vector<ShelterBox> boxes(40);
  // Box i starts with i + 1, so the value found in a row tells which box was written there.
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i][0][0] = static_cast<float>(i + 1);
  ov_render::View view;
  // Row 63 is the second row of the last box that fits. `shelter_n` is still 0, so the clearing
  // step does not reach it; it becomes zero because box 31 is copied over it.
  view.shelter[63] = {9, 9, 9, 9};
  hand_shelters(view, boxes);
  EXPECT_EQ(view.shelter_n[0], 32.0f);
  EXPECT_EQ(view.shelter[62][0], 32.0f);
  EXPECT_EQ(view.shelter[63], (ov_render::Vec4{}));
  hand_shelters(view, std::span(boxes).first(3));
  EXPECT_EQ(view.shelter_n[0], 3.0f);
  // Row 6 is the first row of box 3, the first one past the new count. The writer clears boxes 3
  // to 31 because the count it left before was 32.
  EXPECT_EQ(view.shelter[6], (ov_render::Vec4{})) << "earlier boxes cleared";
}

// The rows the main view copies hold what the view's own fields get, for none, a few and more than fit,
// each over the rows of a longer list before it.
TEST(IndoorLight, TheViewRowsHoldTheSheltersAsTheViewDoes) {
  std::vector<ShelterBox> boxes(40);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    boxes[i][0] = {static_cast<float>(i + 1), 1, 2, 3};
    boxes[i][1] = {4, 5, 6, static_cast<float>(i + 100)};
  }
  std::array<ov_render::Vec4, 65> rows{};
  ov_render::View view;
  // The order matters: 3 after 40 and 0 after 3 have rows to clear, 32 after 0 fills them again,
  // and 5 after 32 clears once more. The 40 is cut to 32.
  for (const std::size_t n : {std::size_t{40}, std::size_t{3}, std::size_t{0}, std::size_t{32}, std::size_t{5}}) {
    hand_shelters(rows, std::span(boxes).first(n));
    hand_shelters(view, std::span(boxes).first(n));
    // Each write over the last leaves the bytes a write into a new record gives.
    ov_render::View fresh;
    // A new view has no earlier boxes, so it shows what the rows must be whatever was written
    // before.
    hand_shelters(fresh, std::span(boxes).first(n));
    EXPECT_EQ(rows[0], fresh.shelter_n) << n;
    EXPECT_EQ(view.shelter_n, fresh.shelter_n) << n;
    for (std::size_t k = 0; k < fresh.shelter.size(); ++k) {
      EXPECT_EQ(rows[1 + k], fresh.shelter[k]) << n << " " << k;
      EXPECT_EQ(view.shelter[k], fresh.shelter[k]) << n << " " << k;
    }
  }
}

TEST(IndoorLight, BlocksDifferNumberByNumberAndANanAlwaysDiffers) {
  ov_render::Indoors a;
  ov_render::Indoors b;
  EXPECT_FALSE(blocks_differ(a, b));
  // The counts are all zero here, yet the change is seen: `blocks_differ` reads every row, counted
  // or not.
  b.flame_col[31][2] = 1.0f;
  EXPECT_TRUE(blocks_differ(a, b));
  b = a;
  b.count[3] = 1;
  EXPECT_TRUE(blocks_differ(a, b));
  a.room[0][0] = std::numeric_limits<float>::quiet_NaN();
  // A NaN is not equal to itself, so even a block compared with itself counts as different.
  EXPECT_TRUE(blocks_differ(a, a));
  ov_render::Indoors z;
  ov_render::Indoors negative;
  negative.day[0] = -0.0f;
  EXPECT_FALSE(blocks_differ(z, negative)) << "by value";
  // Copies of a filled block are the same, and stay so until one number in the last row changes.
  ov_render::Indoors filled;
  filled.count = {3, 1, 0, 2};
  for (std::size_t i = 0; i < filled.room.size(); ++i) filled.room[i] = {static_cast<float>(i), -1.5f, 2.0f, 0.25f};
  ov_render::Indoors copy = filled;
  EXPECT_FALSE(blocks_differ(filled, copy));
  // There is no tolerance: a change as small as 1e-30 in the last lane is enough.
  copy.flame_col[31][3] = 1e-30f;
  EXPECT_TRUE(blocks_differ(filled, copy));
}

TEST(IndoorLight, CountedBlocksDifferAsBlocksDifferWhenTheRowsPastTheCountsAreZero) {
  // A built block: two buildings, three rooms, one opening, two flames, nothing past the counts.
  ov_render::Indoors built;
  // The lanes are buildings, rooms, openings and flames, in that order. `counted_blocks_differ`
  // takes the length of each list from them.
  built.count = {2, 3, 1, 2};
  built.day = {0.8f, 0.7f, 0.6f, 0.0f};
  for (std::size_t i = 0; i < 2; ++i) {
    built.place[i] = {1.0f + static_cast<float>(i), 2.0f, 0.5f, 0.5f};
    built.index[i] = {static_cast<std::uint32_t>(i), 1, 0, 65536};
    built.flame_at[i] = {3.0f, 4.0f, 5.0f, 6.0f};
  }
  for (std::size_t i = 0; i < 3; ++i) built.room[i] = {-2.0f, -1.0f, 2.0f, static_cast<float>(i)};
  built.open_at[0] = {7.0f, 8.0f, 9.0f, 1.0f};
  struct Case {
    const char* name;
    void (*change)(ov_render::Indoors&);
  };
  // Each change keeps the rows past the counts zero, as the counted compare requires. That is why
  // the case with one room less also empties row 2, and the one with an opening more raises the
  // count along with its row.
  const Case cases[] = {
      {"the same block", [](ov_render::Indoors&) {}},
      {"a counted room moved", [](ov_render::Indoors& b) { b.room[2][3] = 2.5f; }},
      {"the last counted flame's colour", [](ov_render::Indoors& b) { b.flame_col[1][2] = 1e-30f; }},
      {"the day's light", [](ov_render::Indoors& b) { b.day[1] = 0.71f; }},
      {"the dim light", [](ov_render::Indoors& b) { b.dim[3] = 1.0f; }},
      {"a building's index", [](ov_render::Indoors& b) { b.index[1][3] = 2 * 65536; }},
      {"a building's reach", [](ov_render::Indoors& b) { b.reach[1][2] = 4.0f; }},
      {"one room less", [](ov_render::Indoors& b) { b.count[1] = 2; b.room[2] = {}; }},
      {"an opening more", [](ov_render::Indoors& b) { b.count[2] = 2; b.open_dir[1] = {1.0f, 0.0f, 0.0f, 0.0f}; }},
      {"a NaN in a counted row", [](ov_render::Indoors& b) { b.span[0][0] = std::numeric_limits<float>::quiet_NaN(); }},
      {"a negative zero for a zero", [](ov_render::Indoors& b) { b.open_dir[0][0] = -0.0f; }},
  };
  for (const Case& c : cases) {
    ov_render::Indoors changed = built;
    c.change(changed);
    EXPECT_EQ(counted_blocks_differ(built, changed), blocks_differ(built, changed)) << c.name;
    // Comparing a block with itself matters for the NaN case, where both functions must still
    // report a difference.
    EXPECT_EQ(counted_blocks_differ(changed, changed), blocks_differ(changed, changed)) << c.name;
  }
  ov_render::Indoors moved = built;
  moved.room[2][3] = 2.5f;
  // Agreement alone would also hold if both functions always gave the same answer, so one known
  // difference is checked outright.
  EXPECT_TRUE(counted_blocks_differ(built, moved)) << "the case table compares something";
}

TEST(IndoorLightGpu, IdenticalFramesWriteTheBufferOnce) {
  auto renderer = ov_render::testing::offscreen_renderer(8, 8);
  // Lives across the frames, while the record in `hand` is new each time. An unchanged block
  // therefore leaves the slot empty and the prepare step has nothing to write.
  std::optional<ov_render::Indoors> last;
  ov_render::Indoors block;
  block.count = {1, 2, 0, 0};
  block.day = {0.5f, 0.5f, 0.5f, 0.0f};
  // One frame: the block handed, then the renderer's prepare step that writes what was handed.
  const auto hand = [&] {
    ov_render::models::InteriorsHandOver record;
    const bool handed = hand_indoors(record.indoors, block, last);
    ov_render::prepare_interiors(*renderer, record);
    EXPECT_FALSE(record.indoors.has_value()) << "the prepare step empties the slot";
    return handed;
  };
  (void)ov_render::timing::take_frame_counts();
  EXPECT_TRUE(hand());
  EXPECT_FALSE(hand());
  const auto counts = ov_render::timing::take_frame_counts();
  // Two frames, one write: the second found the block equal to `last`. The bytes are those of the
  // whole block, since a hand-over is never partial.
  EXPECT_EQ(counts.queue_writes, 1u);
  EXPECT_EQ(counts.queue_write_bytes, 4656u);
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
  block.day[0] = 0.25f;
  EXPECT_TRUE(hand());
  EXPECT_EQ(ov_render::timing::take_frame_counts().queue_writes, 1u) << "a changed block is written again";
  // Only the counted rows are compared: a change in the second counted room is seen, and so is a room less.
  block.room[1] = {1.0f, 2.0f, 3.0f, 4.0f};
  // Two rooms are counted, so row 1 is still inside the compared range.
  EXPECT_TRUE(hand());
  EXPECT_FALSE(hand());
  block.count[1] = 1;
  // The row is emptied together with the lower count, because rows past the counts must be zero
  // for the counted compare.
  block.room[1] = {};
  EXPECT_TRUE(hand());
  // The changed room and the removed one give a write each; the repeated frame between them gives
  // none.
  EXPECT_EQ(ov_render::timing::take_frame_counts().queue_writes, 2u);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(std::memcmp(&*last, &block, sizeof(block)), 0) << "the block written is the one kept";
}

}  // namespace
}  // namespace ov_app::interiors
