/*
 * Builds partials from a few envelope shapes and hands them to push_partial. A builder fills pitch
 * or cutoff first, then the amplitude, then the times, because the end time is read from the
 * finished amplitude. Three of them, resonator_bank, bell_pairs and harmonic_stack, also draw
 * random detuning from the context; that draw comes before the push, which draws a seed of its
 * own. They draw nothing themselves in deterministic mode.
 */
#include "ov_audio/builders.hpp"

#include <algorithm>

namespace ov_audio::builders {
namespace {

using dsp::Shape;
using partial::Partial;

// The end-time rule: a partial ends at its last amplitude time only when it starts at 0 or later.
void set_times(Partial& p, float t) {
  // Call this after the last amplitude point is pushed, or the end falls too early. A start of
  // -0.1 gives end 0, whatever the envelope says.
  p.start = t;
  p.end = t >= 0.0f ? p.amp.last_time() : 0.0f;
}

Partial noise(std::uint8_t filter, float resonance) {
  Partial p;
  p.source = 0;
  p.filter_mode = filter;
  p.resonance = resonance;
  return p;
}

dsp::Envelope constant(float t, float v) {
  dsp::Envelope e;
  e.push(t, v);
  return e;
}

dsp::Envelope glide(float t, float f0, float len, float f1) {
  dsp::Envelope e;
  e.push(t, f0);
  e.push(t + len, f1, Shape::Exponential);
  return e;
}

}  // namespace

// The curve lasts attack plus decay: t = 1, attack 0.001 and decay 0.1 give points at 1, 1.001 and
// 1.101. It starts and ends at 0.0001 because an exponential curve cannot reach zero.
dsp::Envelope attack_decay(float t, float attack, float decay, float g) {
  dsp::Envelope e;
  e.push(t, 0.0001f);
  e.push(t + attack, g, Shape::Linear);
  e.push(t + attack + decay, 0.0001f, Shape::Exponential);
  return e;
}

// The level peaks at 45% of len, so a 0.4 s sweep is loudest after 0.18 s, and here the fade ends
// exactly at t + len.
void noise_sweep(synth::SynthCtx& ctx, float t, float len, float f0, float f1, float g, float q) {
  Partial p = noise(3, q);
  p.cutoff = glide(t, f0, len, f1);
  p.amp.push(t, 0.0001f);
  p.amp.push(t + 0.45f * len, g, Shape::Linear);
  p.amp.push(t + len, 0.0001f, Shape::Exponential);
  set_times(p, t);
  synth::push_partial(ctx, p);
}

void hp_click(synth::SynthCtx& ctx, float t, float g, float fc, float len) {
  Partial p = noise(2, 0.7f);
  p.cutoff = constant(t, fc);
  p.amp = attack_decay(t, 0.0005f, len, g);
  set_times(p, t);
  synth::push_partial(ctx, p);
}

void bp_noise(synth::SynthCtx& ctx, float t, float fc, float q, float g, float len) {
  Partial p = noise(3, q);
  p.cutoff = constant(t, fc);
  p.amp = attack_decay(t, 0.001f, len, g);
  set_times(p, t);
  synth::push_partial(ctx, p);
}

float noise_burst(synth::SynthCtx& ctx, float t, const NoiseSpec& spec) {
  Partial p;
  p.source = spec.source;
  p.filter_mode = spec.filter;
  p.resonance = spec.resonance;
  p.cutoff = constant(t, spec.cutoff);
  p.amp = attack_decay(t, spec.attack, spec.decay, spec.gain);
  set_times(p, t);
  synth::push_partial(ctx, p);
  // Computed from the spec, not from the partial, so it holds for a negative t too, where the
  // partial's own end is 0.
  return t + spec.attack + spec.decay;
}

void resonator_bank(synth::SynthCtx& ctx, float t, std::span<const ResonatorRow> rows, bool jitter) {
  for (const ResonatorRow& row : rows) {
    float freq = row.freq;
    // Spreads the frequency by up to 6% either way: a draw of 0 gives 0.94, a draw of 0.5 leaves
    // it unchanged. The draw is made even if the voice is full and the partial is dropped.
    if (jitter && !ctx.deterministic) freq = row.freq * (1.0f + 0.06f * (2.0f * ctx.uniform() - 1.0f));
    Partial p = noise(3, row.q);
    p.cutoff = constant(t, freq);
    p.amp = attack_decay(t, 0.0008f, row.decay, row.gain);
    set_times(p, t);
    synth::push_partial(ctx, p);
  }
}

void thump(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float g) {
  Partial p;
  p.pitch = glide(t, f0, len, f1);
  p.amp = attack_decay(t, 0.003f, len, g);
  set_times(p, t);
  synth::push_partial(ctx, p);
}

void chirp(synth::SynthCtx& ctx, float t, float f, float g, float len) {
  Partial p;
  p.pitch = glide(t, f, len, 1.8f * f);
  p.amp = attack_decay(t, 0.002f, len, g);
  set_times(p, t);
  synth::push_partial(ctx, p);
}

void sweep_tone(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float g) {
  Partial p;
  p.pitch = glide(t, f0, len, f1);
  p.amp.push(t, 0.0f);
  // The attack is the shorter of 30% of len and 12 ms: 6 ms for a 20 ms tone, 12 ms for a 100 ms
  // one. The cap keeps it ahead of the end point.
  p.amp.push(t + std::min(0.3f * len, 0.012f), g, Shape::Linear);
  p.amp.push(t + len, 0.0f, Shape::Linear);
  set_times(p, t);
  synth::push_partial(ctx, p);
}

// The kind is an offset into the source codes, so kind 1 becomes source 4. The end pitch is held
// at 20 Hz or above. The attack is cut to 40% of len so that its point stays before the hold at
// 60%.
void glide_tone(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float g, std::uint8_t kind, float attack,
                Vibrato vibrato) {
  Partial p;
  p.source = static_cast<std::uint8_t>(kind + 3);
  p.pitch = glide(t, f0, len, std::max(f1, 20.0f));
  p.amp.push(t, 0.0f);
  p.amp.push(t + std::min(0.4f * len, attack), g, Shape::Linear);
  p.amp.push(t + 0.6f * len, g, Shape::Step);
  p.amp.push(t + len, 0.0f, Shape::Linear);
  if (vibrato.enabled != 0) {
    p.fm_rate = vibrato.rate;
    p.fm_depth = constant(t, vibrato.depth);
  }
  p.start = t;
  p.end = t >= 0.0f ? t + len : 0.0f;
  synth::push_partial(ctx, p);
}

void fm_tone(synth::SynthCtx& ctx, float t, float f, float len, float g, float ratio, float index) {
  Partial p;
  p.pitch = constant(t, f);
  // The modulation follows the pitch: f = 1000, ratio 2 and index 1.5 give a 2000 Hz rate and a
  // depth falling from 1500 to 75 Hz, so the tone gets plainer as it fades.
  p.fm_rate = ratio * f;
  p.fm_depth = glide(t, index * f, len, 0.05f * index * f);
  p.amp = attack_decay(t, 0.004f, len, g);
  set_times(p, t);
  synth::push_partial(ctx, p);
}

// Adds eight partials, two for each ratio. Higher ratios fade sooner and sound softer: the fourth
// gets len / 2.5 and g / 5.6. The 2 in the level shares it between the pair.
void bell_pairs(synth::SynthCtx& ctx, float t, float f, float g, float len) {
  constexpr float kRatios[4] = {1.0f, 1.37f, 2.03f, 2.79f};
  for (int j = 0; j < 4; ++j) {
    const float jf = static_cast<float>(j);
    const float decay = len / (1.0f + 0.5f * jf);
    const float level = g / (2.0f * (1.0f + 0.6f * jf));
    for (const float centre : {0.996f, 1.004f}) {
      // The random part is at most 0.002 either way, so the pair stays apart, near 0.996 and
      // 1.004. At 440 Hz the fixed values lie about 3.5 Hz apart, which is heard as beating.
      const float detune = ctx.deterministic ? centre : centre + 0.004f * (ctx.uniform() - 0.5f);
      Partial p;
      p.pitch = constant(t, kRatios[j] * f * detune);
      p.amp = attack_decay(t, 0.0008f, decay, level);
      set_times(p, t);
      synth::push_partial(ctx, p);
    }
  }
}

// With no ratios the result is t, and with a negative t it is 0. Decays shrink along the list, so
// the last partial is the first to end: the third gets decay / 2.6.
float harmonic_stack(synth::SynthCtx& ctx, float t, float f, float decay, float g, std::span<const float> ratios) {
  float end = t;
  for (std::size_t j = 0; j < ratios.size(); ++j) {
    const float jf = static_cast<float>(j);
    const float detune = ctx.deterministic ? 1.0f : 1.0f + 0.01f * (ctx.uniform() - 0.5f);
    Partial p;
    p.pitch = constant(t, ratios[j] * f * detune);
    p.amp = attack_decay(t, 0.001f, decay / (1.0f + 0.8f * jf), g / (1.0f + 0.7f * jf));
    set_times(p, t);
    end = p.end;
    synth::push_partial(ctx, p);
  }
  return end;
}

}  // namespace ov_audio::builders
