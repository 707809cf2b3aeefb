/*
 * Pins down the conversion from placed to drawn instances and the choice of a variant by number,
 * name or seed. Expected values are written out or recomputed here with a local copy of the hash,
 * so a change of salt, bit count or lookup order shows up as a failure. Tables name their rows,
 * and the name is printed with a failed check.
 */
#include "ov_render/face/models/instances.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ov_render::models {
namespace {

// Builds an instance from three axis columns with its origin at zero, leaving the other fields at
// their defaults.
ModelInstance with_axes(Vec4 x, Vec4 y, Vec4 z) {
  ModelInstance instance;
  instance.transform = {x, y, z, Vec4{0, 0, 0, 1}};
  return instance;
}

TEST(ModelInstances, SeedZeroGivesTheFinaliserOfTheSalt) {
  // fmix(0x9E3779B9) = 0x92CA2F0E; its top 24 bits as a fraction.
  EXPECT_EQ(seed_random(0), static_cast<float>(0x92CA2Fu) * 0x1p-24f);
  EXPECT_NEAR(seed_random(0), 0.5733976f, 1e-7f);
  ModelInstance a;
  ModelInstance b;
  // The two instances differ only in where they stand, so equal results show that moving an
  // instance keeps its random value.
  b.transform[3] = {5, 6, 7, 1};
  EXPECT_EQ(to_render_instance(a).random, to_render_instance(b).random);
}

TEST(ModelInstances, ConversionDerivesScaleMirroringAndAnEmptyState) {
  struct Case {
    const char* name;
    ModelInstance instance;
    float max_scale;
    std::uint8_t mirrored;
  };
  // The NaN row expects scale 2 from the remaining axes and no mirroring, because a NaN
  // determinant is not below 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The quarter turn has determinant -1 * (0 * 0 - 1 * 1) = 1, so swapped axes with one sign
  // changed are still a turn, not a mirror.
  const std::vector<Case> cases = {
      {"identity", with_axes({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), 1.0f, 0},
      {"one negated axis", with_axes({-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), 1.0f, 1},
      {"quarter turn about y", with_axes({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}), 1.0f, 0},
      {"2 on x and 3 on z", with_axes({2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 3, 0}), 3.0f, 0},
      {"a NaN axis is passed over", with_axes({nan, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}), 2.0f, 0},
  };
  for (const Case& c : cases) {
    const RenderInstance made = to_render_instance(c.instance);
    EXPECT_EQ(made.max_scale, c.max_scale) << c.name;
    EXPECT_EQ(made.mirrored, c.mirrored) << c.name;
    EXPECT_EQ(made.level_state, kNoLevelState) << c.name;
  }
}

// Uses a different value for each field so that two swapped assignments cannot cancel out.
TEST(ModelInstances, ConversionCopiesEveryField) {
  ModelInstance in = with_axes({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0});
  in.transform[3] = {4, 5, 6, 1};
  in.outdoor_share = 0.25f;
  in.cave_glow = 0.5f;
  in.model_slot = 9;
  in.tint = {0.1f, 0.2f, 0.3f};
  in.flicker_amount = 0.75f;
  in.part = 3;
  in.kit_surface = 7;
  // The list starts with one default entry, so a size of 3 shows that the conversion appends, and
  // index 1 is the first record it made.
  std::vector<RenderInstance> list(1);
  to_render_instances(list, std::vector{in, in});
  ASSERT_EQ(list.size(), 3u);
  const RenderInstance& out = list[1];
  EXPECT_EQ(out.transform, in.transform);
  EXPECT_EQ(out.outdoor_share, 0.25f);
  EXPECT_EQ(out.cave_glow, 0.5f);
  EXPECT_EQ(out.model_slot, 9u);
  EXPECT_EQ(out.tint, in.tint);
  EXPECT_EQ(out.flicker_amount, 0.75f);
  EXPECT_EQ(out.part, 3);
  EXPECT_EQ(out.kit_surface, 7);
}

TEST(PickVariant, NamesNumbersAndSeeds) {
  // The order matters: a name at position p is expected as count + p, so with a count of 4 these
  // six are indices 4 to 9. Five of them start with "v" to show which spellings do not pass as a
  // number below the count.
  const std::vector<std::string> names = {"v7", "door", "v", "v+", "v-", "v+3x"};
  struct Case {
    const char* name;
    std::uint32_t count;
    std::optional<std::string_view> text;
    std::uint32_t seed;
    PickedVariant expected;
  };
  // The 32-bit MurmurHash3 finaliser over the salted seed, written out again so that the expected
  // index does not come from the code under test.
  const auto finaliser = [](std::uint32_t seed) {
    std::uint32_t h = seed ^ 0x9E3779B9u;
    h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
  };
  // For seed 0 the hash is 0x92CA2F0E, whose remainder by 4 is 2. The last row reaches 65535 + 1 =
  // 65536, the first index past 16 bits, which comes back unusable with its value kept. A count of
  // 0 with no name must give an unusable result, not a division by zero.
  const std::vector<Case> cases = {
      {"v2 is a number below the count", 4, "v2", 0, {true, 2}},
      {"v+3 takes its plus sign", 4, "v+3", 0, {true, 3}},
      {"v7 is looked up", 4, "v7", 0, {true, 4}},
      {"a name at position 1", 4, "door", 0, {true, 5}},
      {"v alone is looked up", 4, "v", 0, {true, 6}},
      {"v+ alone is looked up", 4, "v+", 0, {true, 7}},
      {"v- alone is looked up", 4, "v-", 0, {true, 8}},
      {"v+3x is no number", 4, "v+3x", 0, {true, 9}},
      {"an unknown name is not usable", 4, "window", 0, {false, 0}},
      {"no name, seed 0", 4, std::nullopt, 0, {true, 2}},
      {"no name, seed 12345", 4, std::nullopt, 12345, {true, finaliser(12345) % 4}},
      {"no name, no variants", 0, std::nullopt, 12345, {false, 0}},
      {"an index past 65535 does not fit", 65535, "door", 0, {false, 65536}},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_variant(c.count, names, c.text, c.seed), c.expected) << c.name;
}

}  // namespace
}  // namespace ov_render::models
