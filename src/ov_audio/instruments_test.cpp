/*
 * Checks the instruments by the partials and takes they leave in a context and by how far they
 * move its seed. The helper advance replays the generator outside the context, so an expected seed
 * states an exact number of draws, and with it their order. Loaded and missing bank rows, and a
 * context already full of takes, steer the instruments into their recorded, synthesised and
 * fallback branches.
 */
#include "ov_audio/instruments.hpp"

#include "ov_audio/bank.hpp"
#include "ov_audio/sample/cue_build.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ov_audio::instruments {
namespace {

// Seed 777 is repeated as a literal in the advance calls and in the probe below, so it cannot
// change alone.
struct Build : sample::CueBuild {
  explicit Build(std::uint32_t seed = 777, bool deterministic = false) : CueBuild(seed, deterministic) {}
};

// Repeats the 32-bit xorshift step of the context's generator. A seed equal to advance(s, n) means
// n draws were made from s, counting the one each pushed partial makes for itself.
std::uint32_t advance(std::uint32_t seed, int draws) {
  for (int i = 0; i < draws; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
  }
  return seed;
}

TEST(Instruments, TheSameSeedGivesTheSamePartials) {
  const auto run = [](Build& b) {
    swoosh(b.ctx, 0.0f, 500.0f, 2200.0f, 0.22f, 0.32f, 0, 1.1f);
    metal_hit(b.ctx, 0.01f);
    steel_clang(b.ctx, 0.02f, 1.0f);
    rattle(b.ctx, 0.1f, 1.0f);
    return croak(b.ctx, 0.2f);
  };
  Build a;
  Build b;
  EXPECT_EQ(run(a), run(b));
  ASSERT_EQ(a.ctx.partials_used, b.ctx.partials_used);
  for (std::size_t i = 0; i < a.ctx.partials_used; ++i) {
    EXPECT_EQ(a.partials[i].seed, b.partials[i].seed);
    EXPECT_EQ(a.partials[i].cutoff, b.partials[i].cutoff);
    EXPECT_EQ(a.partials[i].pitch, b.partials[i].pitch);
    EXPECT_EQ(a.partials[i].amp, b.partials[i].amp);
  }
  // Equal final seeds show that both runs also made the same number of draws, including ones that
  // left no trace in a partial.
  EXPECT_EQ(a.ctx.seed, b.ctx.seed);
}

TEST(Instruments, DeterministicRattleAndCroakKeepTheirFixedSpacing) {
  Build r(5, true);
  // Three taps of 0.07 s plus the 0.05 s tail make 0.26 s.
  EXPECT_FLOAT_EQ(rattle(r.ctx, 0.0f, 1.0f), 0.26f);
  ASSERT_EQ(r.ctx.partials_used, 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(r.partials[i].start, 0.07f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(r.partials[i].end, 0.07f * static_cast<float>(i) + 0.85f * 0.07f);
    EXPECT_FLOAT_EQ(r.partials[i].pitch.values[1], 127.5f);
  }
  Build c(5, true);
  // The result is a duration, not an end time: starting at 1.0 does not add to the 1.06 s.
  EXPECT_FLOAT_EQ(croak(c.ctx, 1.0f), 1.06f);
  // Two calls of three bands each, so index 3 is the first band of the second call, at 1 + 0.32 +
  // 0.21 = 1.53 s.
  ASSERT_EQ(c.ctx.partials_used, 6u);
  EXPECT_FLOAT_EQ(c.partials[0].start, 1.0f);
  EXPECT_FLOAT_EQ(c.partials[3].start, 1.53f);
  EXPECT_FLOAT_EQ(c.partials[0].cutoff.values[0], 965.0f);
  EXPECT_FLOAT_EQ(c.partials[1].cutoff.values[0], 1.62f * 965.0f);
  // The base pitch of 200 Hz times the fixed factor 1.01.
  EXPECT_FLOAT_EQ(c.partials[0].pitch.values[0], 202.0f);
  // Only the push rule's seed draws move the state in deterministic mode.
  EXPECT_EQ(c.ctx.seed, advance(5, 6));
}

TEST(Instruments, SwooshDrawsItsShapeWithoutATakeAndFallsBackWhenTheTakeIsRefused) {
  Build plain;
  const float len = swoosh(plain.ctx, 0.0f, 500.0f, 2200.0f, 0.22f, 0.32f, 0, 1.1f);
  EXPECT_EQ(plain.ctx.partials_used, 1u);
  EXPECT_EQ(plain.ctx.seed, advance(777, 4)) << "length, two cutoffs, the partial's seed";
  EXPECT_FLOAT_EQ(plain.partials[0].amp.last_time(), len);

  Build taken;
  taken.load(3);
  const float take_len = swoosh(taken.ctx, 0.5f, 500.0f, 2200.0f, 0.22f, 0.32f, 1, 1.0f);
  EXPECT_EQ(taken.ctx.partials_used, 0u);
  ASSERT_EQ(taken.ctx.take_count, 1u);
  EXPECT_EQ(taken.ctx.takes[0].take, 1);
  // The bound is the 10 % jitter of 0.18, with a little room for rounding.
  EXPECT_NEAR(taken.ctx.takes[0].gain, 0.18f, 0.018f + 1e-6f);
  // The loaded take lasts 0.1 s at rate 1, so a higher rate shortens it in proportion.
  EXPECT_NEAR(take_len, 0.1f / taken.ctx.takes[0].rate, 1e-6f);

  Build full;
  full.load(3);
  // Four takes fill the context, so the next one is refused and counted as dropped.
  full.ctx.take_count = 4;
  swoosh(full.ctx, 0.0f, 500.0f, 2200.0f, 0.22f, 0.32f, 0, 1.1f);
  EXPECT_EQ(full.ctx.dropped, 1u);
  EXPECT_EQ(full.ctx.partials_used, 1u);
  EXPECT_EQ(full.ctx.seed, advance(777, 6)) << "the take's two draws come before the fallback's four";
}

TEST(Instruments, SteelClangTakesItsGainFromTheCappedStrength) {
  Build b;
  b.load(2);
  steel_clang(b.ctx, 0.0f, 2.0f);
  ASSERT_EQ(b.ctx.take_count, 1u);
  // The second draw sets the gain: 0.56 * (1 + 0.1 s2), with the strength capped at 1.
  synth::SynthCtx probe;
  probe.seed = 777;
  // The first draw went to the take's rate and is discarded here.
  probe.uniform();
  const float s2 = 2.0f * probe.uniform() - 1.0f;
  EXPECT_FLOAT_EQ(b.ctx.takes[0].gain, (1.0f + 0.1f * s2) * 0.56f);
  EXPECT_EQ(b.ctx.partials_used, 5u) << "four resonators and the body tone";
  // The resonator follows the uncapped strength 2 and the 0.7 scale that applies when the row is
  // loaded, giving 0.77.
  EXPECT_FLOAT_EQ(b.partials[0].amp.values[1], 0.55f * 2.0f * 0.7f);

  Build synth;
  steel_clang(synth.ctx, 0.0f, 1.0f);
  // In order: the click, four resonators, the body tone, eight partials of the bell pairs and the
  // tick.
  EXPECT_EQ(synth.ctx.partials_used, 1u + 4u + 1u + 8u + 1u);
  EXPECT_EQ(synth.ctx.take_count, 0u);
}

TEST(Instruments, FormantCallDrawsOneCutoffPerFormantBeforeItsSeed) {
  const std::array<Formant, 2> formants{{{700.0f, 6.0f, 1.0f}, {1200.0f, 8.0f, 0.5f}}};
  CallSpec spec;
  spec.formants = formants;
  spec.pitch = 200.0f;
  spec.end = 0.8f;
  spec.length = 0.5f;
  // Zero lies below the floor of 0.1 Hz, which the check of fm_rate looks for.
  spec.vibrato_rate = 0.0f;
  spec.breath = 0.2f;
  Build b;
  EXPECT_FLOAT_EQ(formant_call(b.ctx, 0.0f, spec), 0.5f);
  ASSERT_EQ(b.ctx.partials_used, 3u);
  // Draw 1 is the first formant's cutoff and draw 2 its partial's seed; the second formant takes
  // draws 3 and 4.
  EXPECT_EQ(b.partials[0].seed, advance(777, 2));
  EXPECT_EQ(b.partials[1].seed, advance(777, 4));
  EXPECT_NEAR(b.partials[0].cutoff.values[0], 700.0f, 35.0f + 1e-3f);
  EXPECT_FLOAT_EQ(b.partials[0].fm_rate, 0.1f);
  EXPECT_FLOAT_EQ(b.partials[0].pitch.values[1], 160.0f);
  EXPECT_EQ(b.partials[2].source, 1) << "the breath";
  EXPECT_FLOAT_EQ(b.partials[2].cutoff.values[0], 1050.0f);

  spec.glide = 1.2f;
  spec.bend = 1.3f;
  Build g;
  formant_call(g.ctx, 0.0f, spec);
  EXPECT_EQ(g.partials[0].seed, advance(777, 1)) << "a gliding formant draws nothing";
  EXPECT_EQ(g.partials[0].cutoff.count, 3);
  // With a bend, point 1 is the bend at 1.3 * 200 Hz; without one it was the end at 160 Hz.
  EXPECT_FLOAT_EQ(g.partials[0].pitch.values[1], 260.0f);
}

TEST(Instruments, MetalHitAndTakeSlice) {
  Build b(9, true);
  metal_hit(b.ctx, 0.0f);
  ASSERT_EQ(b.ctx.partials_used, 11u);
  // The click, the noise, five resonators and the body tone come first, so the sparkles are
  // partials 8 to 10. Each starts at 0.02 + 0.08 * 0.5 = 0.06 s.
  EXPECT_FLOAT_EQ(b.partials[8].start, 0.06f);
  EXPECT_FLOAT_EQ(b.partials[10].cutoff.values[0], 3250.0f);

  Build none;
  EXPECT_FALSE(take_slice(none.ctx, 0.0f, 0.5f, 0.0f, 1.0f));
  Build slice(3, true);
  slice.load(1, 10);
  EXPECT_TRUE(take_slice(slice.ctx, 0.25f, 0.5f, 0.0f, 1.0f));
  EXPECT_EQ(slice.ctx.takes[0].take, 3) << "first 2, span 3, the middle in deterministic mode";
  // An empty range still yields one take: 0.95 of 10 rounds down to index 9.
  EXPECT_TRUE(take_slice(slice.ctx, 0.95f, 0.95f, 0.0f, 1.0f));
  EXPECT_EQ(slice.ctx.takes[1].take, 9);
}

}  // namespace
}  // namespace ov_audio::instruments
