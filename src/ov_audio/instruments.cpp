/*
 * Builds each instrument by adding partials, and sometimes a recorded take, to the caller's
 * context. An instrument first draws its variation from the context's seed, then lays out curves
 * in absolute time from its start and passes them to a builder or to finish, which pushes the
 * partial. Three instruments look in the bank first: one falls back to synthesis, one layers the
 * take over a reduced body, and one just reports failure. Pushes and draws share one seed, so
 * reordering either changes the later variation.
 */
#include "ov_audio/instruments.hpp"

#include "ov_audio/bank.hpp"
#include "ov_audio/builders.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ov_audio::instruments {
namespace {

using dsp::Shape;
using partial::Partial;

// A context without a bank table counts as not loaded, so callers may dereference ctx.bank only
// after this has returned true.
bool row_loaded(const synth::SynthCtx& ctx, std::uint8_t row) {
  return ctx.bank != nullptr && ctx.bank->get(row) != nullptr;
}

// One uniform draw, or `fixed` with no draw in deterministic mode.
float draw_or(synth::SynthCtx& ctx, float fixed) { return ctx.deterministic ? fixed : ctx.uniform(); }

// The end is read from the amplitude curve, so that curve must be complete before the call. A
// negative start gives the end 0 instead.
void finish(synth::SynthCtx& ctx, Partial& p, float t) {
  p.start = t;
  p.end = t >= 0.0f ? p.amp.last_time() : 0.0f;
  synth::push_partial(ctx, p);
}

// The body tone of the metal strikes: a sine falling from f0 to f1 over 0.09 s.
void body_tone(synth::SynthCtx& ctx, float t, float f0, float f1, float g) { builders::thump(ctx, t, f0, f1, 0.09f, g); }

}  // namespace

float swoosh(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float g, std::uint64_t take, float rate) {
  if (row_loaded(ctx, 3)) {
    const float take_rate = ctx.jitter(rate, 0.07f);
    const float gain = ctx.jitter(0.18f, 0.1f);
    const bank::TakeResult r = bank::add_take(ctx, 3, take, 1, t, gain, take_rate);
    // A refused take falls through with its two draws already spent, so the noise below gets other
    // values than it would with no row loaded.
    if (r.added) return r.length;
  }
  const float sweep_len = ctx.jitter(len, 0.12f);
  const float from = ctx.jitter(f0, 0.15f);
  const float to = ctx.jitter(f1, 0.15f);
  builders::noise_sweep(ctx, t, sweep_len, from, to, g, 1.4f);
  // The length returned is the jittered one that was really used, not the one asked for.
  return sweep_len;
}

void metal_hit(synth::SynthCtx& ctx, float t) {
  // Intensity 0 still gives a level of 0.65 and 1 gives 1. Only the click, the noise and the body
  // tone follow it; the resonators and sparkles keep fixed gains.
  const float level = 0.65f + 0.35f * ctx.p[0];
  builders::hp_click(ctx, t, 0.85f * level, 2200.0f, 0.003f);
  builders::bp_noise(ctx, t, ctx.jitter(3600.0f, 0.15f), 1.5f, 0.25f * level, 0.03f);
  constexpr std::array<builders::ResonatorRow, 5> kRows{{{520.0f, 5.0f, 0.4f, 0.05f},
                                                         {720.0f, 6.0f, 0.45f, 0.045f},
                                                         {1300.0f, 7.0f, 0.32f, 0.035f},
                                                         {2050.0f, 8.0f, 0.2f, 0.03f},
                                                         {3100.0f, 9.0f, 0.1f, 0.02f}}};
  builders::resonator_bank(ctx, t, kRows, true);
  body_tone(ctx, t, ctx.jitter(125.0f, 0.15f), 60.0f, 0.45f * level);
  for (int i = 0; i < 3; ++i) {
    // Each sparkle counts from t + 0.02, not from the one before; the delay is drawn first.
    const float delay = 0.08f * draw_or(ctx, 0.5f);
    // The cutoff lies between 2000 and 4500 Hz. In deterministic mode the three sparkles coincide
    // at t + 0.06 with 3250 Hz.
    const float cutoff = 2000.0f + 2500.0f * draw_or(ctx, 0.5f);
    builders::bp_noise(ctx, t + 0.02f + delay, cutoff, 5.0f, 0.1f, 0.012f);
  }
}

void steel_clang(synth::SynthCtx& ctx, float t, float strength) {
  const float s = strength;
  const bool recorded = row_loaded(ctx, 2);
  // The resonators drop to 70 % when a recording is to lie over them.
  const float scale = recorded ? 0.7f : 1.0f;
  if (recorded) {
    const float rate = ctx.jitter(1.0f, 0.06f);
    // Only the take's gain is capped: strength 2 plays it at about 0.56, yet doubles the
    // resonators and the body tone.
    const float gain = ctx.jitter(1.0f, 0.1f) * 0.56f * std::min(s, 1.0f);
    bank::add_take(ctx, 2, 2, 1, t, gain, rate);  // a refused take leaves the synthesised body alone
  } else {
    builders::hp_click(ctx, t, 0.9f * s, 2500.0f, 0.004f);
  }
  const std::array<builders::ResonatorRow, 4> rows{{{230.0f, 5.0f, 0.55f * s * scale, 0.12f},
                                                    {470.0f, 6.0f, 0.45f * s * scale, 0.09f},
                                                    {880.0f, 7.0f, 0.28f * s * scale, 0.07f},
                                                    {1450.0f, 8.0f, 0.16f * s * scale, 0.05f}}};
  builders::resonator_bank(ctx, t, rows, true);
  body_tone(ctx, t, ctx.jitter(110.0f, 0.1f), 70.0f, 0.3f * s);
  // With the row loaded the bell pairs and the tick are left out, which leaves 5 partials instead
  // of 15.
  if (recorded) return;
  builders::bell_pairs(ctx, t, ctx.jitter(2400.0f, 0.08f), 0.12f, 0.25f);
  builders::NoiseSpec tick;
  tick.source = 0;
  tick.filter = 3;
  tick.cutoff = ctx.jitter(3800.0f, 0.15f);
  tick.resonance = 2.0f;
  tick.attack = 0.002f;
  tick.decay = 0.05f;
  tick.gain = 0.1f;
  builders::noise_burst(ctx, t + 0.004f, tick);
}

float formant_call(synth::SynthCtx& ctx, float t, const CallSpec& spec) {
  const float p = spec.pitch;
  const float len = spec.length;
  const float rate = std::max(spec.vibrato_rate, 0.1f);
  for (const Formant& f : spec.formants) {
    Partial part;
    part.source = 4;
    part.filter_mode = 3;
    part.resonance = f.q;
    part.gain = f.gain;
    part.pitch.push(t, p);
    // With P 200, B 1.3 and E 0.8 over 0.5 s the pitch goes from 200 Hz to 260 Hz at 0.225 s and
    // down to 160 Hz at the end.
    if (spec.bend > 0.0f) part.pitch.push(t + 0.45f * len, spec.bend * p, Shape::Linear);
    part.pitch.push(t + len, spec.end * p, Shape::Linear);
    part.fm_rate = rate;
    part.fm_depth.push(t, spec.vibrato_depth * p);
    part.lfo_rate = rate;
    part.lfo_depth = 0.25f * spec.tremolo * ctx.p[0];
    // With G 1.2 a 700 Hz formant starts at 583 Hz, reaches 700 Hz at 35 % and ends near 648 Hz. A
    // gliding formant makes no draw, a fixed one makes one, so switching the glide on shifts later
    // draws.
    if (spec.glide > 0.0f) {
      part.cutoff.push(t, f.freq / spec.glide);
      part.cutoff.push(t + 0.35f * len, f.freq, Shape::Linear);
      part.cutoff.push(t + len, f.freq / (0.9f * spec.glide), Shape::Linear);
    } else {
      part.cutoff.push(t, ctx.jitter(f.freq, 0.05f));
    }
    const float level = 0.5f * ctx.p[0];
    part.amp.push(t, 0.0001f);
    // The attack takes a fifth of the call but at most 60 ms: 40 ms for a 0.2 s call, 60 ms for a
    // 0.5 s one.
    part.amp.push(t + std::min(0.2f * len, 0.06f), level, Shape::Linear);
    // Repeating the level here holds it until 70 % of the length; without this point the fall
    // would begin right after the attack.
    part.amp.push(t + 0.7f * len, level, Shape::Step);
    // The curve ends at 0.0001 because an exponential segment cannot reach zero.
    part.amp.push(t + len, 0.0001f, Shape::Exponential);
    finish(ctx, part, t);
  }
  // The check for empty formants is needed because front() is undefined on an empty span.
  if (spec.breath > 0.0f && !spec.formants.empty()) {
    builders::NoiseSpec breath;
    breath.source = 1;
    breath.filter = 3;
    breath.cutoff = 1.5f * spec.formants.front().freq;
    breath.resonance = 1.0f;
    breath.attack = 0.02f;
    breath.decay = len;
    breath.gain = spec.breath * ctx.p[0];
    builders::noise_burst(ctx, t, breath);
  }
  return len;
}

float rattle(synth::SynthCtx& ctx, float t, float b) {
  // With a draw in [0, 1) this gives 2, 3 or 4 taps.
  const int taps = ctx.deterministic ? 3 : 2 + static_cast<int>(std::floor(3.0f * ctx.uniform()));
  const float d = ctx.jitter(0.07f, 0.2f);
  const float length = static_cast<float>(taps) * d + 0.05f;
  for (int i = 0; i < taps; ++i) {
    const float g = t + static_cast<float>(i) * d;
    Partial p;
    p.source = 4;
    p.filter_mode = 3;
    p.cutoff.push(t, 850.0f * b);
    p.resonance = 3.0f;
    p.pitch.push(t, 150.0f * b);
    // The pitch curve spans the whole rattle from t, not the single tap, so successive taps
    // continue one 15 % fall.
    p.pitch.push(t + length, 127.5f * b, Shape::Linear);
    p.amp.push(g, 0.0f);
    p.amp.push(g + 0.008f, 0.5f, Shape::Linear);
    p.amp.push(g + 0.5f * d, 0.15f, Shape::Linear);
    // A tap closes at 85 % of the spacing: at 0.07 s it sounds for 59.5 ms and leaves 10.5 ms of
    // silence before the next.
    p.amp.push(g + 0.85f * d, 0.0f, Shape::Linear);
    finish(ctx, p, g);
  }
  return length;
}

float croak(synth::SynthCtx& ctx, float t) {
  const int calls = ctx.deterministic ? 2 : 1 + static_cast<int>(std::floor(3.0f * ctx.uniform()));
  // The base pitch is drawn once and shared by all calls; only e0 varies it from call to call.
  const float c = ctx.deterministic ? 200.0f : 165.0f + 70.0f * ctx.uniform();
  struct Band {
    float cutoff;
    float q;
    float gain;
  };
  constexpr std::array<Band, 3> kBands{{{1.0f, 3.0f, 1.0f}, {1.62f, 4.0f, 0.6f}, {2.6f, 5.0f, 0.25f}}};
  float f = t;
  for (int call = 0; call < calls; ++call) {
    float e0 = 1.01f;
    float e1 = 965.0f;
    float e2 = 48.0f;
    float e3 = 0.32f;
    if (!ctx.deterministic) {
      const float d1 = ctx.uniform();
      const float d2 = ctx.uniform();
      const float d3 = ctx.uniform();
      const float d4 = ctx.uniform();
      // The draws are not used in the order they are made: d1 sets the length, d2 the pitch, d3
      // the pulse rate and d4 the band centre. Reordering them changes the sound of a given seed.
      e0 = 0.97f + 0.07999992f * d2;
      e1 = 880.0f + 170.0f * d4;
      e2 = 38.0f + 20.0f * d3;
      e3 = 0.24f + 0.16f * d1;
    }
    for (const Band& band : kBands) {
      Partial p;
      p.source = 4;
      p.filter_mode = 3;
      p.cutoff.push(f, band.cutoff * e1);
      p.resonance = band.q;
      p.gain = 0.55f * band.gain;
      p.pitch.push(f, c * e0);
      p.pitch.push(f + e3, 0.86f * c, Shape::Linear);
      // The square modulation chops the tone at e2 Hz; the deterministic 48 Hz gives about 15
      // pulses in a 0.32 s call.
      p.lfo_square = 1;
      p.lfo_multiply = 1;
      p.lfo_rate = e2;
      p.lfo_depth = 0.8181818f;
      p.amp.push(f, 0.0f);
      p.amp.push(f + 0.03f, 0.7f, Shape::Linear);
      p.amp.push(f + 0.7f * e3, 0.7f, Shape::Step);
      p.amp.push(f + e3, 0.0f, Shape::Linear);
      finish(ctx, p, f);
    }
    const float gap = ctx.deterministic ? 0.21f : 0.12f + 0.18f * ctx.uniform();
    // The gap is added after the last call too, so two deterministic calls take 2 * (0.32 + 0.21)
    // = 1.06 s.
    f = f + e3 + gap;
  }
  return f - t;
}

bool take_slice(synth::SynthCtx& ctx, float lo, float hi, float start, float rate) {
  if (!row_loaded(ctx, 1)) return false;
  const auto n = static_cast<float>(ctx.bank->get(1)->takes.size());
  const auto first = ov_base::saturating_cast<std::uint64_t>(std::floor(lo * n));
  // The slice is rounded outwards and holds at least one take: 0.25 to 0.5 of 10 takes starts at 2
  // and spans 3, and an empty range at 0.95 still gives take 9.
  const auto span = std::max<std::uint64_t>(ov_base::saturating_cast<std::uint64_t>(std::ceil((hi - lo) * n)), 1);
  return bank::add_take(ctx, 1, first, span, start, 0.5f, rate).added;
}

}  // namespace ov_audio::instruments
