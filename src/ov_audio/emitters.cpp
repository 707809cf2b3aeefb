/*
 * Turns a constant table of noise and oscillator layers into ambience beds, one sub-block at a
 * time. The game side stores a slot's values with `write`, the mixer takes a copy with `read`, and
 * `render_bed` renders that copy using an `EmitterState` that must persist between calls. Gusts,
 * drifts, LFOs and cutoffs move once per sub-block, while noise, filters and gain ramps run per
 * frame. A new preset id passes through `restart`, which reseeds every layer it uses. All
 * randomness comes from generators held in the state, whose values must never be 0.
 */
#include "ov_audio/emitters.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace ov_audio::emitters {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Short forms for the table below.
constexpr FilterDef lowpass(float cutoff, float resonance_db) {
  return {.mode = 0, .cutoff = cutoff, .q = resonance_db, .type = 1};
}
constexpr FilterDef highpass(float cutoff, float resonance_db) {
  return {.mode = 0, .cutoff = cutoff, .q = resonance_db, .type = 2};
}
constexpr FilterDef bandpass(float cutoff, float q) { return {.mode = 0, .cutoff = cutoff, .q = q, .type = 3}; }
// The cutoff already in `f` stays as the fallback for a tone of 0 or less.
constexpr FilterDef following(FilterDef f) {
  f.follows_tone = true;
  return f;
}
constexpr FilterDef with_lfo(FilterDef f, float rate, float depth) {
  f.mode = 1;
  f.lfo_rate = rate;
  f.lfo_depth = depth;
  return f;
}
constexpr WalkDef every(float minimum, float maximum, float shortest, float longest) {
  return {true, minimum, maximum, shortest, longest};
}
// A defaulted `f2` has mode 2, meaning absent, so the layer then runs through filter 1 alone.
constexpr AmbienceLayer noise(Colour colour, FilterDef f1, float gain, FilterDef f2 = {}) {
  AmbienceLayer l;
  l.colour = colour;
  l.filter1 = f1;
  l.filter2 = f2;
  l.gain = gain;
  return l;
}
constexpr AmbienceLayer gusts(AmbienceLayer l, WalkDef g) {
  l.gust = g;
  return l;
}
// The range is in absolute Hz and replaces filter 1's own cutoff, which then serves only for the
// first design in `restart`.
constexpr AmbienceLayer drifts(AmbienceLayer l, WalkDef d) {
  l.drift = d;
  return l;
}
// With a floor of 0.45 the layer plays at 45 % when its drive is 0 and reaches 100 % when the
// scaled drive reaches 1.
constexpr AmbienceLayer follows(AmbienceLayer l, bool drive_b, float floor) {
  l.level_follow = true;
  l.uses_drive_b = drive_b;
  l.floor = floor;
  return l;
}

constexpr Colour W = Colour::White;
constexpr Colour P = Colour::Pink;
constexpr Colour B = Colour::Brown;
constexpr bool kDriveA = false;
constexpr bool kDriveB = true;

// Only the first `count` oscillators sound, so `count` has to match the entries filled in. A count
// above 0 also makes the layer ignore its colour.
constexpr AmbienceLayer pad(std::array<Oscillator, 6> oscillators, std::uint8_t count, FilterDef f1, float gain) {
  AmbienceLayer l;
  l.oscillators = oscillators;
  l.oscillator_count = count;
  l.filter1 = f1;
  l.gain = gain;
  return l;
}

constexpr AmbienceLayer tremolo(AmbienceLayer l, float rate, float depth) {
  l.tremolo = true;
  l.tremolo_rate = rate;
  l.tremolo_depth = depth;
  return l;
}

// The 27 layers of the 19 presets, preset by preset.
constexpr std::array<AmbienceLayer, 27> kLayers{
    noise(B, following(bandpass(450, 0.6f)), 1),                            // 0
    noise(W, highpass(2800, 0.7f), 1),                                      // 1
    noise(P, highpass(700, 0.6f), 1, lowpass(3800, 0.6f)),                  // 2
    noise(B, lowpass(520, 0.8f), 0.22f),                                    // 3
    noise(W, bandpass(750, 0.5f), 0.16f, lowpass(2400, 1)),                 // 4
    noise(B, following(lowpass(380, 0.7f)), 1),                             // 5
    noise(W, bandpass(1900, 0.6f), 0.25f),                                  // 5
    noise(P, bandpass(2200, 0.35f), 1, following(lowpass(6000, 0.5f))),     // 6
    gusts(noise(B, lowpass(150, 0.5f), 0.08653f), every(0.65f, 1, 5, 11)),  // 7
    follows(gusts(drifts(noise(P, bandpass(900, 0.5f), 0.02036f, lowpass(1800, 0.5f)), every(600, 1300, 7, 16)),
                  every(0.15f, 1.3f, 6, 15)),
            kDriveB, 0.45f),  // 7
    follows(gusts(drifts(noise(W, bandpass(5200, 0.7f), 0.02036f), every(4200, 6400, 2, 5)),
                  every(0.45f, 1.25f, 0.4f, 1.3f)),
            kDriveB, 0.2f),  // 8
    follows(gusts(noise(P, highpass(2200, 0.6f), 0.016288f, lowpass(7000, 0.5f)), every(0.6f, 1.1f, 2, 6)), kDriveA,
            0.3f),  // 8
    follows(gusts(drifts(noise(P, bandpass(1700, 0.8f), 0.0509f), every(1300, 2300, 4, 10)), every(0.5f, 1.15f, 3, 8)),
            kDriveA, 0.25f),                                                                             // 9
    follows(gusts(noise(W, bandpass(3400, 1.1f), 0.012216f), every(0.4f, 1.2f, 2, 6)), kDriveB, 0.15f),  // 9
    follows(gusts(drifts(noise(B, bandpass(300, 0.5f), 0.16288f), every(230, 420, 3, 8)), every(0.6f, 1.15f, 2, 6)),
            kDriveA, 0.3f),  // 10
    follows(gusts(drifts(noise(W, bandpass(1200, 9), 0.03054f), every(850, 1750, 2, 6)), every(0.1f, 1.2f, 1.5f, 5)),
            kDriveB, 0.05f),                                                                            // 10
    follows(gusts(noise(P, highpass(3000, 0.6f), 0.014252f), every(0.5f, 1.2f, 1, 3)), kDriveA, 0.2f),  // 10
    gusts(noise(B, lowpass(85, 0.6f), 0.07126f), every(0.5f, 1, 6, 14)),                                // 11
    follows(gusts(drifts(noise(P, bandpass(240, 7), 0.012216f), every(170, 340, 6, 14)), every(0, 1.2f, 5, 13)),
            kDriveB, 0.3f),  // 11
    gusts(drifts(noise(W, bandpass(6600, 2.5f), 0.006108f), every(5800, 7600, 3, 9)),
          every(0.3f, 1.2f, 1.5f, 5)),                                     // 12
    gusts(noise(B, lowpass(210, 0.5f), 0.06108f), every(0.6f, 1, 5, 12)),  // 13
    follows(gusts(drifts(noise(P, lowpass(1100, 0.5f), 0.03054f, highpass(180, 0.5f)), every(700, 1500, 2, 5)),
                  every(0.25f, 1.2f, 1.8f, 4.5f)),
            kDriveA, 0.5f),  // 14
    follows(gusts(drifts(noise(B, bandpass(140, 3), 0.2036f), every(105, 190, 4, 10)), every(0.4f, 1.15f, 3, 9)),
            kDriveA, 0.35f),  // 15
    follows(gusts(drifts(noise(P, bandpass(430, 6), 0.018324f), every(360, 520, 5, 12)), every(0, 1.2f, 4, 11)),
            kDriveB, 0.2f),  // 15
    pad({Oscillator{36.71f, -4, 1, Wave::Saw}, Oscillator{36.71f, 5, 1, Wave::Saw}, Oscillator{55, 2, 1, Wave::Saw},
         Oscillator{73.42f, 0, 1, Wave::Triangle}},
        4, with_lfo(lowpass(260, 2), 0.045f, 130), 0.07f),  // 16
    pad({Oscillator{146.83f, -3, 0.5f, Wave::Triangle}, Oscillator{146.83f, 4, 0.5f, Wave::Triangle},
         Oscillator{220, 2, 0.4f, Wave::Triangle}, Oscillator{293.66f, 0, 0.35f, Wave::Sine},
         Oscillator{369.99f, 0, 0.22f, Wave::Sine}, Oscillator{415.3f, 0, 0.06f, Wave::Sine}},
        6, with_lfo(lowpass(1300, 0.5f), 0.06f, 450), 0.05f),  // 17
    tremolo(noise(P, highpass(400, 0.7f), 0.11f, with_lfo(bandpass(1300, 0.9f), 0.23f, 350)), 0.37f,
            0.27272728f),  // 18
};

// Where each preset's layers start in the table, and how many it has.
struct Range {
  std::uint8_t first;
  std::uint8_t count;
};
// Indexed by preset id: {14, 3} at index 10 gives preset 10 layers 14 to 16. Adding a layer shifts
// the start of every later range, and no range may exceed the three `LayerState`s of a slot.
constexpr std::array<Range, kPresets> kRanges{{{0, 1},
                                               {1, 1},
                                               {2, 1},
                                               {3, 1},
                                               {4, 1},
                                               {5, 2},
                                               {7, 1},
                                               {8, 2},
                                               {10, 2},
                                               {12, 2},
                                               {14, 3},
                                               {17, 2},
                                               {19, 1},
                                               {20, 1},
                                               {21, 1},
                                               {22, 2},
                                               {24, 1},
                                               {25, 1},
                                               {26, 1}}};
static_assert(kRanges.back().first + kRanges.back().count == kLayers.size(), "the ranges cover the table");

float draw(std::uint32_t& state) { return ov_base::xorshift32_unit(state); }

// The next noise sample of a layer's generator, signed, in [-1, 1).
float signed_noise(std::uint32_t& state) {
  // Scales the signed 32-bit value by 2^-31: the bits 0x80000000 give -1 and 0x40000000 give 0.5.
  return static_cast<float>(std::bit_cast<std::int32_t>(ov_base::xorshift32_next(state))) * 4.656613e-10f;
}

// Replaces only the coefficients. The filter memory carries on, so a moving cutoff does not
// restart the filter, and `f.cutoff` is left for the caller to record.
void design(FilterState& f, const FilterDef& def, float cutoff, float rate) {
  f.coeffs = dsp::biquad_design(def.type, cutoff, def.q, rate);
}

// Prepares a slot for a new preset. The level starts at 0, so the bed fades in with the slot's
// level time, while the tone jumps straight to its target instead of gliding from the previous
// bed's.
void restart(EmitterState& s, std::uint8_t preset, float tone_target, float rate) {
  s.preset = preset;
  s.level.value = 0.0f;
  s.tone.value = tone_target;
  s.restart = true;
  const Range range = kRanges[preset];
  for (std::size_t i = 0; i < range.count; ++i) {
    const AmbienceLayer& def = kLayers[range.first + i];
    LayerState& l = s.layers[i];
    const std::uint32_t seed = ov_base::xorshift32_next(s.rng);
    l.noise = ov_base::murmur3_fmix32(seed ^ 0x9E3779B9u);
    // A xorshift generator at 0 stays at 0, which would leave the layer silent for good.
    if (l.noise == 0) l.noise = 1;
    l.noise_filter = {};
    if (def.oscillator_count == 0 && def.colour == Colour::Pink) {
      // Each scale is input gain / sqrt(1 - pole^2) of the matching filter in `render_bed`, for
      // example 0.0990460 / sqrt(1 - 0.99765^2) = 1.4456. The slow filters thus start at their
      // steady level rather than building up from 0. Changing a pole or gain there means
      // recomputing its scale here.
      constexpr std::array<float, 3> kScale{1.4455955f, 1.1002406f, 1.2812002f};
      for (std::size_t k = 0; k < 3; ++k) l.noise_filter[k] = signed_noise(l.noise) * kScale[k];
    } else if (def.oscillator_count == 0 && def.colour == Colour::Brown) {
      // The same rule for the brown filter: its gain is 0.02 / 1.02 and its pole 1 / 1.02, which
      // gives 0.0995.
      l.noise_filter[0] = signed_noise(l.noise) * 0.0995037f;
    }
    // Random starting phases keep detuned oscillators from beginning aligned. All six are drawn
    // whatever the layer's count.
    for (float& phase : l.phases) phase = draw(s.rng);
    l.lfo1 = l.lfo2 = l.tremolo = 0.0f;
    const auto start_walk = [&s](Walk& w, const WalkDef& d, float off_value) {
      if (d.on) {
        // Starts mid-range and at rest: a gust of 0.65 to 1 begins at 0.825. As value equals
        // target, an old time constant has no effect until `step_walk` sets a new one.
        w.value = w.target = 0.5f * (d.minimum + d.maximum);
        // The first change comes within the shortest interval, at a random moment, so layers do
        // not all move together.
        w.timer = draw(s.rng) * d.shortest;
      } else {
        w.value = w.target = off_value;
        w.timer = kInfinity;
      }
    };
    start_walk(l.gust, def.gust, 1.0f);
    start_walk(l.drift, def.drift, 0.0f);
    const float level = def.level_follow ? def.floor : 1.0f;
    l.level = dsp::SmoothedParam{level, level, 0.25f};
    // The first sub-block ramps up from 0, which avoids a click.
    l.last_gain = 0.0f;
    l.filter1 = {};
    l.filter2 = {};
    // The cutoff is deliberately not recorded: it stays 0 from the reset above, so the first
    // `steer` always redesigns with the cutoff in force.
    if (def.filter1.mode != 2) design(l.filter1, def.filter1, def.filter1.cutoff, rate);
    if (def.filter2.mode != 2) design(l.filter2, def.filter2, def.filter2.cutoff, rate);
  }
}

// Steps a walk by one sub-block: a new target and interval when its timer runs out, then a move toward it.
void step_walk(Walk& w, const WalkDef& d, std::uint32_t& rng, float dt) {
  if (!d.on) return;
  w.timer -= dt;
  if (w.timer <= 0.0f) {
    const float r = draw(rng);
    const float r2 = draw(rng);
    w.target = d.minimum + (d.maximum - d.minimum) * r;
    const float interval = d.shortest + (d.longest - d.shortest) * r2;
    // In one interval the value covers 1 - e^-2.5, about 92 % of the way. With both draws at 0.5,
    // a gust of 0.65 to 1 every 5 to 11 s gets target 0.825, interval 8 s and time constant 3.2 s.
    w.time_constant = interval / 2.5f;
    // Adding rather than assigning keeps the overshoot, so the sub-block length does not stretch
    // the intervals.
    w.timer += interval;
  }
  // The exponential makes the motion independent of sub-block length, and the value cannot leave
  // the range because it starts inside and only approaches targets inside it.
  w.value += (w.target - w.value) * (1.0f - std::exp(-dt / std::max(w.time_constant, 0.001f)));
}

// The cutoff of a filter this sub-block, its LFO advanced; coefficients remade when it moved by over 0.2 %.
void steer(FilterState& f, float& lfo, const FilterDef& def, float base, float dt, float rate) {
  float cutoff = base;
  if (def.mode == 1) {
    lfo = dsp::wrap_phase(lfo + def.lfo_rate * dt);
    cutoff += def.lfo_depth * std::sin(kTwoPi * lfo);
  }
  // Keeps drift, LFO or a tone from the game out of the range near 0 and near half the rate, where
  // a design breaks down.
  cutoff = ov_base::clamp(cutoff, 10.0f, 0.49f * rate);
  // Compared with the cutoff last designed for, not the previous sub-block's, so a slow drift adds
  // up until it counts: at 1000 Hz a redesign needs a move of over 2 Hz.
  if (std::fabs(cutoff - f.cutoff) > 0.002f * f.cutoff) {
    design(f, def, cutoff, rate);
    f.cutoff = cutoff;
  }
}

// Returns one frame of the layer's oscillators summed, and advances their phases, which are kept
// in cycles.
float oscillators(const AmbienceLayer& def, LayerState& l, float rate) {
  float v = 0.0f;
  for (std::size_t o = 0; o < def.oscillator_count; ++o) {
    const Oscillator& osc = def.oscillators[o];
    // Cycles per frame, with 1200 cents to the octave. Two oscillators at 36.71 Hz, detuned by -4
    // and +5 cents, beat about once in 5 s.
    const float step = std::exp2(osc.cents / 1200.0f) * osc.frequency / rate;
    const float p = l.phases[o];
    switch (osc.wave) {
      case Wave::Sine:
        v += osc.amplitude * dsp::poly_sin(p);
        break;
      case Wave::Saw:
        v += osc.amplitude * dsp::blep_saw(p, step);
        break;
      case Wave::Triangle:
        // The quarter-cycle shift lines the triangle up with a sine: 0 at phase 0, 1 at 0.25 and
        // -1 at 0.75.
        v += osc.amplitude * (1.0f - 4.0f * std::fabs(dsp::wrap_phase(p + 0.25f) - 0.5f));
        break;
    }
    l.phases[o] = dsp::wrap_phase(p + step);
  }
  return v;
}

}  // namespace

void write(Emitter& slot, const EmitterValues& v) {
  for (std::size_t i = 0; i < 3; ++i) slot.position[i].store(v.position[i]);
  slot.level.store(v.level);
  slot.level_time.store(v.level_time);
  slot.tone.store(v.tone);
  slot.tone_time.store(v.tone_time);
  slot.drive_a.store(v.drive_a);
  slot.drive_b.store(v.drive_b);
  slot.reverb_send.store(v.reverb_send);
  for (std::size_t i = 0; i < 4; ++i) slot.law[i].store(v.law[i]);
  slot.flags.store(v.flags, std::memory_order_relaxed);
  // Stored last, but with relaxed order, so a mixer that sees the new id may still read older
  // values of the other fields.
  slot.preset.store(v.preset, std::memory_order_relaxed);
}

// Copies the fields unchecked, so `render_bed` has to cope with any level, time or id.
EmitterValues read(const Emitter& slot) {
  EmitterValues v;
  for (std::size_t i = 0; i < 3; ++i) v.position[i] = slot.position[i].load();
  v.preset = slot.preset.load(std::memory_order_relaxed);
  v.level = slot.level.load();
  v.level_time = slot.level_time.load();
  v.tone = slot.tone.load();
  v.tone_time = slot.tone_time.load();
  v.drive_a = slot.drive_a.load();
  v.drive_b = slot.drive_b.load();
  v.reverb_send = slot.reverb_send.load();
  for (std::size_t i = 0; i < 4; ++i) v.law[i] = slot.law[i].load();
  v.flags = slot.flags.load(std::memory_order_relaxed);
  return v;
}

std::span<const AmbienceLayer> preset_layers(std::uint32_t id) {
  // An unknown id gives an empty span. Otherwise the span views the constant table and stays valid
  // for the whole run.
  if (id >= kPresets) return {};
  return std::span<const AmbienceLayer>(kLayers).subspan(kRanges[id].first, kRanges[id].count);
}

// The seeds depend on the slot number alone, so a slot repeats its sequence from run to run while
// different slots differ. The layers share one noise seed here, and `restart` gives each its own
// before it sounds.
EmitterState EmitterState::for_slot(std::size_t slot) {
  EmitterState s;
  const std::uint32_t base = 176u + 7919u * static_cast<std::uint32_t>(slot);
  s.rng = ov_base::murmur3_fmix32(base ^ 0x9E37C76Cu);
  if (s.rng == 0) s.rng = 1;
  std::uint32_t noise = ov_base::murmur3_fmix32(base ^ 0x9E3779B9u);
  if (noise == 0) noise = 1;
  for (LayerState& l : s.layers) l.noise = noise;
  return s;
}

bool render_bed(EmitterState& s, const EmitterValues& v, std::span<float> x, float rate) {
  const std::size_t n = x.size();
  if (n == 0) return false;
  const bool none = v.preset >= kPresets;
  // Nothing is playing and nothing is asked for. An invalid id on a playing slot goes on instead,
  // with `s.preset` still naming the old bed while it fades.
  if (none && s.preset == 255) return false;
  if (!none && v.preset != s.preset) restart(s, static_cast<std::uint8_t>(v.preset), v.tone, rate);
  const float dt = static_cast<float>(n) / rate;

  // A NaN level would stay NaN in the smoothing for good and its samples would pass the limiter's clamp as
  // NaN: it counts as 0 like a negative one.
  s.level.target = none || !(v.level > 0.0f) ? 0.0f : v.level;
  s.level.time_constant = std::max(v.level_time, 0.005f);
  // `l0` and `l1` are the level at the two ends of this sub-block, used for the ramp at the
  // bottom.
  const float l0 = s.level.update(dt);
  const float l1 = s.level.value;
  // Silence needs a target of 0 and both ends under 1e-5 (-100 dB), so a bed just starting from 0
  // is not cut off.
  if (s.level.target <= 0.0f && l0 < 1e-5f && l1 < 1e-5f) {
    // Only an invalid id frees the slot. A valid one held at level 0 keeps its layers frozen and
    // resumes from there when the level rises.
    if (none) s.preset = 255;
    s.restart = true;
    return false;
  }

  s.tone.target = v.tone;
  s.tone.time_constant = std::max(v.tone_time, 0.005f);
  s.tone.update(dt);
  const float tone = s.tone.value;
  const float xa = v.drive_a * 1.3f;
  // Drive A also feeds the second input: A and B both at 0.5 give 0.7 + 0.25 = 0.95. The sum can
  // pass 1 and is clamped where it is used.
  const float xb = v.drive_b * 1.4f + v.drive_a * 0.5f;

  std::fill(x.begin(), x.end(), 0.0f);
  // Uses the state's id, not `v.preset`, which may be invalid during a fade-out. It is below
  // `kPresets` here, since 255 has either returned above or been replaced by `restart`.
  const Range range = kRanges[s.preset];
  const float inv_n = 1.0f / static_cast<float>(n);
  for (std::size_t i = 0; i < range.count; ++i) {
    const AmbienceLayer& def = kLayers[range.first + i];
    LayerState& l = s.layers[i];
    if (def.level_follow) {
      // With floor 0.45 and a drive of 0.5 the target is 0.45 + 0.55 x 0.5 = 0.725.
      l.level.target = def.floor + (1.0f - def.floor) * ov_base::clamp(def.uses_drive_b ? xb : xa, 0.0f, 1.0f);
      l.level.update(dt);
    }
    step_walk(l.gust, def.gust, s.rng, dt);
    const float g = def.gust.on ? l.gust.value : 1.0f;
    step_walk(l.drift, def.drift, s.rng, dt);
    // A tone of 0 or less means none, and the filter keeps its table cutoff.
    const auto base_cutoff = [tone](const FilterDef& f) { return f.follows_tone && tone > 0.0f ? tone : f.cutoff; };
    if (def.filter1.mode != 2) {
      // A drift, where there is one, takes precedence over the tone.
      steer(l.filter1, l.lfo1, def.filter1, def.drift.on ? l.drift.value : base_cutoff(def.filter1), dt, rate);
    }
    if (def.filter2.mode != 2) steer(l.filter2, l.lfo2, def.filter2, base_cutoff(def.filter2), dt, rate);
    float t = 1.0f;
    if (def.tremolo) {
      l.tremolo = dsp::wrap_phase(l.tremolo + def.tremolo_rate * dt);
      t = 1.0f + def.tremolo_depth * std::sin(kTwoPi * l.tremolo);
    }
    const float g0 = l.last_gain;
    // Leaves out the slot's own level, which is applied once to the finished sum.
    const float g1 = t * g * def.gain * l.level.value;
    // The source and the filters are fixed for the sub-block: one loop of each shape, the choice made once.
    const auto fill = [&](auto source) {
      const bool f1 = def.filter1.mode != 2;
      const bool f2 = def.filter2.mode != 2;
      // Adds to `x` so that layers pile up. The gain runs in a line from `g0` to `g1`, reaching
      // `g1` on the last frame: from 0 to 1 over 4 frames it is 0.25, 0.5, 0.75, 1.
      const auto mix = [&](auto filter) {
        for (std::size_t k = 0; k < n; ++k)
          x[k] += filter(source()) * (g0 + static_cast<float>(k + 1) * (g1 - g0) * inv_n);
      };
      // References, because the filter memory must carry into the next sub-block. The coefficients
      // below do not change within the loop, so copies will do.
      dsp::BiquadState& s1 = l.filter1.state;
      dsp::BiquadState& s2 = l.filter2.state;
      const dsp::Coeffs c1 = l.filter1.coeffs;
      const dsp::Coeffs c2 = l.filter2.coeffs;
      if (f1 && f2) {
        mix([&](float v) { return s2.step(c2, s1.step(c1, v)); });
      } else if (f1) {
        mix([&](float v) { return s1.step(c1, v); });
      } else if (f2) {
        mix([&](float v) { return s2.step(c2, v); });
      } else {
        mix([](float v) { return v; });
      }
    };
    if (def.oscillator_count > 0) {
      fill([&] { return oscillators(def, l, rate); });
    } else {
      std::array<float, 3>& b = l.noise_filter;
      switch (def.colour) {
        case Colour::White:
          fill([&] { return signed_noise(l.noise); });
          break;
        case Colour::Brown:
          fill([&] {
            // A leaky sum of white noise. Since the input stays within [-1, 1], so does `b[0]`,
            // and the factor 3.5 makes up for how little of that range it normally uses.
            b[0] = (signed_noise(l.noise) * 0.02f + b[0]) / 1.02f;
            return 3.5f * b[0];
          });
          break;
        case Colour::Pink:
          fill([&] {
            const float w = signed_noise(l.noise);
            // Three one-pole low-passes with different corners, plus some direct white noise, add
            // up to roughly the falling slope of pink noise. The poles apply per frame, so the
            // corners move with the sample rate.
            b[0] = 0.99765f * b[0] + 0.0990460f * w;
            b[1] = 0.963f * b[1] + 0.2965164f * w;
            b[2] = 0.57f * b[2] + 1.0526913f * w;
            return 0.22f * (b[0] + b[1] + b[2] + 0.1848f * w);
          });
          break;
      }
    }
    // The next sub-block's ramp starts here, so the gain has no step at the boundary.
    l.last_gain = g1;
  }
  // The slot level multiplies the sum of all layers, ramped like the layer gains, so fades stay
  // smooth.
  for (std::size_t k = 0; k < n; ++k) x[k] *= l0 + static_cast<float>(k + 1) * (l1 - l0) * inv_n;
  return true;
}

}  // namespace ov_audio::emitters
