/*
 * Runs the settling pass on small hand-built chunks and compares the result with warps computed
 * directly by the buildings library. Expected values come from the same draw list as the chunk,
 * through `plan_settling`, `find_settle`, `warp_point` and `warp_instance`. What is checked is
 * therefore the pass's own choices: the point at which it looks for a building, the warp mode,
 * when it cuts, and where the new pieces go. The pass changes the chunk in place, so the originals
 * are copied or written out again for the comparison.
 */
#include "ov_world/kit_settling.hpp"

#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_buildings/settle.hpp"
#include "ov_buildings/settle_warp.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_world::kit_settling {
namespace {

using chunk_data::ChunkData;
using chunk_data::Placement;
namespace settle = ov_buildings::settle;

// The whole name has to match: "town/kit#v10" begins with "town/kit#v1" yet belongs to family 0,
// and one trailing space turns a kit name into family 2. A prefix comparison would fail both.
TEST(KitPieces, FamiliesFollowTheModelNameExactly) {
  EXPECT_EQ(kit_family("town/kit#v0"), 1);
  EXPECT_EQ(kit_family("town/kit#v1"), 1);
  EXPECT_EQ(kit_family("town/kit#v4"), 0);
  EXPECT_EQ(kit_family("town/kit#v9"), 0);
  EXPECT_EQ(kit_family("town/kit#v10"), 0);
  EXPECT_EQ(kit_family("town/kit#v2"), 2);
  EXPECT_EQ(kit_family("town/kit#v1 "), 2);
  EXPECT_EQ(kit_family("rock"), 2);
}

// A chunk with one settled house (8 × 6 m, 3 m walls, 3 m roof rise) whose corner stands at (20, 10, 20).
ChunkData house_chunk() {
  ov_buildings::draws::KitDraws draws;
  draws.frames.push_back(ov_buildings::sample::turned(7, 20, 10, 20));
  ov_buildings::sample::add_house(draws, 0, {.length = 12, .width = 8, .wall_height = 4, .roof_rise = 4});
  ChunkData data;
  data.kit_draws = std::make_shared<const ov_buildings::draws::KitDraws>(std::move(draws));
  // `piece` refers to these names by index, so their order matters: index 0 is family 1, index 1
  // is family 0, and 2 and 3 are family 2.
  data.model_names = {"town/kit#v1", "town/kit#v4", "town/kit#v2", "rock"};
  return data;
}

// The rotation is the identity and the length goes into the x scale, so the piece runs from `at`
// along +x for `length` metres. Variation, tint and flags are not zero, so a cut that failed to
// copy variation or flags would show.
Placement piece(std::uint16_t model, std::array<float, 3> at, float length) {
  return Placement{.rotation = {0, 0, 0, 1},
                   .position = at,
                   .scale = {length, 1, 1},
                   .variation = 77,
                   .tint = {0.5f, 0.5f, 0.5f},
                   .model = model,
                   .flags = 3};
}

TEST(KitPieces, MovesPiecesWithTheirBuildingAndCutsLongBentOnes) {
  ChunkData data = house_chunk();
  const settle::SettleSet set = settle::plan_settling(*data.kit_draws);
  data.placements = {piece(0, {20.5f, 12.5f, 21}, 9), piece(1, {21, 12, 21}, 1.5f), piece(2, {21, 12, 22}, 9),
                     piece(3, {60, 1, 60}, 1)};
  // Kept because the pass overwrites the placements, while the expected warps need the unsettled
  // position, rotation and scale.
  const std::vector<Placement> before = data.placements;
  settle_kit_pieces(data);

  // The long kit piece: its middle decides the building; it is cut when its settled middle leaves the line.
  const Placement& p0 = before[0];
  // The lookup point is the middle of the unsettled piece, 20.5 + 9 / 2 = 25, not its start.
  const settle::BuildingSettle* b = settle::find_settle(set, {25, 12.5f, 21});
  ASSERT_NE(b, nullptr);
  const auto at = [&](double t) { return settle::warp_point(*b, {20.5 + 9 * t, 12.5, 21}); };
  const auto mid = at(0.5), start = at(0), end = at(1);
  // How far the settled middle lies from the midpoint of the settled ends. A building that only
  // shifted or tilted the piece as a straight line would give 0.
  const double off =
      std::hypot(mid[0] - (start[0] + end[0]) / 2, mid[1] - (start[1] + end[1]) / 2, mid[2] - (start[2] + end[2]) / 2);
  // With a bend above 0.02 m the 9 m piece becomes six of 1.5 m. The check below fails if the
  // fixture no longer bends enough, so the uncut case cannot pass unnoticed.
  const std::size_t pieces = off > 0.02 ? 6 : 1;
  EXPECT_EQ(pieces, 6u) << "the house bends a 9 m wall piece by " << off;
  // One placement is replaced by six, so four become 4 + 6 - 1 = 9.
  ASSERT_EQ(data.placements.size(), 4 + pieces - 1);
  for (std::size_t k = 0; k < pieces; ++k) {
    // The first part takes over the original's index and the others are appended after the four
    // originals: k = 1 is at index 4 and k = 5 at index 8. Indices 1 to 3 keep their placements.
    const Placement& got = k == 0 ? data.placements[0] : data.placements[3 + k];
    // Starts are spaced evenly along the unsettled piece; for k = 2 that is 20.5 + 9 × 2 / 6 =
    // 23.5.
    const float start_x = 20.5f + 9.0f * static_cast<float>(k) / static_cast<float>(pieces);
    // Parts are warped with the building found at the whole piece's middle, without a new lookup
    // for each part.
    const auto expected = settle::warp_instance(*b, {start_x, 12.5f, 21}, p0.rotation,
                                                {9.0f / static_cast<float>(pieces), 1, 1}, settle::WarpMode::SpanThick);
    // Compared exactly, so a change to the order of the float arithmetic in the pass can fail here
    // even if the piece looks the same.
    EXPECT_EQ(got.position, expected.position) << k;
    EXPECT_EQ(got.rotation, expected.rotation) << k;
    EXPECT_EQ(got.scale, expected.scale) << k;
    EXPECT_EQ(got.variation, 77u);
    EXPECT_EQ(got.model, 0);
    EXPECT_EQ(got.flags, 3);
  }

  // A short kit piece is moved whole.
  const auto short_expected = settle::warp_instance(*settle::find_settle(set, {21.75f, 12, 21}), {21, 12, 21},
                                                    before[1].rotation, before[1].scale, settle::WarpMode::Span);
  // The building was looked up at this piece's middle, 21 + 1.5 / 2 = 21.75. Its model is family
  // 0, which warps as `Span`, where family 1 uses `SpanThick`.
  EXPECT_EQ(data.placements[1].position, short_expected.position);
  EXPECT_EQ(data.placements[1].scale, short_expected.scale);
  // Other models, whatever their name, are found at their position and moved as plain models, never cut.
  const auto plain = settle::warp_instance(*settle::find_settle(set, {21, 12, 22}), {21, 12, 22}, before[2].rotation,
                                           before[2].scale, settle::WarpMode::Plain);
  // This piece is 9 m long like the first, but its model is family 2, so it stays one placement.
  EXPECT_EQ(data.placements[2].position, plain.position);
  EXPECT_EQ(data.placements[2].scale, plain.scale);
  // Far from every building nothing changes.
  EXPECT_EQ(data.placements[3], before[3]);
}

TEST(KitPieces, CutsAtMostTwelvePieces) {
  ChunkData data = house_chunk();
  const settle::SettleSet set = settle::plan_settling(*data.kit_draws);
  // The piece runs from x = 12 to x = 42, so its middle, which picks the building, is at 27.
  data.placements = {piece(0, {12, 14, 21}, 30)};
  settle_kit_pieces(data);
  const settle::BuildingSettle* b = settle::find_settle(set, {27, 14, 21});
  ASSERT_NE(b, nullptr);
  const auto mid = settle::warp_point(*b, {27, 14, 21});
  const auto s = settle::warp_point(*b, {12, 14, 21});
  const auto e = settle::warp_point(*b, {42, 14, 21});
  const double off = std::hypot(mid[0] - (s[0] + e[0]) / 2, mid[1] - (s[1] + e[1]) / 2, mid[2] - (s[2] + e[2]) / 2);
  ASSERT_GT(off, 0.02);
  EXPECT_EQ(data.placements.size(), 12u);
  // Each piece is a twelfth of the whole, warped from its own start.
  const auto last = settle::warp_instance(*b, {12.0f + 30.0f * 11.0f / 12.0f, 14, 21}, {0, 0, 0, 1}, {2.5f, 1, 1},
                                          settle::WarpMode::SpanThick);
  // The last part starts at 12 + 30 × 11 / 12 = 39.5. The chunk had a single placement, so the
  // eleven appended parts fill indices 1 to 11.
  EXPECT_EQ(data.placements[11].position, last.position);
  EXPECT_EQ(data.placements[11].scale, last.scale);
}

TEST(KitPieces, FindsTheBuildingReachingFurthestThoughAnotherStartsLater) {
  // A long house from x = 2 and a short one starting later whose x range ends first: a placement near the
  // long house's far end lies past the range that starts last.
  ov_buildings::draws::KitDraws draws;
  draws.frames.push_back(ov_buildings::sample::translation(2, 10, 4));
  ov_buildings::sample::add_house(draws, 0, {.length = 40, .width = 6, .wall_height = 4, .roof_rise = 3});
  draws.frames.push_back(ov_buildings::sample::translation(10, 10, 40));
  ov_buildings::sample::add_house(draws, 1, {.length = 6, .width = 6, .wall_height = 4, .roof_rise = 3});
  ChunkData data;
  data.kit_draws = std::make_shared<const ov_buildings::draws::KitDraws>(std::move(draws));
  data.model_names = {"rock"};
  const std::array<float, 3> at = {38, 11, 7};
  data.placements = {piece(0, at, 1)};
  const settle::SettleSet set = settle::plan_settling(*data.kit_draws);
  ASSERT_EQ(set.intervals.size(), 2u);
  // Confirms the layout the case depends on: the last interval ends before x = 38, so a search
  // that looked at that interval alone would find no building.
  ASSERT_LT(set.intervals.back().end, at[0]);
  const settle::BuildingSettle* b = settle::find_settle(set, at);
  ASSERT_NE(b, nullptr);
  const auto moved =
      settle::warp_instance(*b, at, data.placements[0].rotation, data.placements[0].scale, settle::WarpMode::Plain);
  // Without a real movement the final comparison would also pass if the pass did nothing.
  ASSERT_NE(moved.position, at);
  settle_kit_pieces(data);
  EXPECT_EQ(data.placements[0].position, moved.position);
}

TEST(KitPieces, LeavesChunksWithoutSettledBuildingsAlone) {
  ChunkData data;
  data.model_names = {"town/kit#v1"};
  // A 9 m piece of family 1 is a candidate for cutting, so an unchanged chunk shows that the pass
  // stopped early.
  data.placements = {piece(0, {1, 1, 1}, 9)};
  ChunkData without = data;
  settle_kit_pieces(without);  // no draw list
  EXPECT_EQ(without, data);

  ChunkData empty_list = data;
  empty_list.kit_draws = std::make_shared<const ov_buildings::draws::KitDraws>();
  // Copied after the empty list is attached, so a difference can come only from the pass.
  const ChunkData before = empty_list;
  settle_kit_pieces(empty_list);  // a draw list without buildings settles nothing
  EXPECT_EQ(empty_list, before);
}

TEST(KitPieces, MovesInsidePlacementsAndGroupPoints) {
  ChunkData data = house_chunk();
  const settle::SettleSet set = settle::plan_settling(*data.kit_draws);
  chunk_data::Inside inside;
  // The same model and length are cut when they stand among the chunk's own placements.
  inside.placements = {piece(0, {22, 11, 22}, 9)};
  inside.groups.push_back({1, {23, 11, 23}, 0, {piece(3, {24, 11, 24}, 1)}});
  data.insides = {inside};
  settle_kit_pieces(data);
  // Looked up at the placement's position, x = 22, and not at the middle of its length, x = 26.5.
  const settle::BuildingSettle* b = settle::find_settle(set, {22, 11, 22});
  ASSERT_NE(b, nullptr);
  // Inside placements are plain models, whatever their model's family.
  const auto moved = settle::warp_instance(*b, {22, 11, 22}, inside.placements[0].rotation, inside.placements[0].scale,
                                           settle::WarpMode::Plain);
  EXPECT_EQ(data.insides[0].placements[0].position, moved.position);
  EXPECT_EQ(data.insides[0].placements[0].scale, moved.scale);
  // A group's point has no rotation or scale, so it goes through `warp_point` and is then narrowed
  // to float.
  const auto point = settle::warp_point(*settle::find_settle(set, {23, 11, 23}), {23, 11, 23});
  EXPECT_EQ(
      data.insides[0].groups[0].point,
      (std::array<float, 3>{static_cast<float>(point[0]), static_cast<float>(point[1]), static_cast<float>(point[2])}));
}

}  // namespace
}  // namespace ov_world::kit_settling
