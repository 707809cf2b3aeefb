/*
 * Checks the plan records and the choice of a free spot, from the word of a location to the room
 * left by bookings. The tests that foretell a pick run a second random state from the same seed
 * beside the one passed in, so they can name the expected spot without fixing what the generator
 * returns. Candidate spots come from `row`, 10 m apart, which makes their order by distance easy
 * to read off.
 */
#include "ov_rules/people/schedule.hpp"

#include "ov_base/random.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ov_rules::people::schedule {
namespace {

TEST(PlanLocation, CounterWordNamesCounterWithoutTheTextTable) {
  const std::vector<std::string> texts = {"", "garden"};
  PlanLocation at;
  EXPECT_FALSE(location_word(texts, at).has_value());
  at.word = kCounterWord;
  EXPECT_EQ(location_word(texts, at), "counter");
  // An empty table shows that the counter is recognised before the index is compared with the
  // table size.
  EXPECT_EQ(location_word({}, at), "counter");
  at.word = 1;
  EXPECT_EQ(location_word(texts, at), "garden");
  // Index 2 is one past the two words: the location has a word, but it reads as empty, unlike the
  // missing word at the start.
  at.word = 2;
  EXPECT_EQ(location_word(texts, at), "");
}

TEST(PlanEntry, CopiesShareTheirTourList) {
  PlanEntry stay;
  stay.tour = std::make_shared<const std::vector<PlanLocation>>(std::vector<PlanLocation>(3));
  const PlanEntry copy = stay;
  EXPECT_EQ(copy.tour.get(), stay.tour.get());
  EXPECT_EQ(stay.tour.use_count(), 2);
  EXPECT_EQ(copy.spot, 255);
  EXPECT_EQ(copy.activity, ActivityCode::Stay);
}

// Most of these codes sit beside a gap in the numbering (13, 15, 18, 26), where an enumerator left
// without its number would slip to another value.
TEST(ActivityCode, KeepsTheCodesOfThePlans) {
  EXPECT_EQ(static_cast<int>(ActivityCode::Idle), 12);
  EXPECT_EQ(static_cast<int>(ActivityCode::Carry), 14);
  EXPECT_EQ(static_cast<int>(ActivityCode::Serve), 16);
  EXPECT_EQ(static_cast<int>(ActivityCode::Sleep), 19);
  EXPECT_EQ(static_cast<int>(ActivityCode::Tune), 27);
  EXPECT_EQ(static_cast<int>(ActivityCode::PotsBench), 45);
}

// Spots of kind `kind` at x = 0, 10, 20, ... along z = 0.
std::vector<PlanLocation> row(int n, std::uint8_t kind) {
  std::vector<PlanLocation> spots(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    spots[static_cast<std::size_t>(i)].point = {i * 10.0, 0.0};
    spots[static_cast<std::size_t>(i)].kind = kind;
  }
  return spots;
}

TEST(PickFreeSpot, ChoosesAmongTheThreeNearestWithRoom) {
  constexpr double kAnywhere = std::numeric_limits<double>::infinity();
  const std::vector<PlanLocation> spots = row(6, 8);
  std::uint32_t expected_state = 77;
  const double u = ov_base::mulberry32_draw(expected_state);
  std::uint32_t state = 77;
  // From x = 55 the nearest are 5 (50), 6? none: 5, 4, then 3 (x 50, 40, 30); spot 5 is nearest.
  const auto pick = pick_free_spot({}, 9, spots, {55, 0}, kAnywhere, state, {8, 9});
  ASSERT_TRUE(pick);
  // Equal states mean that the pick made exactly one draw, whatever the number of candidates; a
  // second draw would shift the picks that follow.
  EXPECT_EQ(state, expected_state);
  const std::uint32_t nearest3[] = {5, 4, 3};
  // A draw of 0.5 gives 3 × 0.5 = 1.5, cut to 1, so spot 4.
  EXPECT_EQ(pick->index, nearest3[static_cast<int>(3 * u)]);
  EXPECT_EQ(pick->group, 9u);
  EXPECT_EQ(pick->location.point, spots[pick->index].point);
  // The distance must be below the radius, so a radius of 0 reaches nothing.
  EXPECT_FALSE(pick_free_spot({}, 9, spots, {55, 0}, 0.0, state, {8, 9}));
  EXPECT_FALSE(pick_free_spot({}, 9, {}, {55, 0}, kAnywhere, state, {8, 9}));
  // Full spots are passed over: with 5, 4 and 3 full only 2, 1 and 0 remain.
  Bookings full;
  // Five bookings fill a green (kind 8), and 8.5 to 8.75 lies inside the wanted 8 to 9, so each of
  // them counts.
  for (const std::uint32_t i : {3u, 4u, 5u}) full[{9, i}] = std::vector<Stretch>(5, {8.5, 8.75});
  for (int k = 0; k < 20; ++k) {
    const auto p = pick_free_spot(full, 9, spots, {55, 0}, kAnywhere, state, {8, 9});
    ASSERT_TRUE(p);
    EXPECT_LE(p->index, 2u);
  }
  // The same bookings under another group do not count.
  for (int k = 0; k < 20; ++k) EXPECT_GE(pick_free_spot(full, 1, spots, {55, 0}, kAnywhere, state, {8, 9})->index, 3u);
  // Equal distances keep list order: from x = 25 the three nearest are 2, 3 (both 5 m) and 1.
  std::uint32_t s2 = 5;
  std::uint32_t e2 = 5;
  const double u2 = ov_base::mulberry32_draw(e2);
  const std::uint32_t order[] = {2, 3, 1};
  EXPECT_EQ(pick_free_spot({}, 0, spots, {25, 0}, kAnywhere, s2, {8, 9})->index, order[static_cast<int>(3 * u2)]);
}

TEST(PickFreeSpot, CountsOverlappingBookingsAgainstTheSpotsCapacity) {
  struct Case {
    std::uint8_t kind;
    Stretch stretch;
    bool free;
  };
  const Case cases[] = {
      {3, {12.5, 14.0}, false},  // a bench holds two
      {3, {13.0, 14.0}, true},   // a booking that ends when the stretch starts does not overlap
      {7, {12.5, 14.0}, true},   // a market holds five
      {15, {12.0, 13.0}, true},  // a church holds four
  };
  for (const Case& c : cases) {
    const std::vector<PlanLocation> spots = row(1, c.kind);
    Bookings bookings;
    // Two equal bookings count as two persons, which fills a bench but leaves room at a market or
    // a church.
    bookings[{0, 0}] = {{12.0, 13.0}, {12.0, 13.0}};
    std::uint32_t state = 1;
    EXPECT_EQ(pick_free_spot(bookings, 0, spots, {0, 0}, 1.0, state, c.stretch).has_value(), c.free) << int(c.kind);
  }
  EXPECT_EQ(spot_capacity(3), 2u);
  EXPECT_EQ(spot_capacity(8), 5u);
  EXPECT_EQ(spot_capacity(15), 4u);
  // Kind 24, the counter, has no case of its own and takes the default.
  EXPECT_EQ(spot_capacity(24), 3u);
}

}  // namespace
}  // namespace ov_rules::people::schedule
