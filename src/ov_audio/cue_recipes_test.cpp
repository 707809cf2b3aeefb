/*
 * Builds cues into fixture voices and checks what the recipes leave behind: the returned length,
 * the counts of partials, takes and drops, the seed, and in one test the rendered samples. A case
 * first prepares its Build, with a seed, loaded bank rows, preset slot counts or the intensity in
 * p[0], and only then calls build_sound on its ctx, because the recipe reads that state while it
 * runs. Recipes that draw their own counts are run over many seeds and held to bounds or to a
 * short list of outcomes.
 */
#include "ov_audio/cue_recipes.hpp"

#include "ov_audio/bank.hpp"
#include "ov_audio/sample/cue_build.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ov_audio::cue_recipes {
namespace {

// The fixed default seed makes a test that names none repeat exactly from run to run.
struct Build : sample::CueBuild {
  explicit Build(std::uint32_t seed = 2024) : CueBuild(seed) {}
};

// Replays `draws` steps of a 32-bit xorshift, so the final seed tells how many draws a recipe
// took. Shifts and their order must match the generator behind ctx.seed. A seed of zero would stay
// zero and count nothing.
std::uint32_t advance(std::uint32_t seed, int draws) {
  for (int i = 0; i < draws; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
  }
  return seed;
}

TEST(CueRecipes, EveryRecipeRendersFiniteSamplesAndTheSameBitsFromOneSeed) {
  for (int cue = 0; cue <= 149; ++cue) {
    // Jumps the gap without recipes: 149 follows 112, and the next increment ends the loop.
    if (cue == 113) cue = 149;
    Build a(77u + static_cast<std::uint32_t>(cue));
    Build b(77u + static_cast<std::uint32_t>(cue));
    const auto length = build_sound(static_cast<std::uint8_t>(cue), a.ctx, 0.0f);
    ASSERT_TRUE(length.has_value()) << cue;
    // Besides comparing lengths, this call fills `b` for the render comparison below.
    EXPECT_EQ(length, build_sound(static_cast<std::uint8_t>(cue), b.ctx, 0.0f)) << cue;
    EXPECT_GT(*length, 0.0f) << cue;
    EXPECT_GT(a.ctx.partials_used, 0u) << cue;
    EXPECT_EQ(a.ctx.dropped, 0u) << cue;
    const auto x = a.render(*length + 0.3f);
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); })) << cue;
    EXPECT_EQ(x, b.render(*length + 0.3f)) << cue;
  }
  Build none;
  EXPECT_FALSE(build_sound(113, none.ctx, 0.0f).has_value());
  EXPECT_FALSE(build_sound(148, none.ctx, 0.0f).has_value());
}

TEST(CueRecipes, AFullVoiceDropsTheRestWithoutTheirSeedDraws) {
  Build b(9);
  // With 60 of 64 slots taken, 4 of the recipe's 8 partials fit and 4 are dropped.
  b.ctx.partials_used = 60;
  EXPECT_FLOAT_EQ(*build_sound(5, b.ctx, 0.0f), 0.35f);  // one jitter, then 8 partials of 1 draw each
  EXPECT_EQ(b.ctx.partials_used, 64u);
  EXPECT_EQ(b.ctx.dropped, 4u);
  // One jitter, 8 partial draws and 4 seeds for the partials that fit make 13 steps. A dropped
  // partial still costs its own draw but no seed draw.
  EXPECT_EQ(b.ctx.seed, advance(9, 1 + 8 + 4));
}

TEST(CueRecipes, SampleFirstRecipesTakeTheirBankOrSynthesize) {
  Build synthesized;
  synthesized.load(5);
  EXPECT_FLOAT_EQ(*build_sound(11, synthesized.ctx, 0.0f), 0.9f) << "row 2 missing";
  EXPECT_EQ(synthesized.ctx.take_count, 0u);
  EXPECT_EQ(synthesized.ctx.partials_used, 1u + 8u + 4u);

  Build full;
  full.load(2);
  // All take slots are occupied, so the request for loaded row 2 counts as one drop, and the
  // recipe still adds no synthesized partial.
  full.ctx.take_count = 4;
  EXPECT_FLOAT_EQ(*build_sound(11, full.ctx, 0.0f), 0.5f);
  EXPECT_EQ(full.ctx.partials_used, 0u);
  EXPECT_EQ(full.ctx.dropped, 1u);

  Build taken;
  taken.load(3);
  const float len = *build_sound(3, taken.ctx, 0.0f);
  ASSERT_EQ(taken.ctx.take_count, 1u);
  // Playback rate shortens the 0.1 s take: at rate 1.25 it would last 0.08 s. The partial's start
  // is a fraction of that length, so it moves with the rate.
  EXPECT_FLOAT_EQ(len, 0.1f / taken.ctx.takes[0].rate);
  ASSERT_EQ(taken.ctx.partials_used, 1u);
  EXPECT_FLOAT_EQ(taken.partials[0].start, 0.35f * len);
}

TEST(CueRecipes, CountsDrawnByTheRecipesSetTheirLengths) {
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    Build ticks(seed);
    build_sound(21, ticks.ctx, 0.0f);
    EXPECT_GE(ticks.ctx.partials_used, 2u + 4u);
    EXPECT_LE(ticks.ctx.partials_used, 2u + 7u);
    Build roll(seed);
    const float len = *build_sound(31, roll.ctx, 0.0f);
    // Each partial adds 0.045 s, so 6 to 10 of them give 0.27 to 0.45 s.
    EXPECT_FLOAT_EQ(len, 0.045f * static_cast<float>(roll.ctx.partials_used));
    EXPECT_GE(roll.ctx.partials_used, 6u);
    EXPECT_LE(roll.ctx.partials_used, 10u);
  }
}

TEST(CueRecipes, IntensityShapesTheFootstepsAndTheRustle) {
  Build soft;
  soft.ctx.p[0] = 0.0f;
  EXPECT_FLOAT_EQ(*build_sound(57, soft.ctx, 0.0f), 0.7f);
  EXPECT_EQ(soft.ctx.partials_used, 2u + 4u) << "two layers and 4 chirps, no sine glide";
  Build hard;
  hard.ctx.p[0] = 1.0f;
  EXPECT_FLOAT_EQ(*build_sound(57, hard.ctx, 0.0f), 1.1f);
  EXPECT_EQ(hard.ctx.partials_used, 2u + 1u + 12u);

  Build loud;
  loud.ctx.p[0] = 1.0f;
  build_sound(70, loud.ctx, 0.0f);
  EXPECT_EQ(loud.ctx.partials_used, 5u + 1u);
  Build quiet;
  quiet.ctx.p[0] = 0.0f;
  build_sound(70, quiet.ctx, 0.0f);
  // The rustle thins out as intensity rises: 10 partials at 0 against 6 at 1.
  EXPECT_EQ(quiet.ctx.partials_used, 9u + 1u);

  for (std::uint32_t seed = 1; seed < 30; ++seed) {
    Build ticks(seed);
    build_sound(65, ticks.ctx, 0.0f);
    // Only the fourth term varies, from 3 to 6, which bounds the total at 8 to 11.
    EXPECT_GE(ticks.ctx.partials_used, 2u + 1u + 1u + 3u + 1u);
    EXPECT_LE(ticks.ctx.partials_used, 2u + 1u + 1u + 6u + 1u);
    Build bells(seed);
    build_sound(77, bells.ctx, 0.0f);
    EXPECT_TRUE(bells.ctx.partials_used == 6u || bells.ctx.partials_used == 9u) << bells.ctx.partials_used;
  }
}

TEST(CueRecipes, Cue73BeginsWithItsGlideSampledOrNot) {
  Build sampled;
  // Six takes are loaded so that index 4, the one this cue asks for, exists.
  sampled.load(21, 6);
  const float len = *build_sound(73, sampled.ctx, 0.0f);
  EXPECT_EQ(sampled.ctx.partials_used, 1u);
  EXPECT_EQ(sampled.ctx.take_count, 1u);
  EXPECT_EQ(sampled.ctx.takes[0].take, 4);
  EXPECT_GE(len, 0.3f);
  Build synthesized;
  EXPECT_FLOAT_EQ(*build_sound(73, synthesized.ctx, 0.0f), 0.45f);
  EXPECT_GE(synthesized.ctx.partials_used, 3u);
  EXPECT_EQ(synthesized.partials[0].source, 3) << "the sine glide comes first";

  Build busy;
  busy.load(3);
  busy.ctx.take_count = 4;
  // Without a free take slot the length falls back to 0.4 s, and the partial keeps its place at
  // 35% of it: 0.35 * 0.4 = 0.14.
  EXPECT_FLOAT_EQ(*build_sound(3, busy.ctx, 0.0f), 0.4f);
  ASSERT_EQ(busy.ctx.partials_used, 1u);
  EXPECT_FLOAT_EQ(busy.partials[0].start, 0.14f);
}

TEST(CueRecipes, TheBellCallsAndBeatsOfTheHighRecipes) {
  Build bell;
  EXPECT_FLOAT_EQ(*build_sound(90, bell.ctx, 0.0f), 9.0f);
  EXPECT_EQ(bell.ctx.partials_used, 12u) << "a click and 11 sines";
  Build silent;
  silent.ctx.p[0] = 0.0f;
  EXPECT_FLOAT_EQ(*build_sound(90, silent.ctx, 0.0f), 9.0f);
  // Starts at 1 to skip the click. Zero intensity mutes the sines through their level, while the
  // length stays 9 s.
  for (std::size_t i = 1; i < silent.ctx.partials_used; ++i) EXPECT_EQ(silent.partials[i].amp.values[1], 0.0f);

  for (std::uint32_t seed = 1; seed < 30; ++seed) {
    Build two(seed);
    const float len = *build_sound(92, two.ctx, 0.0f);
    EXPECT_TRUE(std::abs(len - 0.42f) < 1e-6f || std::abs(len - 0.64f) < 1e-6f) << len;
    Build tune(seed);
    const float tune_len = *build_sound(103, tune.ctx, 0.0f);
    EXPECT_TRUE((std::abs(tune_len - 1.6f) < 1e-6f && tune.ctx.partials_used == 6u) ||
                (std::abs(tune_len - 1.76f) < 1e-6f && tune.ctx.partials_used == 8u))
        << tune_len;
    Build hooves(seed);
    build_sound(104, hooves.ctx, 0.0f);
    // Partials come in threes, 12 to 21 groups. The largest case, 63, just fits the 64 slots, so
    // nothing may be dropped.
    EXPECT_EQ(hooves.ctx.partials_used % 3, 0u);
    EXPECT_GE(hooves.ctx.partials_used, 36u);
    EXPECT_LE(hooves.ctx.partials_used, 63u);
    EXPECT_EQ(hooves.ctx.dropped, 0u);
    for (const int cue : {87, 88, 89}) {
      Build calls(seed);
      const float series = *build_sound(static_cast<std::uint8_t>(cue), calls.ctx, 0.0f);
      float last_start = 0.0f;
      for (std::size_t i = 0; i < calls.ctx.partials_used; ++i) last_start = std::max(last_start, calls.partials[i].start);
      EXPECT_GT(series, last_start) << cue;
    }
  }
  Build none_added;
  none_added.load(5);
  none_added.ctx.take_count = 4;
  // A refused take leaves this cue empty, yet it returns a length of zero and not nullopt.
  EXPECT_EQ(*build_sound(94, none_added.ctx, 0.0f), 0.0f);
  EXPECT_EQ(none_added.ctx.partials_used, 0u);
}

TEST(CueRecipes, AnAssembledPartialWithANegativeStartKeepsItsEndAtZero) {
  Build b;
  build_sound(35, b.ctx, -0.1f);
  ASSERT_EQ(b.ctx.partials_used, 1u);
  EXPECT_FLOAT_EQ(b.partials[0].start, -0.1f);
  // The second build shows a duration of 0.65 s (0.2 + 0.65 = 0.85). From -0.1 the plain sum would
  // be 0.55, but the end stays 0.
  EXPECT_EQ(b.partials[0].end, 0.0f);
  Build later;
  build_sound(35, later.ctx, 0.2f);
  EXPECT_FLOAT_EQ(later.partials[0].end, 0.85f);
}

}  // namespace
}  // namespace ov_audio::cue_recipes
