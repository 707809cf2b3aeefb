/*
 * Turns a cue number into sound: build_sound checks the number, then one large switch adds the
 * cue's partials and bank takes to the context at a start time and gives a length in seconds.
 * Small helpers wrap the shared builders so that a case reads like a row of parameters. The
 * context carries the state: slots, bank table, p[0] and the random seed, which draws and pushes
 * advance. The order of draws in a case is therefore part of its sound, and moving a line or
 * adding a draw changes what follows.
 */
#include "ov_audio/cue_recipes.hpp"

#include "ov_audio/bank.hpp"
#include "ov_audio/builders.hpp"
#include "ov_audio/instruments.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

namespace ov_audio::cue_recipes {
namespace {

using builders::ResonatorRow;
using dsp::Shape;
using partial::Partial;

// These are the codes stored in a partial's source and filter_mode. kSaw agrees with glide_tone,
// whose kind 1 becomes source 1 + 3 = 4.
constexpr std::uint8_t kWhite = 0;
constexpr std::uint8_t kPink = 1;
constexpr std::uint8_t kBrown = 2;
constexpr std::uint8_t kSaw = 4;
constexpr std::uint8_t kLowPass = 1;
constexpr std::uint8_t kHighPass = 2;
constexpr std::uint8_t kBandPass = 3;
// add_take cuts a span to the takes the bank has, so the largest span means a draw among all of
// them.
constexpr std::uint64_t kAllTakes = std::numeric_limits<std::uint64_t>::max();

// False both without a bank table and for an empty row. True does not promise a sounding take:
// add_take can still refuse when the take slots are full, hence the separate checks of added in
// the recipes.
bool has_row(const synth::SynthCtx& ctx, std::uint8_t row) { return ctx.bank != nullptr && ctx.bank->get(row) != nullptr; }

// A noise layer: (cutoff, q, peak, attack, decay, filter, source) as the tables write it.
void layer(synth::SynthCtx& ctx, float t, float cutoff, float q, float peak, float attack, float decay,
           std::uint8_t filter, std::uint8_t kind) {
  // Peak comes before attack and decay here, while tick takes decay before peak. They are all
  // floats, so a swap compiles. The burst's end time is dropped because the recipes work out their
  // own lengths.
  builders::NoiseSpec spec;
  spec.source = kind;
  spec.filter = filter;
  spec.cutoff = cutoff;
  spec.resonance = q;
  spec.attack = attack;
  spec.decay = decay;
  spec.gain = peak;
  builders::noise_burst(ctx, t, spec);
}

// tick(s; cutoff, q, decay, peak): a white band-pass click.
void tick(synth::SynthCtx& ctx, float t, float cutoff, float q, float decay, float peak) {
  layer(ctx, t, cutoff, q, peak, 0.001f, decay, kBandPass, kWhite);
}

// The amplitude shape click(s, a, d, p).
void click(Partial& p, float s, float a, float d, float peak) {
  // Expects an empty amplitude, since the points are appended. The curve is that of attack_decay,
  // written into a partial the caller goes on shaping: s = 1, a = 0.003 and d = 0.06 give points
  // at 1, 1.003 and 1.063.
  p.amp.push(s, 0.0001f);
  p.amp.push(s + a, peak, Shape::Linear);
  p.amp.push(s + a + d, 0.0001f, Shape::Exponential);
}

// White noise through `filter` with resonance `q` and a constant cutoff from `t`.
Partial source_noise(std::uint8_t filter, float q, float t, float cutoff) {
  // The amplitude is left empty. The caller must shape it, with click for instance, before push
  // reads the times from it.
  Partial p;
  p.source = kWhite;
  p.filter_mode = filter;
  p.resonance = q;
  p.cutoff.push(t, cutoff);
  return p;
}

// Start and end come from the amplitude points, so those must be complete before this call; pitch
// and cutoff times have no say. A partial without points starts at 0, and one that starts before 0
// gets end 0, the same rule the builders follow.
void push(synth::SynthCtx& ctx, Partial& p) {
  p.start = p.amp.count == 0 ? 0.0f : p.amp.times[0];
  p.end = p.start >= 0.0f ? p.amp.last_time() : 0.0f;
  synth::push_partial(ctx, p);
}

// n ticks at t + lo..hi, each with its own draws: offset, then frequency, then level.
void ticks(synth::SynthCtx& ctx, int n, float t, float lo, float hi, float f0, float f1, float q, float decay,
           float p0, float p1) {
  // The draws go into locals because C++ does not fix the order in which function arguments are
  // evaluated, and another order would change the sound. Equal p0 and p1 skip the level draw: cue
  // 9 (0.12, 0.12) makes two draws a tick here, cue 29 (0.08 to 0.16) three. Making two equal
  // levels differ therefore shifts the draws that follow.
  for (int i = 0; i < n; ++i) {
    const float at = t + ctx.range(lo, hi);
    const float f = ctx.range(f0, f1);
    const float peak = p0 == p1 ? p0 : ctx.range(p0, p1);
    tick(ctx, at, f, q, decay, peak);
  }
}

// crackle(from o0, while < len, step a..b): a tick at every offset, the first one always.
template <class Tick>
void crackle(synth::SynthCtx& ctx, float t, float o0, float len, float a, float b, Tick&& one) {
  // The step a must be above 0, or the loop might not end. The callback gets the absolute time and
  // the offset, and makes its own draws before the next step is drawn. Starting at 0.05 with len
  // 0.9 and steps of 0.06 to 0.14, as in cue 36, gives 7 to 15 ticks.
  float o = o0;
  do {
    one(t + o, o);
    o += ctx.range(a, b);
  } while (o < len);
}

template <std::size_t N>
void modes(synth::SynthCtx& ctx, float t, bool jitter, const std::array<ResonatorRow, N>& rows) {
  builders::resonator_bank(ctx, t, rows, jitter);
}

// thump puts a 3 ms attack before the decay, so the partial ends 0.003 s later than the returned
// len.
float sine_glide(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float peak) {
  builders::thump(ctx, t, f0, f1, len, peak);
  return len;
}

// The four-mode wood knock of cues 9 and 38, its decays scaled by `d`.
std::array<ResonatorRow, 4> wood_modes(float d) {
  // The factor scales the decays and leaves pitch and level alone: 0.6, as cue 38 passes, shortens
  // the 170 Hz mode from 0.14 to 0.084 s.
  return {{{170.0f, 4.0f, 0.5f, 0.14f * d}, {380.0f, 5.0f, 0.45f, 0.1f * d}, {710.0f, 6.0f, 0.3f, 0.08f * d},
           {1250.0f, 7.0f, 0.2f, 0.06f * d}}};
}
// Cues 10 and 39 share these modes, so a change here alters both.
constexpr std::array<ResonatorRow, 3> kStoneModes{{{650.0f, 6.0f, 0.35f, 0.05f},
                                                   {1250.0f, 8.0f, 0.28f, 0.035f},
                                                   {2300.0f, 10.0f, 0.16f, 0.025f}}};


using instruments::Formant;

// voiced_call with the tables' arguments: pitch, end ratio, rise ratio, length, vibrato rate and depth,
// tremolo, formant sweep, breath; the caller draws them in that order.
float voiced(synth::SynthCtx& ctx, float s, std::span<const Formant> formants, float pitch, float end, float bend,
             float len, float vibrato_rate, float vibrato_depth, float tremolo, float sweep, float breath) {
  // The sweep argument goes into the field named glide, and end and bend are ratios rather than
  // hertz. The result of formant_call is passed on, and the callers use it as the call's length.
  instruments::CallSpec spec;
  spec.formants = formants;
  spec.pitch = pitch;
  spec.end = end;
  spec.bend = bend;
  spec.length = len;
  spec.vibrato_rate = vibrato_rate;
  spec.vibrato_depth = vibrato_depth;
  spec.tremolo = tremolo;
  spec.glide = sweep;
  spec.breath = breath;
  return instruments::formant_call(ctx, s, spec);
}

// A call whose pitch, length and vibrato rate are jittered (drawn in that order).
float jittered_call(synth::SynthCtx& ctx, float s, std::span<const Formant> formants, float p, float pk, float end,
                    float bend, float l, float lk, float r, float rk, float depth, float tremolo, float sweep,
                    float breath) {
  // Locals fix the order as pitch, length, rate. With rk at 0 no rate is drawn, so cues such as 83
  // and 98 make one draw less. Raising rk from 0 to even a tiny value therefore changes the random
  // numbers that come after it.
  const float pitch = ctx.jitter(p, pk);
  const float len = ctx.jitter(l, lk);
  const float rate = rk > 0.0f ? ctx.jitter(r, rk) : r;
  return voiced(ctx, s, formants, pitch, end, bend, len, rate, depth, tremolo, sweep, breath);
}

// n calls in a row (n drawn by the caller), each with its length and pitch drawn, then the gap.
float call_series(synth::SynthCtx& ctx, float s, int n, std::span<const Formant> formants, float l, float lk, float p,
                  float pk, float end, float r, float depth, float tremolo, float breath, float gap, float gk) {
  // Length is drawn before pitch here, the reverse of jittered_call. The returned offset includes
  // the gap after the last call: with nominal values, three calls of 0.07 s and gaps of 0.11 s
  // give 0.54 s. With n = 0 nothing is added and the result is 0.
  float o = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float len = ctx.jitter(l, lk);
    const float pitch = ctx.jitter(p, pk);
    voiced(ctx, s + o, formants, pitch, end, 0.0f, len, r, depth, tremolo, 0.0f, breath);
    o += len + ctx.jitter(gap, gk);
  }
  return o;
}

// Gives a length counted from s, not an end time. It is chosen case by case and need not equal the
// end of the last partial: cue 43 returns 0.7 s though its last tone is gone by about 0.6 s. Cases
// that know a bank row prefer a take from it and otherwise synthesize; the two paths make
// different draws, so the same seed leads to different numbers on each.
float recipe(std::uint8_t cue, synth::SynthCtx& ctx, float s) {
  switch (cue) {
    case 0:
      return instruments::swoosh(ctx, s, 500.0f, 2200.0f, 0.22f, 0.32f, 0, 1.1f);
    case 1:
      return instruments::swoosh(ctx, s, 2000.0f, 550.0f, 0.22f, 0.32f, 1, 1.1f);
    case 2:
      return instruments::swoosh(ctx, s, 280.0f, 1300.0f, 0.34f, 0.45f, 0, 0.8f);
    case 3: {
      if (has_row(ctx, 3)) {
        // The length of a take is its frames divided by the playing rate and the bank's rate, so a
        // rate of 0.68 makes it about 1.47 times as long as at rate 1.
        const float rate = ctx.jitter(0.68f, 0.08f);
        const bank::TakeResult take = bank::add_take(ctx, 3, 0, 2, s, 0.288f, rate);
        // The thump lands 35% into the take, which is known once add_take has given its length. If
        // the take was refused, 0.14 s is used, which is 35% of the 0.4 s then returned.
        const float at = take.added ? s + 0.35f * take.length : s + 0.14f;
        sine_glide(ctx, at, ctx.jitter(95.0f, 0.1f), 50.0f, 0.18f, 0.25f);
        return take.added ? take.length : 0.4f;
      }
      // Without the row, swept noise stands in for the take. At a len of 0.42 s the thump starts
      // at 0.147 s, shortly before the noise peaks at 45%, or 0.189 s.
      const float len = ctx.jitter(0.42f, 0.1f);
      const float f0 = ctx.jitter(170.0f, 0.1f);
      const float f1 = ctx.jitter(950.0f, 0.1f);
      builders::noise_sweep(ctx, s, len, f0, f1, 0.55f, 1.4f);
      sine_glide(ctx, s + 0.35f * len, ctx.jitter(95.0f, 0.1f), 50.0f, 0.18f, 0.25f);
      return len;
    }
    case 4: {
      const float f0 = ctx.jitter(420.0f, 0.1f);
      const float f1 = ctx.jitter(240.0f, 0.1f);
      builders::noise_sweep(ctx, s, 0.4f, f0, f1, 0.12f, 1.4f);
      return 0.4f;
    }
    case 5:
      builders::bell_pairs(ctx, s, ctx.jitter(3300.0f, 0.04f), 0.12f, 0.35f);
      return 0.35f;
    case 6:
      instruments::metal_hit(ctx, s);
      return 0.2f;
    case 7: {
      // metal_hit works on the same context, so p[0] is set to 1 around the call to keep this hit
      // independent of the caller's value. Without the restore, whatever uses the context next
      // would find 1 there.
      const float intensity = ctx.p[0];
      ctx.p[0] = 1.0f;
      instruments::metal_hit(ctx, s);
      ctx.p[0] = intensity;
      builders::bell_pairs(ctx, s, ctx.jitter(2500.0f, 0.05f), 0.2f, 0.5f);
      return 0.5f;
    }
    case 8:
      builders::hp_click(ctx, s, 0.5f, 2000.0f, 0.004f);
      sine_glide(ctx, s, ctx.jitter(110.0f, 0.15f), 55.0f, 0.12f, 0.45f);
      layer(ctx, s, ctx.jitter(2200.0f, 0.2f), 0.6f, 0.35f, 0.002f, 0.12f, kBandPass, kWhite);
      layer(ctx, s + 0.01f, 5000.0f, 1.0f, 0.08f, 0.002f, 0.1f, kHighPass, kWhite);
      return 0.2f;
    case 9:
      builders::hp_click(ctx, s, 0.8f, 2200.0f, 0.004f);
      modes(ctx, s, true, wood_modes(1.0f));
      sine_glide(ctx, s, ctx.jitter(120.0f, 0.1f), 70.0f, 0.1f, 0.35f);
      builders::bell_pairs(ctx, s, ctx.jitter(2300.0f, 0.08f), 0.07f, 0.3f);
      ticks(ctx, 4, s + 0.005f, 0.0f, 0.05f, 800.0f, 2300.0f, 3.0f, 0.015f, 0.12f, 0.12f);
      return 0.3f;
    case 10:
      builders::hp_click(ctx, s, 0.9f, 2600.0f, 0.003f);
      layer(ctx, s, ctx.jitter(1800.0f, 0.15f), 1.0f, 0.3f, 0.001f, 0.06f, kBandPass, kWhite);
      modes(ctx, s, true, kStoneModes);
      sine_glide(ctx, s, ctx.jitter(115.0f, 0.1f), 70.0f, 0.08f, 0.35f);
      builders::bell_pairs(ctx, s, ctx.jitter(2300.0f, 0.08f), 0.08f, 0.15f);
      return 0.2f;
    case 11: {
      if (has_row(ctx, 2)) {
        const float rate = ctx.jitter(1.0f, 0.08f);
        const float gain = ctx.jitter(0.7f, 0.1f);
        // Span 3 draws among takes 0 to 2. The cap of 1.2 s limits the reported length; the take
        // itself is not shortened here.
        const bank::TakeResult take = bank::add_take(ctx, 2, 0, 3, s, gain, rate);
        return take.added ? std::min(take.length, 1.2f) : 0.5f;
      }
      builders::hp_click(ctx, s, 0.9f, 3000.0f, 0.003f);
      builders::bell_pairs(ctx, s, ctx.jitter(2500.0f, 0.08f), 0.18f, 0.5f);
      constexpr std::array<float, 4> kRatios{1.0f, 1.58f, 2.39f, 3.2f};
      builders::harmonic_stack(ctx, s, ctx.jitter(640.0f, 0.05f), 0.9f, 0.18f, kRatios);
      return 0.9f;
    }
    case 12:
      sine_glide(ctx, s, ctx.jitter(90.0f, 0.1f), 50.0f, 0.1f, 0.4f);
      layer(ctx, s, ctx.jitter(700.0f, 0.2f), 1.0f, 0.4f, 0.002f, 0.12f, kLowPass, kWhite);
      layer(ctx, s, 3500.0f, 1.0f, 0.14f, 0.004f, 0.15f, kHighPass, kWhite);
      ticks(ctx, 4, s, 0.0f, 0.06f, 3000.0f, 5500.0f, 4.0f, 0.01f, 0.06f, 0.06f);
      return 0.2f;
    case 13:
      instruments::steel_clang(ctx, s, 1.0f);
      return 0.3f;
    case 14: {
      // Uses row 2 like cue 11, but draws from its first two takes and at a higher rate. A bell is
      // added on both paths: 0.3 s long over a take and 0.9 s over the synthesized clang.
      if (has_row(ctx, 2)) {
        const float rate = ctx.jitter(1.12f, 0.05f);
        const bank::TakeResult take = bank::add_take(ctx, 2, 0, 2, s, 0.7f, rate);
        builders::bell_pairs(ctx, s, ctx.jitter(2700.0f, 0.05f), 0.32f, 0.3f);
        return take.added ? take.length : 0.5f;
      }
      instruments::steel_clang(ctx, s, 0.8f);
      builders::hp_click(ctx, s, 1.0f, 4000.0f, 0.003f);
      builders::bell_pairs(ctx, s, ctx.jitter(2700.0f, 0.05f), 0.32f, 0.9f);
      builders::noise_sweep(ctx, s + 0.01f, 0.15f, 4500.0f, 2000.0f, 0.12f, 3.0f);
      return 0.9f;
    }
    case 15: {
      instruments::steel_clang(ctx, s, 1.3f);
      sine_glide(ctx, s, 75.0f, 35.0f, 0.45f, 0.7f);
      // These are the modes of wood_modes with the frequencies times 0.7 and the decays times 1.5:
      // 170 Hz and 0.14 s become 119 Hz and 0.21 s. They are written out, so a change to
      // wood_modes does not reach them.
      constexpr std::array<ResonatorRow, 4> kRows{
          {{119.0f, 4.0f, 0.5f, 0.21f}, {266.0f, 5.0f, 0.45f, 0.15f}, {497.0f, 6.0f, 0.3f, 0.12f}, {875.0f, 7.0f, 0.2f, 0.09f}}};
      modes(ctx, s + 0.01f, true, kRows);
      layer(ctx, s, 420.0f, 1.0f, 0.45f, 0.002f, 0.35f, kLowPass, kBrown);
      return 0.5f;
    }
    case 16:
      sine_glide(ctx, s, ctx.jitter(95.0f, 0.1f), 45.0f, 0.2f, 0.75f);
      layer(ctx, s, ctx.jitter(1300.0f, 0.2f), 0.8f, 0.3f, 0.002f, 0.12f, kBandPass, kWhite);
      return 0.3f;
    case 17:
      sine_glide(ctx, s, 62.0f, 40.0f, 0.14f, 0.55f);
      sine_glide(ctx, s + 0.24f, 55.0f, 38.0f, 0.16f, 0.4f);
      return 0.45f;
    case 18: {
      if (has_row(ctx, 0)) {
        const float rate = ctx.jitter(1.0f, 0.07f);
        const float gain = ctx.jitter(0.17f, 0.25f);
        // The take may come from anywhere in row 0, so a row with more takes gives more variety
        // without a change here. Rate and gain are drawn first, then add_take draws the take.
        const bank::TakeResult take = bank::add_take(ctx, 0, 0, kAllTakes, s, gain, rate);
        return take.added ? take.length : 0.1f;
      }
      const float cutoff = ctx.jitter(900.0f, 0.25f);
      const float peak = ctx.jitter(0.22f, 0.25f);
      layer(ctx, s, cutoff, 1.0f, peak, 0.008f, 0.08f, kLowPass, kWhite);
      layer(ctx, s + 0.01f, 3500.0f, 1.0f, 0.03f, 0.002f, 0.06f, kHighPass, kWhite);
      return 0.12f;
    }
    case 19:
      builders::bp_noise(ctx, s, ctx.jitter(1700.0f, 0.2f), 2.0f, 0.22f, 0.03f);
      sine_glide(ctx, s, ctx.jitter(210.0f, 0.1f), 150.0f, 0.05f, 0.18f);
      return 0.1f;
    case 20: {
      const float f = ctx.jitter(260.0f, 0.1f);
      const float g = ctx.jitter(1.0f, 0.15f);
      // Both modes hang on one drawn frequency, nominally 260 and 598 Hz, so modes runs without
      // jitter. With it they would be detuned separately and the ratio of 2.3 would be lost.
      const std::array<ResonatorRow, 2> rows{{{f, 6.0f, 0.35f * g, 0.07f}, {2.3f * f, 7.0f, 0.16f * g, 0.04f}}};
      modes(ctx, s, false, rows);
      sine_glide(ctx, s, ctx.jitter(150.0f, 0.1f), 100.0f, 0.06f, 0.18f * g);
      builders::bp_noise(ctx, s + 0.004f, ctx.jitter(1200.0f, 0.2f), 3.0f, 0.05f, 0.02f);
      return 0.12f;
    }
    case 21: {
      const float cutoff = ctx.jitter(700.0f, 0.2f);
      const float peak = ctx.jitter(0.16f, 0.2f);
      layer(ctx, s, cutoff, 1.0f, peak, 0.006f, 0.06f, kLowPass, kWhite);
      // Gives 4 to 7 ticks for draws from 0 up to but not including 1: a draw of 0.5 gives 4 + 2 =
      // 6. The count also decides how many draws ticks makes before the last layer.
      const int n = 4 + static_cast<int>(std::floor(4.0f * ctx.uniform()));
      ticks(ctx, n, s + 0.004f, 0.0f, 0.05f, 2500.0f, 5500.0f, 6.0f, 0.008f, 0.025f, 0.05f);
      layer(ctx, s + 0.005f, ctx.jitter(2800.0f, 0.2f), 0.9f, 0.04f, 0.002f, 0.05f, kBandPass, kWhite);
      return 0.12f;
    }
    case 22:
      layer(ctx, s, ctx.jitter(650.0f, 0.2f), 0.8f, 0.14f, 0.02f, 0.12f, kBandPass, kWhite);
      return 0.16f;
    case 23:
      sine_glide(ctx, s, ctx.jitter(160.0f, 0.15f), 90.0f, 0.06f, 0.3f);
      layer(ctx, s + 0.005f, ctx.jitter(2200.0f, 0.3f), 1.2f, 0.12f, 0.004f, 0.07f, kBandPass, kWhite);
      return 0.1f;
    case 24:
      layer(ctx, s, ctx.jitter(1500.0f, 0.3f), 0.9f, 0.13f, 0.03f, 0.16f, kBandPass, kWhite);
      layer(ctx, s + 0.05f, ctx.jitter(500.0f, 0.2f), 1.0f, 0.08f, 0.04f, 0.2f, kLowPass, kWhite);
      return 0.28f;
    case 25:
      builders::bp_noise(ctx, s, ctx.jitter(900.0f, 0.15f), 4.0f, 0.2f, 0.05f);
      sine_glide(ctx, s, ctx.jitter(180.0f, 0.1f), 120.0f, 0.07f, 0.22f);
      return 0.1f;
    case 26: {
      // Maps p[0] from 0..1 to 0.4..1, so the softest hit keeps 40% of the full level. Pitch and
      // length do not follow it.
      const float g = 0.4f + 0.6f * ctx.p[0];
      sine_glide(ctx, s, 105.0f, 50.0f, 0.15f, 0.55f * g);
      layer(ctx, s, 800.0f, 1.0f, 0.3f * g, 0.002f, 0.12f, kLowPass, kWhite);
      return 0.2f;
    }
    case 27:
      builders::noise_sweep(ctx, s, 0.18f, ctx.jitter(300.0f, 0.15f), 950.0f, 0.25f, 1.4f);
      layer(ctx, s + 0.05f, 1100.0f, 1.0f, 0.2f, 0.002f, 0.15f, kLowPass, kWhite);
      return 0.25f;
    case 28:
      sine_glide(ctx, s, 65.0f, 30.0f, 0.9f, 0.9f);
      // The rise of 0.4 s and the fall of 1.6 s add up to the 2 s returned, while the low glide is
      // gone after about 0.9 s.
      layer(ctx, s, 300.0f, 1.0f, 0.5f, 0.4f, 1.6f, kLowPass, kBrown);
      return 2.0f;
    case 29:
      layer(ctx, s, 180.0f, 1.0f, 0.7f, 0.3f, 1.0f, kLowPass, kBrown);
      // Ticks start up to 1.2 s in and last 0.031 s, so the latest ends by about 1.23 s, inside
      // the 1.4 s returned.
      ticks(ctx, 14, s, 0.0f, 1.2f, 700.0f, 2100.0f, 3.0f, 0.03f, 0.08f, 0.16f);
      return 1.4f;
    case 30:
      builders::bp_noise(ctx, s, ctx.jitter(2600.0f, 0.25f), 6.0f, 0.16f, 0.015f);
      builders::bp_noise(ctx, s + 0.025f, ctx.jitter(3400.0f, 0.25f), 6.0f, 0.07f, 0.012f);
      return 0.06f;
    case 31: {
      const int n = 6 + static_cast<int>(std::floor(5.0f * ctx.uniform()));
      // One frequency is drawn for the whole run and ticks stray from it by up to 10%, so they
      // sound like one source.
      const float f = ctx.jitter(2900.0f, 0.15f);
      for (int i = 0; i < n; ++i) {
        // The jitter multiplies the offset, not the start time, so the first tick falls exactly on
        // s and later ones can stray further.
        const float at = s + static_cast<float>(i) * 0.04f * ctx.jitter(1.0f, 0.2f);
        tick(ctx, at, f * ctx.range(0.9f, 1.1f), 8.0f, 0.012f, 0.12f);
      }
      return 0.045f * static_cast<float>(n);
    }
    case 32: {
      float o = 0.0f;
      for (int m = 0; m < 13; ++m) {
        const float f = ctx.range(1300.0f, 3200.0f);
        const float p = ctx.range(0.12f, 0.22f);
        const float d = ctx.range(0.015f, 0.03f);
        // Both modes share one decay and a fixed ratio of 1.8, with the upper one at half level,
        // so modes adds no jitter of its own.
        const std::array<ResonatorRow, 2> rows{{{f, 3.0f, p, d}, {1.8f * f, 3.0f, 0.5f * p, d}}};
        modes(ctx, s + o, false, rows);
        // The fixed part of the gap shrinks by 4 ms a step, from 0.07 s at m = 0 to 0.022 s at m =
        // 12, so the clicks speed up. It would reach zero at m = 17.5, which limits how far the
        // count can be raised without changing the slope.
        o += 0.07f - 0.004f * static_cast<float>(m) + ctx.range(0.0f, 0.012f);
      }
      // Pink noise swells along with the clicks: the level peaks at 0.5 s and is gone by 0.62 s,
      // while the cutoff keeps rising until 0.55 s.
      Partial rush;
      rush.source = kPink;
      rush.filter_mode = kBandPass;
      rush.resonance = 2.5f;
      rush.cutoff.push(s, ctx.jitter(700.0f, 0.1f));
      rush.cutoff.push(s + 0.55f, ctx.jitter(2300.0f, 0.1f), Shape::Exponential);
      rush.amp.push(s, 0.0001f);
      rush.amp.push(s + 0.5f, 0.2f, Shape::Exponential);
      rush.amp.push(s + 0.62f, 0.0001f, Shape::Exponential);
      push(ctx, rush);
      layer(ctx, s + 0.42f, ctx.jitter(4200.0f, 0.1f), 3.0f, 0.14f, 0.04f, 0.12f, kBandPass, kWhite);
      return 0.65f;
    }
    case 33:
      return instruments::swoosh(ctx, s, 380.0f, 1500.0f, 0.26f, 0.35f, 1, 0.9f);
    case 34: {
      layer(ctx, s, 1500.0f, 1.0f, 0.35f, 0.002f, 0.08f, kHighPass, kWhite);
      float o = 0.04f;
      for (int i = 0; i < 18; ++i) {
        const float fi = static_cast<float>(i);
        // The level falls in a straight line from 0.25 at i = 0 to about 0.057 at i = 17. The
        // divisor 22 is larger than the last index, which keeps the level above zero.
        tick(ctx, s + o, ctx.range(1300.0f, 4100.0f), 5.0f, 0.02f, 0.25f * (1.0f - fi / 22.0f));
        // True for i = 0, 5, 10 and 15, so four low knocks are mixed in. Their pitch is drawn
        // between the tick and the gap, so changing the 5 also changes the gaps.
        if (i % 5 == 0) {
          Partial knock;
          knock.pitch.push(s + o, ctx.range(160.0f, 220.0f));
          knock.pitch.push(s + o + 0.06f, 90.0f, Shape::Exponential);
          click(knock, s + o, 0.003f, 0.06f, 0.15f);
          push(ctx, knock);
        }
        // The random part widens with i: the gap is at most 0.065 s after the first tick and about
        // 0.171 s after the last, so the sound thins out. The same sum sets the returned length.
        o += 0.015f + (1.0f + 0.125f * fi) * ctx.range(0.0f, 0.05f);
      }
      return o + 0.1f;
    }
    case 35: {
      if (has_row(ctx, 4)) {
        // Row 4 also serves cue 105, which plays it at a nominal rate of 0.72 instead of 1.25 and
        // so gets lower and longer sounds from the same takes.
        const float rate = ctx.jitter(1.25f, 0.12f);
        const bank::TakeResult take = bank::add_take(ctx, 4, 0, 5, s, 0.065f, rate);
        return take.added ? take.length : 0.7f;
      }
      // The pitch sinks from about 85 to 70 Hz while the narrow band climbs from 420 to 950 Hz, so
      // it passes through ever higher harmonics of the saw.
      Partial creak;
      creak.source = kSaw;
      creak.filter_mode = kBandPass;
      creak.resonance = 9.0f;
      creak.pitch.push(s, ctx.jitter(85.0f, 0.1f));
      creak.pitch.push(s + 0.6f, ctx.jitter(70.0f, 0.1f), Shape::Linear);
      creak.cutoff.push(s, 420.0f);
      creak.cutoff.push(s + 0.6f, 950.0f, Shape::Exponential);
      creak.amp.push(s, 0.0001f);
      creak.amp.push(s + 0.15f, 0.22f, Shape::Linear);
      creak.amp.push(s + 0.65f, 0.0001f, Shape::Exponential);
      push(ctx, creak);
      return 0.7f;
    }
    case 36: {
      Partial groan;
      groan.source = kSaw;
      groan.filter_mode = kBandPass;
      groan.resonance = 7.0f;
      groan.pitch.push(s, ctx.jitter(62.0f, 0.1f));
      groan.pitch.push(s + 0.9f, ctx.jitter(96.0f, 0.1f), Shape::Linear);
      groan.cutoff.push(s, 600.0f);
      groan.cutoff.push(s + 0.9f, 1300.0f, Shape::Exponential);
      groan.amp.push(s, 0.0001f);
      groan.amp.push(s + 0.25f, 0.12f, Shape::Linear);
      // The point at 0.765 s is 85% of the 0.9 s length: the level creeps up from 0.12 to 0.16 and
      // then drops quickly.
      groan.amp.push(s + 0.765f, 0.16f, Shape::Linear);
      groan.amp.push(s + 0.9f, 0.0001f, Shape::Exponential);
      push(ctx, groan);
      // In the callback the frequency is drawn and the tick pushed before crackle draws the next
      // step, so these three draws of the seed alternate for the whole run.
      crackle(ctx, s, 0.05f, 0.9f, 0.06f, 0.14f,
              [&](float at, float) { tick(ctx, at, ctx.range(2600.0f, 4400.0f), 6.0f, 0.01f, 0.05f); });
      return 0.9f;
    }
    case 37: {
      // Maps p[0] from 0..1 to 0.6..1. Cues 59, 60, 64 and 66 use the same line.
      const float g = 0.6f + 0.4f * ctx.p[0];
      sine_glide(ctx, s, ctx.jitter(190.0f, 0.08f), 120.0f, 0.16f, 0.5f * g);
      builders::hp_click(ctx, s, 0.4f * g, 1800.0f, 0.004f);
      layer(ctx, s, ctx.jitter(900.0f, 0.15f), 3.0f, 0.25f * g, 0.001f, 0.05f, kBandPass, kWhite);
      builders::noise_sweep(ctx, s + 0.01f, 0.18f, 3200.0f, 1400.0f, 0.12f * g, 2.0f);
      return 0.25f;
    }
    case 38: {
      builders::hp_click(ctx, s, 0.7f, 2000.0f, 0.003f);
      modes(ctx, s, true, wood_modes(0.6f));
      // The buzz lasts 0.302 s and outlives the wood modes, whose longest decay is 0.084 s at this
      // scale.
      Partial buzz;
      buzz.pitch.push(s, ctx.jitter(150.0f, 0.1f));
      buzz.fm_rate = 24.0f;
      buzz.fm_depth.push(s, 18.0f);
      click(buzz, s, 0.002f, 0.3f, 0.12f);
      push(ctx, buzz);
      return 0.4f;
    }
    case 39:
      builders::hp_click(ctx, s, 0.8f, 3000.0f, 0.003f);
      modes(ctx, s, true, kStoneModes);
      // The second tap comes 40 to 70 ms after the first. The argument list holds a single draw,
      // so its evaluation order does not matter.
      builders::bp_noise(ctx, s + 0.04f + ctx.range(0.0f, 0.03f), 3500.0f, 5.0f, 0.12f, 0.015f);
      return 0.15f;
    case 40:
      layer(ctx, s, ctx.jitter(900.0f, 0.15f), 1.0f, 0.4f, 0.002f, 0.06f, kLowPass, kPink);
      sine_glide(ctx, s, ctx.jitter(130.0f, 0.1f), 70.0f, 0.07f, 0.3f);
      return 0.12f;
    case 41:
      layer(ctx, s, ctx.jitter(700.0f, 0.1f), 0.8f, 0.35f, 0.25f, 0.2f, kLowPass, kPink);
      builders::noise_sweep(ctx, s + 0.05f, 0.45f, 300.0f, 1600.0f, 0.3f, 0.9f);
      // Steps of 0.03 to 0.08 s from 0.02 s up to 0.4 s make 5 to 13 ticks over the swell.
      crackle(ctx, s, 0.02f, 0.4f, 0.03f, 0.08f,
              [&](float at, float) { tick(ctx, at, ctx.range(1500.0f, 4000.0f), 3.0f, 0.012f, 0.07f); });
      return 0.55f;
    case 42:
      sine_glide(ctx, s, ctx.jitter(95.0f, 0.1f), 38.0f, 0.3f, 0.8f);
      layer(ctx, s, 1400.0f, 0.7f, 0.6f, 0.004f, 0.45f, kLowPass, kPink);
      layer(ctx, s, 2800.0f, 1.0f, 0.2f, 0.002f, 0.12f, kBandPass, kWhite);
      crackle(ctx, s, 0.08f, 0.9f, 0.03f, 0.12f, [&](float at, float o) {
        // The offset stays below 0.9 s, so the factor 1 - o falls from 0.92 to no less than 0.1. A
        // crackle longer than 1 s would turn the level negative here.
        tick(ctx, at, ctx.range(1200.0f, 4200.0f), 4.0f, 0.015f, 0.12f * (1.0f - o));
      });
      return 1.0f;
    case 43:
      builders::fm_tone(ctx, s, ctx.jitter(1760.0f, 0.03f), 0.6f, 0.08f, 2.76f, 1.5f);
      builders::fm_tone(ctx, s + 0.06f, ctx.jitter(2637.0f, 0.03f), 0.5f, 0.06f, 2.76f, 1.2f);
      builders::noise_sweep(ctx, s + 0.1f, 0.3f, 5000.0f, 2500.0f, 0.12f, 2.0f);
      return 0.7f;
    case 44:
      builders::hp_click(ctx, s, 0.6f, 4000.0f, 0.003f);
      builders::fm_tone(ctx, s, ctx.jitter(3200.0f, 0.06f), 0.25f, 0.07f, 1.6f, 2.0f);
      layer(ctx, s, 5000.0f, 1.0f, 0.12f, 0.002f, 0.15f, kHighPass, kWhite);
      return 0.3f;
    case 45:
      builders::noise_sweep(ctx, s, 0.3f, 900.0f, 4200.0f, 0.14f, 6.0f);
      // The first tick sits on s itself. Steps of 12 to 42 ms up to 0.32 s make 8 to 27 ticks, and
      // each of them asks for a partial slot.
      crackle(ctx, s, 0.0f, 0.32f, 0.012f, 0.042f,
              [&](float at, float) { tick(ctx, at, ctx.range(2500.0f, 7500.0f), 6.0f, 0.006f, 0.09f); });
      return 0.4f;
    case 46:
      builders::hp_click(ctx, s, 1.0f, 5000.0f, 0.004f);
      layer(ctx, s, 2200.0f, 1.0f, 0.5f, 0.001f, 0.09f, kHighPass, kWhite);
      sine_glide(ctx, s + 0.02f, ctx.jitter(70.0f, 0.15f), 32.0f, 0.6f, 0.45f);
      layer(ctx, s + 0.04f, 260.0f, 0.6f, 0.35f, 0.05f, 0.7f, kLowPass, kPink);
      return 0.9f;
    case 47:
      builders::hp_click(ctx, s, 0.7f, 6000.0f, 0.003f);
      crackle(ctx, s, 0.0f, 0.12f, 0.01f, 0.03f,
              [&](float at, float) { tick(ctx, at, ctx.range(3000.0f, 7000.0f), 5.0f, 0.006f, 0.1f); });
      return 0.2f;
    case 48:
      builders::fm_tone(ctx, s, ctx.jitter(523.0f, 0.02f), 0.9f, 0.07f, 2.0f, 0.6f);
      builders::fm_tone(ctx, s + 0.08f, ctx.jitter(659.0f, 0.02f), 0.8f, 0.06f, 2.0f, 0.5f);
      builders::fm_tone(ctx, s + 0.16f, ctx.jitter(784.0f, 0.02f), 0.8f, 0.05f, 2.0f, 0.5f);
      return 1.0f;
    case 49: {
      builders::noise_sweep(ctx, s, 0.9f, 400.0f, 1400.0f, 0.22f, 0.7f);
      constexpr std::array<float, 4> kNotes{880.0f, 1175.0f, 1320.0f, 1568.0f};
      for (std::size_t k = 0; k < kNotes.size(); ++k) {
        // The random delay of up to 0.05 s is smaller than the spacing of 0.11 s, so the notes
        // keep their rising order. It is stored before the call because the pitch is drawn inside
        // the argument list.
        const float at = s + 0.15f + 0.11f * static_cast<float>(k) + ctx.range(0.0f, 0.05f);
        builders::fm_tone(ctx, at, ctx.jitter(kNotes[k], 0.02f), 0.6f, 0.035f, 2.0f, 0.4f);
      }
      return 1.1f;
    }
    case 50:
      builders::fm_tone(ctx, s, ctx.jitter(1046.0f, 0.03f), 0.5f, 0.05f, 2.0f, 0.3f);
      return 0.5f;
    case 51:
      layer(ctx, s, ctx.jitter(2400.0f, 0.1f), 0.8f, 0.25f, 0.04f, 0.25f, kBandPass, kWhite);
      crackle(ctx, s, 0.0f, 0.3f, 0.02f, 0.06f,
              [&](float at, float) { tick(ctx, at, ctx.range(1200.0f, 3000.0f), 2.0f, 0.01f, 0.08f); });
      return 0.4f;
    case 52:
      sine_glide(ctx, s, ctx.jitter(140.0f, 0.1f), 80.0f, 0.15f, 0.35f);
      crackle(ctx, s, 0.0f, 0.6f, 0.03f, 0.09f, [&](float at, float o) {
        tick(ctx, at, ctx.range(500.0f, 1900.0f), 3.0f, 0.02f, 0.16f * (1.0f - o));
      });
      layer(ctx, s + 0.05f, 2000.0f, 0.7f, 0.25f, 0.05f, 0.5f, kBandPass, kWhite);
      return 0.7f;
    case 53: {
      float o = 0.0f;
      for (int i = 0; i < 26; ++i) {
        // The level falls from 0.14 to about 0.023 at i = 25; dividing by 30 rather than 26 keeps
        // the last ticks audible.
        tick(ctx, s + o, ctx.range(3000.0f, 7000.0f), 8.0f, 0.01f, 0.14f * (1.0f - static_cast<float>(i) / 30.0f));
        o += ctx.range(0.008f, 0.033f);
      }
      builders::fm_tone(ctx, s, ctx.jitter(1200.0f, 0.05f), 0.8f, 0.05f, 3.1f, 2.5f);
      return o + 0.2f;
    }
    case 54:
      builders::hp_click(ctx, s, 0.9f, 3000.0f, 0.005f);
      layer(ctx, s, 3500.0f, 1.0f, 0.35f, 0.001f, 0.2f, kHighPass, kWhite);
      for (int i = 0; i < 14; ++i) {
        // Start times are strewn over 0.02 to 0.42 s in no order. A tone lasts 0.154 s, so the
        // latest ends by 0.574 s, inside the 0.6 s returned.
        const float at = s + 0.02f + ctx.range(0.0f, 0.4f);
        builders::fm_tone(ctx, at, ctx.range(2500.0f, 6500.0f), 0.15f, 0.04f, 2.4f, 2.0f);
      }
      return 0.6f;
    case 55:
      layer(ctx, s, 3000.0f, 1.0f, 0.3f, 0.05f, 0.7f, kHighPass, kWhite);
      return 0.8f;
    case 56:
      layer(ctx, s, ctx.jitter(1100.0f, 0.1f), 1.5f, 0.25f, 0.01f, 0.18f, kBandPass, kPink);
      sine_glide(ctx, s, 300.0f, 120.0f, 0.15f, 0.12f);
      return 0.25f;
    case 57: {
      const float i = ctx.p[0];
      // Level and decay both grow with p[0]: from 0.35 and 0.18 s at 0 to 0.7 and 0.48 s at 1, so
      // a stronger cue is also a longer one.
      layer(ctx, s, ctx.jitter(1800.0f, 0.2f), 0.7f, 0.35f + 0.35f * i, 0.003f, 0.18f + 0.3f * i, kBandPass, kWhite);
      layer(ctx, s + 0.02f, 4000.0f, 1.0f, 0.08f + 0.1f * i, 0.01f, 0.25f + 0.25f * i, kHighPass, kWhite);
      // At 0.4 or below the low body is left out, and so are its frequency draw and its seed. The
      // chirps below therefore change across this threshold even with the same seed.
      if (i > 0.4f) sine_glide(ctx, s, ctx.jitter(95.0f, 0.15f), 45.0f, 0.18f, 0.35f * i);
      // Gives 4 chirps at p[0] = 0, 8 at 0.5 and 12 at 1. p[0] is not limited here, and a plain
      // cast of a float outside the int range is undefined, hence the saturating one. A negative
      // count skips the loop.
      const int n = static_cast<int>(ov_base::saturating_cast<std::int32_t>(std::floor(8.0f * i + 4.5f)));
      for (int k = 0; k < n; ++k) {
        // Four draws a chirp, in the order time, frequency, level, decay, kept in locals so that
        // the order is fixed. At p[0] = 1 the starts lie between 0.04 and 0.59 s.
        const float a = ctx.uniform();
        const float f = ctx.range(450.0f, 1550.0f);
        const float peak = ctx.range(0.06f, 0.12f);
        const float d = ctx.range(0.03f, 0.08f);
        builders::chirp(ctx, s + 0.04f + a * (0.25f + 0.3f * i), f, peak, d);
      }
      return 0.7f + 0.4f * i;
    }
    case 58: {
      const float len = ctx.jitter(0.42f, 0.15f);
      const float f = ctx.jitter(320.0f, 0.2f);
      builders::noise_sweep(ctx, s, len, f, 900.0f, 0.16f, 0.8f);
      layer(ctx, s + 0.12f, 700.0f, 1.0f, 0.12f, 0.04f, 0.25f, kLowPass, kWhite);
      for (int k = 0; k < 2; ++k) {
        // Drawn ahead of the call because the frequency is drawn among the arguments, where the
        // order of evaluation is not fixed. Cues 59 and 60 do the same.
        const float at = s + 0.1f + ctx.range(0.0f, 0.25f);
        builders::chirp(ctx, at, ctx.range(600.0f, 1300.0f), 0.04f, 0.05f);
      }
      return 0.55f;
    }
    case 59: {
      const float g = 0.6f + 0.4f * ctx.p[0];
      layer(ctx, s, ctx.jitter(1400.0f, 0.25f), 0.8f, 0.22f * g, 0.004f, 0.12f, kBandPass, kWhite);
      layer(ctx, s + 0.03f, ctx.jitter(600.0f, 0.2f), 1.0f, 0.18f * g, 0.02f, 0.15f, kLowPass, kWhite);
      const float at = s + 0.05f + ctx.range(0.0f, 0.08f);
      builders::chirp(ctx, at, ctx.range(700.0f, 1300.0f), 0.05f, 0.05f);
      return 0.25f;
    }
    case 60: {
      sine_glide(ctx, s, ctx.jitter(80.0f, 0.15f), 45.0f, 0.1f, 0.35f);
      const float g = 0.6f + 0.4f * ctx.p[0];
      layer(ctx, s, ctx.jitter(1100.0f, 0.25f), 0.7f, 0.3f * g, 0.003f, 0.16f, kBandPass, kWhite);
      for (int k = 0; k < 2; ++k) {
        const float at = s + 0.04f + ctx.range(0.0f, 0.1f);
        builders::chirp(ctx, at, ctx.range(500.0f, 1000.0f), 0.05f, 0.05f);
      }
      return 0.3f;
    }
    case 61: {
      // Cutoff, peak, attack and decay are drawn in this order before the layer is pushed and
      // takes its seed.
      const float cutoff = ctx.jitter(650.0f, 0.3f);
      const float peak = ctx.jitter(0.2f, 0.4f);
      const float attack = ctx.jitter(0.08f, 0.3f);
      const float decay = ctx.jitter(0.3f, 0.3f);
      layer(ctx, s, cutoff, 1.0f, peak, attack, decay, kLowPass, kWhite);
      layer(ctx, s + 0.1f, ctx.jitter(2200.0f, 0.3f), 1.0f, 0.04f, 0.02f, 0.15f, kBandPass, kWhite);
      // One draw does two jobs: below 0.5 it adds the chirp, and its value then places it between
      // 0.15 and 0.25 s. At 0.5 or above neither the chirp nor its frequency draw happens.
      const float a = ctx.uniform();
      if (a < 0.5f) builders::chirp(ctx, s + 0.15f + 0.2f * a, ctx.range(500.0f, 1000.0f), 0.04f, 0.05f);
      return 0.5f;
    }
    case 62: {
      const float i = ctx.p[0];
      const float g = 0.55f + 0.45f * i;
      // A stronger hit is lower as well as louder: the first mode goes from 290 to 240 Hz
      // nominally while g goes from 0.55 to 1. The modes are drawn here one by one, so modes is
      // called without jitter.
      const float f0 = ctx.jitter(290.0f - 50.0f * i, 0.1f);
      const float f1 = ctx.jitter(640.0f, 0.12f);
      const float f2 = ctx.jitter(1150.0f, 0.12f);
      const std::array<ResonatorRow, 3> rows{{{f0, 3.5f, 0.95f * g, 0.07f}, {f1, 4.0f, 0.38f * g, 0.04f}, {f2, 6.0f, 0.14f * g, 0.025f}}};
      modes(ctx, s, false, rows);
      sine_glide(ctx, s, ctx.jitter(125.0f, 0.1f), 70.0f, 0.08f, 0.45f * g);
      layer(ctx, s + 0.004f, ctx.jitter(1500.0f, 0.2f), 1.0f, 0.22f * g, 0.002f, 0.06f, kLowPass, kWhite);
      layer(ctx, s + 0.01f, 3200.0f, 1.0f, 0.035f * g, 0.002f, 0.04f, kHighPass, kWhite);
      return 0.14f;
    }
    case 63: {
      const float i = ctx.p[0];
      const float peak = 0.12f + 0.2f * i;
      Partial hiss;
      hiss.source = kPink;
      hiss.filter_mode = kBandPass;
      hiss.resonance = 0.9f;
      hiss.cutoff.push(s, ctx.jitter(700.0f, 0.15f));
      hiss.cutoff.push(s + 0.4f, 420.0f, Shape::Exponential);
      click(hiss, s, 0.05f, 0.17f + 0.2f * i, peak);
      hiss.lfo_rate = ctx.jitter(22.0f, 0.25f);
      // The swing is tied to the peak, so its relative depth stays at 35% whatever p[0] is. The
      // click's 0.05 s attack and its decay add up to the length returned below.
      hiss.lfo_depth = 0.35f * peak;
      push(ctx, hiss);
      return 0.22f + 0.2f * i;
    }
    case 64: {
      const float g = 0.6f + 0.4f * ctx.p[0];
      builders::hp_click(ctx, s, 0.55f * g, 1800.0f, 0.004f);
      const float f0 = ctx.jitter(420.0f, 0.1f);
      const float f1 = ctx.jitter(1150.0f, 0.1f);
      const float f2 = ctx.jitter(2950.0f, 0.05f);
      const float f3 = ctx.jitter(4400.0f, 0.05f);
      // The upper two modes have a resonance near 30 against 6 and 8 below, so they ring as
      // narrow, faint tones. Their frequencies are also jittered half as much.
      const std::array<ResonatorRow, 4> rows{{{f0, 6.0f, 0.45f * g, 0.05f},
                                              {f1, 8.0f, 0.25f * g, 0.03f},
                                              {f2, 28.0f, 0.07f * g, 0.045f},
                                              {f3, 30.0f, 0.035f * g, 0.03f}}};
      modes(ctx, s, false, rows);
      sine_glide(ctx, s, 130.0f, 90.0f, 0.05f, 0.25f * g);
      // About one cue in five gets this extra noise. The chance itself is drawn each time, but the
      // layer takes a seed just when it is added, so whatever draws next from the context depends
      // on the outcome.
      if (ctx.uniform() < 0.2f) layer(ctx, s + 0.012f, 3600.0f, 2.0f, 0.03f * g, 0.002f, 0.035f, kBandPass, kWhite);
      return 0.1f;
    }
    case 65: {
      const float i = ctx.p[0];
      const float g = 0.55f + 0.45f * i;
      const float f0 = ctx.jitter(360.0f - 40.0f * i, 0.1f);
      const float f1 = ctx.jitter(820.0f, 0.12f);
      const std::array<ResonatorRow, 2> rows{{{f0, 4.5f, 0.8f * g, 0.05f}, {f1, 5.0f, 0.32f * g, 0.03f}}};
      modes(ctx, s, false, rows);
      builders::hp_click(ctx, s, 0.18f * g, 1400.0f, 0.006f);
      sine_glide(ctx, s, ctx.jitter(115.0f, 0.1f), 70.0f, 0.06f, 0.35f * g);
      // Gives 3 to 6 ticks, whose level range scales with g like the rest of the hit.
      const int n = 3 + static_cast<int>(std::floor(4.0f * ctx.uniform()));
      ticks(ctx, n, s + 0.004f, 0.0f, 0.04f, 2200.0f, 5400.0f, 6.0f, 0.008f, 0.035f * g, 0.065f * g);
      layer(ctx, s + 0.006f, ctx.jitter(2600.0f, 0.2f), 0.9f, 0.06f * g, 0.002f, 0.045f, kBandPass, kWhite);
      return 0.12f;
    }
    case 66: {
      const float g = 0.6f + 0.4f * ctx.p[0];
      builders::hp_click(ctx, s, 0.3f * g, 1200.0f, 0.005f);
      const float f0 = ctx.jitter(175.0f, 0.08f);
      const float f1 = ctx.jitter(340.0f, 0.08f);
      const float f2 = ctx.jitter(610.0f, 0.1f);
      const float f3 = ctx.jitter(1450.0f, 0.1f);
      const std::array<ResonatorRow, 4> rows{{{f0, 7.0f, 0.75f * g, 0.16f},
                                              {f1, 8.0f, 0.5f * g, 0.1f},
                                              {f2, 9.0f, 0.3f * g, 0.06f},
                                              {f3, 7.0f, 0.12f * g, 0.03f}}};
      modes(ctx, s, false, rows);
      sine_glide(ctx, s, ctx.jitter(140.0f, 0.1f), 85.0f, 0.09f, 0.3f * g);
      // The start is drawn before the jittered cutoff in the next line, which keeps the two draws
      // in a fixed order.
      const float at = s + 0.025f + ctx.range(0.0f, 0.02f);
      builders::bp_noise(ctx, at, ctx.jitter(900.0f, 0.2f), 6.0f, 0.08f * g, 0.03f);
      return 0.2f;
    }
    case 67: {
      Partial rush;
      rush.source = kPink;
      rush.filter_mode = kBandPass;
      rush.resonance = 1.2f;
      rush.cutoff.push(s, ctx.jitter(1100.0f, 0.15f));
      rush.cutoff.push(s + 0.45f, 600.0f, Shape::Exponential);
      rush.amp.push(s, 0.0001f);
      rush.amp.push(s + 0.04f, 0.45f, Shape::Linear);
      rush.amp.push(s + 0.5f, 0.0001f, Shape::Exponential);
      rush.lfo_rate = ctx.jitter(28.0f, 0.2f);
      rush.lfo_depth = 0.18f;
      push(ctx, rush);
      return 0.55f;
    }
    case 68: {
      // Takes absolute start and end times. The level holds at 0.18 until 0.04 s before the end,
      // so a whistle must last longer than 0.06 s for its points to stay in order; the two below
      // last 0.16 and 0.3 s. The first rises in pitch and the second falls back.
      const auto whistle = [&](float from, float to, float f0, float f1) {
        Partial w;
        w.fm_rate = 7.0f;
        w.fm_depth.push(from, 25.0f);
        const float a = f0 * ctx.jitter(1.0f, 0.03f);
        const float b = f1 * ctx.jitter(1.0f, 0.03f);
        w.pitch.push(from, a);
        w.pitch.push(to, b, Shape::Exponential);
        w.amp.push(from, 0.0001f);
        w.amp.push(from + 0.02f, 0.18f, Shape::Linear);
        w.amp.push(to - 0.04f, 0.18f, Shape::Step);
        w.amp.push(to, 0.0001f, Shape::Linear);
        push(ctx, w);
      };
      whistle(s, s + 0.16f, 1700.0f, 2350.0f);
      whistle(s + 0.22f, s + 0.52f, 2350.0f, 1650.0f);
      layer(ctx, s, 2200.0f, 3.0f, 0.04f, 0.02f, 0.45f, kBandPass, kWhite);
      return 0.55f;
    }
    case 69: {
      sine_glide(ctx, s, 80.0f, 40.0f, 0.25f, 0.8f);
      const float intensity = ctx.p[0];
      // The same override of p[0] as in cue 7, here for a hit that follows the low glide by 10 ms.
      ctx.p[0] = 1.0f;
      instruments::metal_hit(ctx, s + 0.01f);
      ctx.p[0] = intensity;
      layer(ctx, s, 300.0f, 1.0f, 0.4f, 0.002f, 0.2f, kLowPass, kBrown);
      return 0.3f;
    }
    case 70: {
      const float i = ctx.p[0];
      // Stronger means fewer and slower bursts: 9 at p[0] = 0 and 5 at 1. A value of 3 would give
      // -3, so the lower bound of 1 keeps at least one burst and a nonzero offset for the length.
      const int n = std::max(static_cast<int>(ov_base::saturating_cast<std::int32_t>(std::floor(9.5f - 4.0f * i))), 1);
      float u0 = s;
      for (int k = 0; k < n; ++k) {
        const float kf = static_cast<float>(k);
        // The cutoff has a single point at s although the burst starts at u0. That works because
        // the cutoff is constant and the point is no later than the burst.
        Partial step = source_noise(kBandPass, 0.9f, s, ctx.jitter(1500.0f - 900.0f * i, 0.15f));
        // Dividing by n + 1 keeps the last burst above zero: with n = 9 the levels fall from full
        // to 0.2 of it.
        click(step, u0, 0.006f, 0.03f + 0.03f * i, (1.0f - kf / static_cast<float>(n + 1)) * (0.3f + 0.2f * i));
        push(ctx, step);
        u0 += (1.0f + 0.08f * kf) * (0.035f + 0.05f * i);
      }
      // The bursts set the length: at p[0] = 0 the nine gaps add up to about 0.416 s, the noise
      // under them lasts 0.1 s longer, and about 0.566 s is returned.
      const float d = u0 - s;
      builders::noise_sweep(ctx, s, d + 0.1f, 500.0f, 1800.0f - 800.0f * i, 0.08f + 0.06f * i, 0.7f);
      return d + 0.15f;
    }
    case 71:
      for (int i = 0; i < 12; ++i) {
        // The random part, up to 0.015 s, is smaller than the spacing of 0.035 s, so the ticks
        // stay in order and their falling levels are heard as a fade.
        const float at = s + 0.035f * static_cast<float>(i) + ctx.range(0.0f, 0.015f);
        tick(ctx, at, ctx.range(2200.0f, 4400.0f), 4.0f, 0.01f, 0.12f * (1.0f - static_cast<float>(i) / 14.0f));
      }
      layer(ctx, s, 3000.0f, 0.8f, 0.05f, 0.02f, 0.35f, kBandPass, kWhite);
      return 0.5f;
    case 72: {
      // p[0] is limited to 1 here, unlike in most cues, so g does not exceed 1.
      const float g = 0.6f + 0.4f * std::min(ctx.p[0], 1.0f);
      sine_glide(ctx, s, ctx.jitter(150.0f, 0.15f), 70.0f, 0.1f, 0.5f * g);
      layer(ctx, s, ctx.jitter(900.0f, 0.2f), 1.0f, 0.35f * g, 0.002f, 0.08f, kLowPass, kWhite);
      layer(ctx, s + 0.005f, ctx.jitter(2600.0f, 0.2f), 0.7f, 0.06f * g, 0.002f, 0.06f, kBandPass, kWhite);
      return 0.18f;
    }
    case 73: {
      const float i = ctx.p[0];
      // Pushed before the bank is asked, so the low glide sounds on both paths. At p[0] = 1 it
      // runs from about 60 to 32 Hz in 0.3 s, at 0 from about 110 to 40 Hz in 0.15 s.
      sine_glide(ctx, s, ctx.jitter(110.0f - 50.0f * i, 0.1f), 40.0f - 8.0f * i, 0.15f + 0.15f * i, 0.4f + 0.45f * i);
      if (has_row(ctx, 21)) {
        const float gain = ctx.jitter(0.25f + 0.25f * i, 0.1f);
        const float rate = ctx.jitter(1.15f - 0.3f * i, 0.08f);
        // First 4 with span 1 asks for one fixed take rather than a random one; a row with fewer
        // than five takes gives its last.
        const bank::TakeResult take = bank::add_take(ctx, 21, 4, 1, s, gain, rate);
        // The lower bound of 0.3 s covers the glide above at p[0] = 1 when the take is shorter.
        return take.added ? std::max(take.length, 0.3f) : 0.4f;
      }
      layer(ctx, s, 380.0f, 1.0f, 0.25f + 0.3f * i, 0.004f, 0.15f + 0.15f * i, kLowPass, kBrown);
      layer(ctx, s + 0.01f, ctx.jitter(2400.0f, 0.2f), 0.6f, 0.07f + 0.06f * i, 0.01f, 0.2f, kBandPass, kWhite);
      // A second, softer beat for strong cues, made on the synthesized path alone.
      if (i > 0.5f) sine_glide(ctx, s + 0.17f, 75.0f, 38.0f, 0.12f, 0.3f * i);
      return 0.45f;
    }
    case 74:
      layer(ctx, s, ctx.jitter(2400.0f, 0.15f), 1.4f, 0.22f, 0.002f, 0.03f, kBandPass, kWhite);
      builders::bp_noise(ctx, s + 0.012f, ctx.jitter(1300.0f, 0.15f), 2.0f, 0.12f, 0.02f);
      sine_glide(ctx, s + 0.03f, ctx.jitter(230.0f, 0.1f), 340.0f, 0.16f, 0.1f);
      layer(ctx, s + 0.03f, 750.0f, 1.0f, 0.08f, 0.03f, 0.12f, kLowPass, kWhite);
      builders::fm_tone(ctx, s + 0.12f, ctx.jitter(1568.0f, 0.04f), 0.6f, 0.05f, 1.4f, 2.5f);
      builders::fm_tone(ctx, s + 0.2f, ctx.jitter(2093.0f, 0.04f), 0.6f, 0.04f, 1.4f, 2.5f);
      return 0.8f;
    case 75: {
      for (int i = 0; i < 3; ++i) {
        const float fi = static_cast<float>(i);
        // As in cue 31, the jitter scales the offset, so the first knock falls exactly on s. The
        // centre frequency rises by 60 Hz a knock.
        const float at = s + 0.07f * fi * ctx.jitter(1.0f, 0.3f);
        Partial knock = source_noise(kBandPass, 6.0f, at, ctx.jitter(420.0f + 60.0f * fi, 0.15f));
        click(knock, at, 0.001f, 0.05f, 0.12f);
        push(ctx, knock);
      }
      const float f0 = ctx.jitter(380.0f, 0.1f);
      const float f1 = ctx.jitter(520.0f, 0.1f);
      builders::noise_sweep(ctx, s + 0.05f, 0.3f, f0, f1, 0.06f, 1.4f);
      sine_glide(ctx, s + 0.32f, ctx.jitter(140.0f, 0.1f), 80.0f, 0.12f, 0.4f);
      constexpr std::array<float, 3> kBell{1.0f, 2.32f, 3.9f};
      // Placed last, at 0.4 s, and gone by about 0.65 s, inside the 0.7 s returned.
      builders::harmonic_stack(ctx, s + 0.4f, ctx.jitter(2400.0f, 0.1f), 0.25f, 0.05f, kBell);
      return 0.7f;
    }
    case 76:
      builders::fm_tone(ctx, s, ctx.jitter(1320.0f, 0.03f), 0.9f, 0.06f, 1.4f, 2.5f);
      builders::fm_tone(ctx, s + 0.12f, ctx.jitter(1760.0f, 0.03f), 0.9f, 0.05f, 1.4f, 2.5f);
      return 1.0f;
    case 77: {
      // Two or three strikes. The count is drawn first and sets how many times the loop draws a
      // delay and a pitch.
      const int n = 2 + static_cast<int>(std::floor(2.0f * ctx.uniform()));
      constexpr std::array<float, 3> kBell{1.0f, 2.32f, 3.9f};
      for (int i = 0; i < n; ++i) {
        const float at = s + 0.06f * static_cast<float>(i) * ctx.jitter(1.0f, 0.3f);
        builders::harmonic_stack(ctx, at, ctx.jitter(2600.0f, 0.12f), 0.18f, 0.07f, kBell);
      }
      return 0.3f;
    }
    case 78:
      layer(ctx, s, ctx.jitter(900.0f, 0.2f), 1.0f, 0.18f, 0.005f, 0.07f, kLowPass, kWhite);
      builders::bp_noise(ctx, s + 0.03f, ctx.jitter(1500.0f, 0.2f), 2.0f, 0.06f, 0.02f);
      return 0.15f;
    case 79: {
      builders::bp_noise(ctx, s, ctx.jitter(1100.0f, 0.1f), 3.0f, 0.12f, 0.03f);
      for (int k = 0; k < 2; ++k) {
        // One drawn time places both halves: the chirp rises from c and the drop falls from c +
        // 0.04, so they keep their overlap wherever the pair lands.
        const float c = s + 0.15f + 0.2f * static_cast<float>(k) * ctx.jitter(1.0f, 0.1f);
        builders::chirp(ctx, c, 320.0f * ctx.jitter(1.0f, 0.15f), 0.18f, 0.09f);
        Partial drop;
        drop.pitch.push(c + 0.04f, ctx.jitter(240.0f, 0.1f));
        drop.pitch.push(c + 0.11f, 150.0f, Shape::Exponential);
        click(drop, c + 0.04f, 0.003f, 0.07f, 0.15f);
        push(ctx, drop);
      }
      layer(ctx, s + 0.6f, 900.0f, 0.7f, 0.05f, 0.03f, 0.15f, kBandPass, kWhite);
      return 0.8f;
    }
    case 80: {
      for (int i = 0; i < 3; ++i) {
        // The thud, the scrape 10 ms later and the two ticks all hang on this time, so a round
        // moves as a whole.
        const float a = s + 0.17f * static_cast<float>(i) * ctx.jitter(1.0f, 0.1f);
        const float c = 800.0f * ctx.jitter(1.0f, 0.2f);
        Partial thud = source_noise(kLowPass, 1.0f, a, c);
        click(thud, a, 0.01f, 0.07f, 0.35f);
        push(ctx, thud);
        Partial scrape = source_noise(kBandPass, 1.2f, a + 0.01f, ctx.jitter(1600.0f, 0.2f));
        click(scrape, a + 0.01f, 0.004f, 0.05f, 0.12f);
        push(ctx, scrape);
        ticks(ctx, 2, a, 0.0f, 0.04f, 1800.0f, 3400.0f, 3.0f, 0.012f, 0.05f, 0.05f);
      }
      sine_glide(ctx, s + 0.62f, 260.0f, 140.0f, 0.09f, 0.25f);
      return 0.8f;
    }
    case 81: {
      constexpr std::array<Formant, 3> kF{{{750, 6, 1}, {1250, 7, 0.55f}, {2600, 8, 0.25f}}};
      // The numbers follow the parameters of jittered_call: pitch 290 with jitter 0.18, end ratio
      // 0.82, no rise, length 0.85 with jitter 0.2, vibrato rate 8 with jitter 0.15 and depth 0.1,
      // tremolo 0.55, no sweep, breath 0.05. The call cues below read the same way.
      return jittered_call(ctx, s, kF, 290, 0.18f, 0.82f, 0, 0.85f, 0.2f, 8, 0.15f, 0.1f, 0.55f, 0, 0.05f);
    }
    case 82: {
      constexpr std::array<Formant, 3> kF{{{620, 6, 1}, {1850, 7, 0.6f}, {2800, 8, 0.25f}}};
      return jittered_call(ctx, s, kF, 400, 0.15f, 0.86f, 0, 0.6f, 0.2f, 11, 0.15f, 0.14f, 0.7f, 0, 0.07f);
    }
    case 83: {
      constexpr std::array<Formant, 3> kF{{{320, 4, 1}, {620, 5, 0.8f}, {1050, 6, 0.35f}}};
      // Unlike cue 81 this one has a rise ratio (1.18) and a formant sweep (1.6), and its vibrato
      // rate is fixed at 4.5, so no third draw is made.
      return jittered_call(ctx, s, kF, 112, 0.15f, 0.85f, 1.18f, 1.7f, 0.2f, 4.5f, 0, 0.02f, 0.08f, 1.6f, 0.04f);
    }
    case 84: {
      constexpr std::array<Formant, 3> kF{{{900, 6, 1}, {2100, 7, 0.55f}, {3200, 8, 0.2f}}};
      return jittered_call(ctx, s, kF, 560, 0.12f, 0.9f, 0, 0.5f, 0.2f, 12, 0.15f, 0.12f, 0.65f, 0, 0.06f);
    }
    case 85: {
      constexpr std::array<Formant, 3> kF{{{420, 4, 1}, {820, 5, 0.7f}, {1300, 6, 0.3f}}};
      return jittered_call(ctx, s, kF, 190, 0.12f, 0.9f, 1.25f, 0.9f, 0.2f, 5, 0, 0.03f, 0.12f, 1.4f, 0.05f);
    }
    case 86: {
      constexpr std::array<Formant, 2> kF{{{380, 3, 1}, {900, 4, 0.4f}}};
      return jittered_call(ctx, s, kF, 130, 0.12f, 0.8f, 0, 0.7f, 0.2f, 16, 0, 0.22f, 0.85f, 0, 0.3f);
    }
    case 87: {
      constexpr std::array<Formant, 2> kF{{{900, 5, 1}, {1900, 6, 0.4f}}};
      // Gives 2 to 4 calls. The count is drawn before call_series makes its two draws and the gap
      // draw for each call.
      const int n = 2 + static_cast<int>(std::floor(3.0f * ctx.uniform()));
      return call_series(ctx, s, n, kF, 0.07f, 0.25f, 420, 0.12f, 0.75f, 0, 0, 0.2f, 0.15f, 0.11f, 0.35f);
    }
    case 88: {
      constexpr std::array<Formant, 2> kF{{{2800, 4, 1}, {4200, 5, 0.3f}}};
      const int n = 2 + static_cast<int>(std::floor(2.0f * ctx.uniform()));
      return call_series(ctx, s, n, kF, 0.06f, 0.2f, 2600, 0.08f, 0.82f, 0, 0, 0, 0.02f, 0.09f, 0.3f);
    }
    case 89: {
      constexpr std::array<Formant, 2> kF{{{420, 3, 1}, {900, 4, 0.5f}}};
      const int n = 1 + static_cast<int>(std::floor(3.0f * ctx.uniform()));
      return call_series(ctx, s, n, kF, 0.13f, 0.25f, 95, 0.2f, 0.8f, 30, 0.2f, 0.6f, 0.35f, 0.12f, 0.4f);
    }
    case 90: {
      const float f = ctx.jitter(233.0f, 0.01f);
      const float i = ctx.p[0];
      builders::hp_click(ctx, s, 0.09f * i, 1800.0f, 0.012f);
      struct Mode {
        float ratio;
        float level;
        float decay;
        // Distance in hertz between two tones set around the mode's pitch; 0 means a single tone.
        // Two tones 0.6 Hz apart beat about once in 1.7 s.
        float spread;
      };
      constexpr std::array<Mode, 7> kModes{{{0.5f, 0.55f, 9, 0.6f}, {1, 0.8f, 6, 0.9f}, {1.19f, 0.5f, 4.5f, 1.3f},
                                            {1.5f, 0.28f, 3.2f, 0}, {2, 0.42f, 2.6f, 1.7f}, {2.5f, 0.16f, 1.6f, 0},
                                            {3.01f, 0.12f, 1.1f, 0}}};
      for (const Mode& m : kModes) {
        const auto tone = [&](float freq, float peak) {
          Partial p;
          p.pitch.push(s, freq);
          p.amp.push(s, 0.0001f);
          // Higher modes rise more slowly, from 9 ms at ratio 0.5 to about 34 ms at 3.01, yet they
          // fade sooner.
          p.amp.push(s + 0.004f + 0.01f * m.ratio, peak, Shape::Linear);
          p.amp.push(s + m.decay, 0.0001f, Shape::Exponential);
          push(ctx, p);
        };
        // Four of the seven modes have a spread and three do not, which makes eleven partials. The
        // two tones of a pair get 0.15 each against 0.3 for a single one, so splitting a mode does
        // not raise its summed level.
        if (m.spread > 0.0f) {
          tone(f * m.ratio - 0.5f * m.spread, 0.15f * m.level * i);
          tone(f * m.ratio + 0.5f * m.spread, 0.15f * m.level * i);
        } else {
          tone(f * m.ratio, 0.3f * m.level * i);
        }
      }
      // The longest decay, that of the 0.5 mode.
      return 9.0f;
    }
    case 91: {
      const float f = ctx.jitter(620.0f, 0.05f);
      const float i = ctx.p[0];
      builders::hp_click(ctx, s, 0.25f * i, 2400.0f, 0.004f);
      // The four modes keep fixed ratios to one drawn pitch, nominally 620 Hz, and the high
      // resonance makes them ring, so jitter is off.
      const std::array<ResonatorRow, 4> rows{{{f, 30, 0.5f * i, 0.35f}, {2.2f * f, 30, 0.3f * i, 0.22f},
                                              {3.4f * f, 30, 0.16f * i, 0.12f}, {5.1f * f, 30, 0.08f * i, 0.08f}}};
      modes(ctx, s, false, rows);
      return 0.4f;
    }
    case 92: {
      constexpr std::array<Formant, 2> kF{{{950, 4, 1}, {1900, 5, 0.6f}}};
      const int n = 1 + static_cast<int>(std::floor(2.0f * ctx.uniform()));
      for (int k = 0; k < n; ++k) {
        // Calls start 0.22 s apart and are asked to last 0.13 s. The result is ignored, and the
        // length below comes from the count: 0.42 s for one call, 0.64 s for two.
        voiced(ctx, s + 0.22f * static_cast<float>(k), kF, ctx.jitter(430.0f, 0.1f), 0.7f, 0, 0.13f, 0, 0, 0, 0, 0.3f);
      }
      return 0.22f * static_cast<float>(n) + 0.2f;
    }
    case 93: {
      if (has_row(ctx, 5)) {
        const float rate = ctx.jitter(1.0f, 0.1f);
        const bank::TakeResult take = bank::add_take(ctx, 5, 0, 3, s, 0.24f, rate);
        // A refused take still reports 3 s, the nominal length of the synthesized call below.
        return take.added ? take.length : 3.0f;
      }
      constexpr std::array<Formant, 3> kF{{{700, 6, 1}, {1150, 7, 0.45f}, {2300, 8, 0.12f}}};
      const float pitch = ctx.jitter(360.0f, 0.12f);
      const float bend = ctx.jitter(1.4f, 0.08f);
      const float len = ctx.jitter(3.0f, 0.2f);
      const float rate = ctx.jitter(5.0f, 0.2f);
      return voiced(ctx, s, kF, pitch, 0.72f, bend, len, rate, 0.014f, 0.06f, 0, 0.02f);
    }
    case 94: {
      // Three or four voices, drawn before the row is tested, so both paths use the same count for
      // the same seed. Four is also the number of takes a context can hold.
      const int n = 3 + static_cast<int>(std::floor(2.0f * ctx.uniform()));
      float longest = 0.0f;
      if (has_row(ctx, 5)) {
        for (int k = 0; k < n; ++k) {
          const float kf = static_cast<float>(k);
          // The first voice starts on s, since its offset is multiplied by 0. The later ones are
          // spread around 1.1, 2.2 and 3.3 s.
          const float offset = 1.1f * kf * ctx.jitter(1.0f, 0.5f);
          // Voices are set apart by rate as well as time: 0.86, 0.95, 1.04 and 1.13 before the
          // jitter.
          const float rate = (0.86f + 0.09f * kf) * ctx.jitter(1.0f, 0.05f);
          const float gain = ctx.jitter(0.144f, 0.15f);
          const bank::TakeResult take = bank::add_take(ctx, 5, 0, 3, s + offset, gain, rate);
          // Jittered offsets and different takes mean that the last voice need not end last, so
          // the maximum is kept. If no take was added the result is 0.
          if (take.added) longest = std::max(longest, offset + take.length);
        }
        return longest;
      }
      for (int k = 0; k < n; ++k) {
        const float kf = static_cast<float>(k);
        const float offset = 0.9f * kf * ctx.jitter(1.0f, 0.4f);
        const float pitch = (340.0f + 45.0f * kf) * ctx.jitter(1.0f, 0.1f);
        const float bend = ctx.jitter(1.35f, 0.1f);
        const float len = ctx.jitter(2.6f, 0.25f);
        const float rate = ctx.jitter(5.5f, 0.25f);
        // The first formant moves up by 40 Hz a voice, along with the pitch, so the voices do not
        // sound like copies of one another.
        const std::array<Formant, 2> formants{{{680.0f + 40.0f * kf, 6, 0.8f}, {1150, 7, 0.4f}}};
        longest = std::max(longest, offset + voiced(ctx, s + offset, formants, pitch, 0.7f, bend, len, rate, 0.018f,
                                                    0.08f, 0, 0.02f));
      }
      return longest;
    }
    case 95: {
      constexpr std::array<Formant, 2> kF{{{300, 3, 1}, {720, 4, 0.5f}}};
      return jittered_call(ctx, s, kF, 88, 0.15f, 0.9f, 0, 1.1f, 0.3f, 26, 0.2f, 0.22f, 0.9f, 0, 0.45f);
    }
    case 96: {
      constexpr std::array<Formant, 2> kF{{{900, 3, 1}, {1900, 4, 0.6f}}};
      // The end ratio of 1.1 lets the pitch rise, from 150 to 165 Hz nominally, where most of the
      // other calls fall.
      return jittered_call(ctx, s, kF, 150, 0.12f, 1.1f, 0, 0.45f, 0.15f, 34, 0.15f, 0.3f, 0.85f, 0, 0.55f);
    }
    case 97: {
      const float i = ctx.p[0];
      builders::hp_click(ctx, s, 0.5f * i, ctx.jitter(2600.0f, 0.15f), 0.02f);
      layer(ctx, s, ctx.jitter(1400.0f, 0.2f), 1.5f, 0.25f * i, 0.002f, 0.05f, kBandPass, kWhite);
      sine_glide(ctx, s, 180.0f, 90.0f, 0.06f, 0.25f * i);
      return 0.12f;
    }
    case 98: {
      constexpr std::array<Formant, 2> kF{{{1200, 5, 1}, {2400, 6, 0.4f}}};
      return jittered_call(ctx, s, kF, 720, 0.12f, 0.55f, 0, 0.32f, 0.2f, 0, 0, 0, 0.1f, 0, 0.12f);
    }
    case 99: {
      constexpr std::array<Formant, 3> kF{{{340, 3, 1}, {780, 4, 0.75f}, {1500, 5, 0.35f}}};
      // The drawn length is needed for the glide below, which lasts 80% of it and takes its level
      // from p[0]; at 0 the call is left alone.
      const float len = jittered_call(ctx, s, kF, 78, 0.12f, 0.7f, 1.25f, 1.6f, 0.15f, 22, 0.2f, 0.2f, 0.7f, 1.6f, 0.7f);
      sine_glide(ctx, s, 60.0f, 40.0f, 0.8f * len, 0.25f * ctx.p[0]);
      return len;
    }
    case 100: {
      constexpr std::array<Formant, 2> kF{{{420, 3, 1}, {950, 4, 0.4f}}};
      return jittered_call(ctx, s, kF, 95, 0.15f, 0.8f, 0, 0.4f, 0.2f, 25, 0.2f, 0.2f, 0.7f, 0, 0.6f);
    }
    case 101: {
      const int n = 2 + static_cast<int>(std::floor(2.0f * ctx.uniform()));
      for (int k = 0; k < n; ++k) {
        const float a = s + 0.38f * static_cast<float>(k) * ctx.jitter(1.0f, 0.2f);
        const float c = 520.0f * ctx.jitter(1.0f, 0.2f);
        Partial breath;
        breath.source = kPink;
        breath.filter_mode = kBandPass;
        breath.resonance = 0.9f;
        breath.cutoff.push(a, c);
        // The level follows p[0] directly, with no lower bound as in cue 59, so 0 leaves the
        // breaths near silence.
        click(breath, a, 0.03f, 0.22f, 0.45f * ctx.p[0]);
        push(ctx, breath);
      }
      return 0.4f * static_cast<float>(n);
    }
    case 102:
      return instruments::rattle(ctx, s, ctx.range(0.7f, 1.3f));
    case 103: {
      const float f = ctx.jitter(400.0f, 0.08f);
      // Chooses between a pattern of three notes and one of four. The pitch is drawn before it, so
      // the choice does not affect the pitch.
      const bool three = ctx.uniform() >= 0.5f;
      constexpr std::array<float, 3> kThree{0.0f, 0.42f, 1.1f};
      constexpr std::array<float, 4> kFour{0.0f, 0.7f, 0.98f, 1.26f};
      // Views one of the two arrays above, which live as long as this case's block, so the span
      // stays valid through the loop and the return.
      const std::span<const float> offsets = three ? std::span<const float>(kThree) : std::span<const float>(kFour);
      for (std::size_t k = 0; k < offsets.size(); ++k) {
        const float tk = s + offsets[k];
        const bool first = k == 0;
        // The first and last notes are long and those between are short. In the pattern of four
        // the inner notes start 0.28 s apart and last 0.2 s, so they do not overlap.
        const float hold = first || k + 1 == offsets.size() ? 0.42f : 0.2f;
        Partial note;
        // The first note falls from f to 0.9 f and the others from 0.95 f to 0.84 f: at 400 Hz,
        // 400 to 360 and then 380 to 336.
        note.pitch.push(tk, first ? f : 0.95f * f);
        note.pitch.push(tk + hold, first ? 0.9f * f : 0.84f * f, Shape::Linear);
        note.fm_rate = 5.5f;
        note.fm_depth.push(tk, 4.0f);
        note.amp.push(tk, 0.0f);
        note.amp.push(tk + 0.05f, 0.3f, Shape::Linear);
        // The hold ends at 55% of the note, 0.11 s for a short one, which has to stay after the
        // attack point at 0.05 s.
        note.amp.push(tk + 0.55f * hold, 0.3f, Shape::Step);
        note.amp.push(tk + hold, 0.0f, Shape::Linear);
        push(ctx, note);
        Partial air;
        air.source = kPink;
        air.filter_mode = kBandPass;
        air.resonance = 2.0f;
        air.cutoff.push(tk, 2.0f * f);
        click(air, tk, 0.05f, hold, 0.03f);
        push(ctx, air);
      }
      return offsets.back() + 0.5f;
    }
    case 104: {
      // Gives 12 to 21 strikes. A strike asks for three partials, two ticks and a tone, so the
      // longest run needs 63 slots.
      const int n = 12 + static_cast<int>(std::floor(10.0f * ctx.uniform()));
      const float r = ctx.jitter(16.0f, 0.12f);
      const float g = ctx.jitter(1.0f, 0.1f);
      float o = 0.0f;
      for (int i = 0; i < n; ++i) {
        const float share = static_cast<float>(i) / static_cast<float>(n);
        // Strikes fade as the run goes on: with n = 20 the last one has a share of 0.95 and a
        // factor of 0.43.
        const float e = 1.0f - 0.6f * share;
        tick(ctx, s + o, 1100.0f * g, 6.0f, 0.025f, 0.32f * e);
        tick(ctx, s + o, 2300.0f * g, 8.0f, 0.015f, 0.14f * e);
        Partial hoof;
        hoof.pitch.push(s + o, 420.0f * g);
        hoof.pitch.push(s + o + 0.03f, 300.0f * g, Shape::Exponential);
        click(hoof, s + o, 0.003f, 0.03f, 0.12f * e);
        push(ctx, hoof);
        // The gap starts at one period of r, about 0.0625 s at 16 a second, and shortens by up to
        // 18%, so the run speeds up slightly.
        o += (1.0f - 0.18f * share) / r;
      }
      return o + 0.1f;
    }
    case 105: {
      // Limited to 1, since both the take's level and the synthesized length grow with it.
      const float i = std::min(ctx.p[0], 1.0f);
      if (has_row(ctx, 4)) {
        const float rate = ctx.jitter(0.72f, 0.1f);
        const bank::TakeResult take = bank::add_take(ctx, 4, 0, 5, s, 0.195f * (0.7f + 0.3f * i), rate);
        return take.added ? take.length : 1.5f;
      }
      const float len = ctx.jitter(1.2f + 0.9f * i, 0.2f);
      // Pitch, its rise k and the cutoff are drawn before the loop, so both layers move together
      // and differ just in filter band, resonance and gain.
      const float pitch = ctx.jitter(34.0f, 0.25f);
      const float k = ctx.jitter(1.6f, 0.15f);
      const float fc = ctx.jitter(380.0f, 0.2f);
      for (int layer_index = 0; layer_index < 2; ++layer_index) {
        const float base = layer_index == 0 ? fc : 2.3f * fc;
        Partial groan;
        groan.source = kSaw;
        groan.filter_mode = kBandPass;
        groan.resonance = layer_index == 0 ? 7.0f : 9.0f;
        groan.gain = layer_index == 0 ? 1.0f : 0.5f;
        groan.pitch.push(s, pitch);
        // The pitch climbs to k times its start at 55% and settles at 1.15 times: nominally 34,
        // 54.4 and 39.1 Hz.
        groan.pitch.push(s + 0.55f * len, k * pitch, Shape::Linear);
        groan.pitch.push(s + len, 1.15f * pitch, Shape::Linear);
        groan.cutoff.push(s, base);
        groan.cutoff.push(s + len, 1.35f * base, Shape::Linear);
        groan.amp.push(s, 0.0001f);
        groan.amp.push(s + 0.35f * len, 0.5f, Shape::Linear);
        groan.amp.push(s + 0.6f * len, 0.5f, Shape::Step);
        groan.amp.push(s + len, 0.0001f, Shape::Exponential);
        push(ctx, groan);
      }
      return len;
    }
    case 106:
      builders::bp_noise(ctx, s, ctx.jitter(850.0f, 0.2f), 4.0f, 0.3f, 0.035f);
      sine_glide(ctx, s, ctx.jitter(240.0f, 0.15f), 160.0f, 0.04f, 0.12f);
      // A second, softer tap follows in about two of five cues, 60 to 110 ms after the first.
      if (ctx.uniform() < 0.4f) {
        const float at = s + 0.06f + ctx.range(0.0f, 0.05f);
        builders::bp_noise(ctx, at, ctx.jitter(1000.0f, 0.2f), 4.0f, 0.12f, 0.025f);
      }
      return 0.2f;
    case 107:
      builders::fm_tone(ctx, s, ctx.jitter(523.0f, 0.01f), 2.6f, 0.12f, 1.41f, 0.8f);
      builders::fm_tone(ctx, s, 1046.0f, 1.4f, 0.03f, 2.0f, 0.4f);
      return 2.6f;
    case 108: {
      const int n = 2 + static_cast<int>(std::floor(2.0f * ctx.uniform()));
      float o = 0.0f;
      for (int k = 0; k < n; ++k) {
        // The first knock is at full level and the ones after it at 0.6, applied to the modes and
        // the thud but not to the tick.
        const float w = k == 0 ? 1.0f : 0.6f;
        const std::array<ResonatorRow, 4> rows{{{184, 5, 0.275f * w, 0.12f}, {376, 6, 0.225f * w, 0.09f},
                                                {704, 7, 0.14f * w, 0.07f}, {1160, 8, 0.08f * w, 0.05f}}};
        // Jitter is on, so the modes are detuned anew for each knock and the two or three do not
        // sound identical.
        modes(ctx, s + o, true, rows);
        Partial thud;
        thud.pitch.push(s + o, ctx.jitter(120.0f, 0.1f));
        thud.pitch.push(s + o + 0.07f, 70.0f, Shape::Exponential);
        click(thud, s + o, 0.003f, 0.07f, 0.25f * w);
        push(ctx, thud);
        tick(ctx, s + o + 0.01f, ctx.jitter(2600.0f, 0.15f), 6.0f, 0.02f, 0.05f);
        // The gap is added after the last knock as well, so the returned length is that gap plus
        // 0.2 s past the last start.
        o += ctx.jitter(0.16f, 0.3f);
      }
      return o + 0.2f;
    }
    case 109:
      builders::fm_tone(ctx, s, 73.4f, 4.5f, 0.45f, 1.41f, 3.0f);
      builders::fm_tone(ctx, s, 146.8f, 3.5f, 0.2f, 1.41f, 2.0f);
      layer(ctx, s, 120.0f, 1.0f, 0.6f, 0.2f, 2.2f, kLowPass, kBrown);
      return 4.5f;
    case 110:
      builders::fm_tone(ctx, s, ctx.jitter(523.3f, 0.005f), 1.1f, 0.08f, 2.0f, 0.9f);
      builders::fm_tone(ctx, s + 0.07f, ctx.jitter(659.3f, 0.005f), 1.1f, 0.08f, 2.0f, 0.9f);
      builders::fm_tone(ctx, s + 0.14f, ctx.jitter(784.0f, 0.005f), 1.1f, 0.08f, 2.0f, 0.9f);
      return 1.3f;
    case 111: {
      builders::fm_tone(ctx, s, 130.8f, 3.2f, 0.18f, 1.41f, 1.5f);
      constexpr std::array<float, 5> kNotes{392.0f, 523.3f, 659.3f, 784.0f, 1046.5f};
      for (std::size_t k = 0; k < kNotes.size(); ++k) {
        // Notes enter 0.11 s apart at fixed pitches with no draw here. The last starts at 0.49 s
        // and lasts about 2.8 s, which fits the 3.4 s returned.
        builders::fm_tone(ctx, s + 0.05f + 0.11f * static_cast<float>(k), kNotes[k], 2.8f, 0.1f, 2.0f, 1.0f);
      }
      return 3.4f;
    }
    case 112: {
      constexpr std::array<float, 4> kNotes{293.7f, 349.2f, 440.0f, 587.3f};
      for (std::size_t k = 0; k < kNotes.size(); ++k) {
        // The four notes enter 0.09 s apart, so the last starts at 0.27 s and is gone by about
        // 2.87 s, inside the 3 s returned.
        builders::fm_tone(ctx, s + 0.09f * static_cast<float>(k), kNotes[k], 2.6f, 0.14f, 2.0f, 1.2f);
      }
      return 3.0f;
    }
    // Stands apart from the run of numbers 0 to 112, so build_sound has to name it in its check.
    case 149: {
      layer(ctx, s, ctx.jitter(1700.0f, 0.08f), 1.0f, 0.1f, 0.003f, 0.03f, kLowPass, kPink);
      const float f = ctx.jitter(300.0f, 0.04f);
      const std::array<ResonatorRow, 2> rows{{{f, 6, 0.24f, 0.06f}, {2.4f * f, 7, 0.09f, 0.035f}}};
      modes(ctx, s, false, rows);
      sine_glide(ctx, s, ctx.jitter(150.0f, 0.05f), 95.0f, 0.05f, 0.16f);
      return 0.14f;
    }
    // build_sound lets through just the numbers that have a case, so this is not reached from
    // there. If its check were widened without a new case, the caller would get -1 as a length.
    default:
      return -1.0f;
  }
}

}  // namespace

// An unknown cue gives no value and leaves the context untouched, seed included. The check repeats
// the set of cases in recipe, so a new cue such as 113 needs a change in both places.
std::optional<float> build_sound(std::uint8_t cue, synth::SynthCtx& ctx, float t) {
  if (cue > 112 && cue != 149) return std::nullopt;
  return recipe(cue, ctx, t);
}

}  // namespace ov_audio::cue_recipes
