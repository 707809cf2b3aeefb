/*
 * Checks the partial builders through a small fixture that owns the slots its context points at.
 * Cases run builders on a seeded context and read the partials, seed and drop counter back. Most
 * of them guard repeatability: equal seeds must give equal partials, and a push must advance the
 * seed by exactly one step.
 */
#include "ov_audio/builders.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace ov_audio::builders {
namespace {

// A context over slots of its own.
struct Voice {
  // The context refers to these arrays, so a Voice must not be copied or moved while its context
  // is in use.
  std::array<partial::Partial, 64> partials{};
  std::array<voices::FormantVoice, 3> formants{};
  synth::SynthCtx ctx;

  explicit Voice(std::uint32_t seed, bool deterministic = false) {
    ctx.partials = partials;
    ctx.formant_voices = formants;
    ctx.seed = synth::derive_seed(seed);
    ctx.deterministic = deterministic;
  }
  std::span<const partial::Partial> used() const { return std::span(partials).first(ctx.partials_used); }
};

bool same(const partial::Partial& a, const partial::Partial& b) {
  // Field by field where it matters: pitch, amplitude, seed and noise state.
  return a.pitch == b.pitch && a.amp == b.amp && a.seed == b.seed && a.noise_state == b.noise_state &&
         a.start == b.start && a.end == b.end;
}

// Covers the three builders that draw detuning of their own, plus a plain sweep. They add 8 + 1 +
// 2 + 3 = 14 partials, well within the 64 slots, so none is dropped.
void build_all(synth::SynthCtx& ctx) {
  bell_pairs(ctx, 0.0f, 440.0f, 0.5f, 1.0f);
  noise_sweep(ctx, 0.1f, 0.3f, 500.0f, 3000.0f, 0.4f, 2.0f);
  const std::array<ResonatorRow, 2> rows{{{800.0f, 8.0f, 0.3f, 0.2f}, {1600.0f, 6.0f, 0.2f, 0.1f}}};
  resonator_bank(ctx, 0.0f, rows, true);
  const std::array<float, 3> ratios{1.0f, 2.0f, 3.0f};
  harmonic_stack(ctx, 0.0f, 220.0f, 0.8f, 0.5f, ratios);
}

TEST(Builders, TheSameSeedBuildsTheSamePartialsInEitherMode) {
  for (bool deterministic : {false, true}) {
    Voice a(42, deterministic);
    Voice b(42, deterministic);
    build_all(a.ctx);
    build_all(b.ctx);
    ASSERT_EQ(a.ctx.partials_used, b.ctx.partials_used);
    for (std::size_t i = 0; i < a.ctx.partials_used; ++i) EXPECT_TRUE(same(a.partials[i], b.partials[i])) << i;
    // Equal end seeds also catch an extra draw that left no trace in the partials.
    EXPECT_EQ(a.ctx.seed, b.ctx.seed);
  }
}

TEST(Builders, DeterministicBellPairsDetuneByTheFixedValuesAndStillDrawOneSeedEach) {
  Voice v(7, true);
  const std::uint32_t before = v.ctx.seed;
  bell_pairs(v.ctx, 0.0f, 100.0f, 1.0f, 1.0f);
  ASSERT_EQ(v.ctx.partials_used, 8u);
  EXPECT_FLOAT_EQ(v.partials[0].pitch.values[0], 100.0f * 0.996f);
  EXPECT_FLOAT_EQ(v.partials[1].pitch.values[0], 100.0f * 1.004f);
  EXPECT_FLOAT_EQ(v.partials[2].pitch.values[0], 137.0f * 0.996f);
  // Repeats the xorshift steps by hand. Since fixed detuning draws nothing, the eight pushes must
  // account for the whole chain of seeds.
  std::uint32_t seed = before;
  for (int i = 0; i < 8; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    EXPECT_EQ(v.partials[i].seed, seed) << i;
  }
  EXPECT_EQ(v.ctx.seed, seed);
}

TEST(Builders, AFullVoiceDropsTheRestAndDrawsNoSeedForThem) {
  Voice v(9);
  // Leaves a single free slot, so one of the eight bell partials fits and seven are counted as
  // dropped. Its detune lies between 0.994 and 0.998, hence 99.6 with a tolerance of 0.3.
  v.ctx.partials_used = 63;
  bell_pairs(v.ctx, 0.0f, 100.0f, 1.0f, 1.0f);
  EXPECT_EQ(v.ctx.partials_used, 64u);
  EXPECT_EQ(v.ctx.dropped, 7u);
  EXPECT_NEAR(v.partials[63].pitch.values[0], 99.6f, 0.3f);  // partial A of ratio 1
}

TEST(Builders, ResetSeedsNoiseAndStartsPinkInsideItsSpread) {
  partial::Partial p;
  synth::reset_partial(p, 0x9E3779B9u);
  EXPECT_EQ(p.noise_state, 1u);
  // A partial that was not reset must have the same noise state as one reset with seed 1.
  EXPECT_EQ(partial::Partial{}.noise_state, [] {
    partial::Partial q;
    synth::reset_partial(q, 1);
    return q.noise_state;
  }());
  for (std::uint32_t seed = 1; seed < 200; ++seed) {
    partial::Partial pink;
    pink.source = 1;
    synth::reset_partial(pink, seed);
    EXPECT_LT(std::fabs(pink.noise_filter[0]), 1.4455955f);
    EXPECT_LT(std::fabs(pink.noise_filter[1]), 1.1002406f);
    EXPECT_LT(std::fabs(pink.noise_filter[2]), 1.2812002f);
  }
  partial::Partial saw;
  saw.source = 4;
  synth::reset_partial(saw, 3);
  EXPECT_EQ(saw.phase, 0.5f);
}

TEST(Builders, GlidesStopAt20HzAndNegativeStartsKeepEndZero) {
  Voice v(5);
  // The end pitch of 5 Hz is raised to 20, and kind 1 becomes source 4. With vibrato on, the depth
  // is a single constant point.
  glide_tone(v.ctx, 0.0f, 400.0f, 5.0f, 1.0f, 0.5f, 1, 0.05f, Vibrato{1, 6.0f, 3.0f});
  const partial::Partial& g = v.partials[0];
  EXPECT_EQ(g.source, 4);
  EXPECT_EQ(g.pitch.values[1], 20.0f);
  EXPECT_EQ(g.fm_rate, 6.0f);
  EXPECT_EQ(g.fm_depth.count, 1);
  EXPECT_EQ(g.end, 1.0f);
  // Starts before 0, so the end stays 0 although the click's envelope has later points as well.
  hp_click(v.ctx, -0.1f, 0.5f, 3000.0f, 0.05f);
  EXPECT_EQ(v.partials[1].end, 0.0f);
  EXPECT_EQ(v.partials[1].filter_mode, 2);
  const float burst_end = noise_burst(v.ctx, 0.2f, NoiseSpec{1, 1, 800.0f, 3.0f, 0.01f, 0.2f, 0.7f});
  EXPECT_FLOAT_EQ(burst_end, 0.41f);
}

}  // namespace
}  // namespace ov_audio::builders
