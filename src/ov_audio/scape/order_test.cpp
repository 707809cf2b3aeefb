/*
 * Checks the ranking orders on the values where sorting goes wrong most easily: NaN of both signs,
 * infinities, signed zeros, ties, and lists on both sides of the sort's run length. Candidates
 * carry their input index, so a test can see whether equal values kept their order. A last test
 * covers the lookup of place kinds by name and how a kind changes the default mix.
 */
#include "ov_audio/scape/order.hpp"

#include "ov_audio/places.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ov_audio::scape::order {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<std::uint64_t> indices(const std::vector<Score<double>>& scores) {
  std::vector<std::uint64_t> out;
  for (const Score<double>& s : scores) out.push_back(s.index);
  return out;
}

TEST(SoundOrders, HighestFirstFollowsTheTotalOrderAndKeepsTiesInInputOrder) {
  // Input: -NaN, 1, +0, +inf, -0, 1 (a tie with index 1), +NaN, -5.
  std::vector<Score<double>> s{{-kNaN, 0}, {1.0, 1}, {0.0, 2}, {kInf, 3}, {-0.0, 4}, {1.0, 5}, {kNaN, 6}, {-5.0, 7}};
  sort_place_scores(s);
  // Indices 1 and 5 both hold 1 and stay in that order; +0 comes before -0, and the NaNs take
  // opposite ends according to their sign.
  EXPECT_EQ(indices(s), (std::vector<std::uint64_t>{6, 3, 1, 5, 2, 4, 7, 0}));

  std::vector<Score<float>> d{{0.0f, 0}, {-0.0f, 1}, {std::nanf(""), 2}, {3.0f, 3}, {3.0f, 4}};
  sort_braziers(d);
  std::vector<std::uint64_t> near;
  for (const Score<float>& e : d) near.push_back(e.index);
  EXPECT_EQ(near, (std::vector<std::uint64_t>{1, 0, 3, 4, 2})) << "-0 before +0 nearest first; +NaN last";
  // Sorts the list left by the brazier order, not the original one. The two entries of 3 were
  // still in input order there, so 3 before 4 holds again.
  sort_falls(d);
  std::vector<std::uint64_t> loud;
  for (const Score<float>& e : d) loud.push_back(e.index);
  EXPECT_EQ(loud, (std::vector<std::uint64_t>{2, 3, 4, 0, 1}));
}

TEST(SoundOrders, ShortAndLongListsAreOrderedAlike) {
  // Three entries are handled by insertion alone. With 300, five merge passes follow (widths 16 to
  // 256), an odd number, so the copy back from scratch is covered too.
  for (const std::size_t n : {3u, 300u}) {
    std::vector<Score<double>> s;
    // The values cycle through 0, 2, 4, 1, 3, so the long list holds 60 ties of each value.
    for (std::size_t i = 0; i < n; ++i) s.push_back({static_cast<double>((i * 7) % 5), i});
    sort_place_scores(s);
    for (std::size_t i = 1; i < n; ++i) {
      ASSERT_TRUE(s[i - 1].value > s[i].value || (s[i - 1].value == s[i].value && s[i - 1].index < s[i].index))
          << n << " entries, at " << i;
    }
  }
}

TEST(SoundOrders, AudibilityReachesEightyMetresForWaterOnly) {
  SoundPlace water;
  water.kind = 4;
  water.position = {70.0, 5.0, 0.0};
  water.gain = 2.0;
  // The 5 m of height do not count: only the 70 m on the ground enter, giving 0.125 * 2 = 0.25.
  EXPECT_NEAR(audibility(water, 0.0, 0.0), (1.0 - 70.0 / 80.0) * 2.0, 1e-12);
  SoundPlace other = water;
  other.kind = 1;
  EXPECT_EQ(audibility(other, 0.0, 0.0), 0.0);

  // Beyond reach (exactly 0) sorts after positive and before negative audibility.
  SoundPlace near = other;
  near.position = {10.0, 0.0, 0.0};
  SoundPlace negative = near;
  negative.factor3 = -1.0;
  // Listed in the reverse of the expected order, with audibilities of about -1.67, 0 and 1.67, so
  // an unsorted list would fail.
  std::vector<SoundPlace> places{negative, other, near};
  sort_places(places, 0.0, 0.0);
  EXPECT_EQ(places[0].factor3, 1.0);
  EXPECT_EQ(places[1].position[0], 70.0);
  EXPECT_EQ(places[2].factor3, -1.0);
}

TEST(PlaceKinds, NamesMatchExactlyAndLayOverTheDefaults) {
  EXPECT_EQ(places::place_kind("water"), places::place_kind("shore"));
  const distance::MixOverrides none{};
  // Near misses: a capital letter, a trailing space, an empty name, a missing last letter, an
  // extra one, and an unknown word. Each must give no overrides at all.
  for (const char* name : {"Meadow", "meadow ", "", "gorgefloo", "blossoms", "abcdefghijk"}) {
    EXPECT_EQ(places::place_kind(name), none) << '"' << name << '"';
  }
  distance::MixParams mix = places::default_mix();
  // Blended at full weight, the five channels named below take these values and the other 21 must
  // be 0.
  distance::blend_mix(places::place_kind("ice"), mix, 1.0f);
  for (std::size_t c = 0; c < 26; ++c) {
    const float expected = c == 11 ? 2.0f : c == 14 ? 0.55f : c == 15 ? 1.3f : c == 16 ? 0.25f : c == 21 ? 1.0f : 0.0f;
    EXPECT_FLOAT_EQ(mix[c], expected) << "channel " << c;
  }
  // Every kind of the table is found by its name.
  for (const char* name : {"fen", "ice", "dark", "moor", "rock", "snow", "pines", "water", "downs", "meadow", "fields",
                           "forest", "autumn", "blossom", "redrock", "glowcap", "drowned", "urskogen", "gorgefloor"}) {
    // This also gives the first check of the test its force, since two unknown names would compare
    // equal as well.
    EXPECT_NE(places::place_kind(name), none) << name;
  }
}

}  // namespace
}  // namespace ov_audio::scape::order
