// This file defines the single-purpose partial builders every cue recipe calls: each fills a copy of the
// default partial, sets the fields its sound needs and pushes it with the push rule of synth.hpp. The order of
// their random draws is part of what they are: the same seed gives the same sound. All arguments are in
// seconds, hertz and linear gain; nothing here depends on the sample rate.
#pragma once

#include "ov_audio/synth.hpp"

#include <cstdint>
#include <span>

namespace ov_audio::builders {

// A noise hit as `noise_burst` takes it.
struct NoiseSpec {
  std::uint8_t source = 0;       // a partial source kind
  std::uint8_t filter = 0;       // a partial filter mode
  float cutoff = 0.0f;           // Hz
  float resonance = 1.0f;
  float attack = 0.001f;         // s
  float decay = 0.1f;            // s
  float gain = 1.0f;
};

// One row of a resonator bank.
struct ResonatorRow {
  float freq = 0.0f;
  float q = 1.0f;
  float gain = 0.0f;
  float decay = 0.0f;
};

// Vibrato of `glide_tone`.
struct Vibrato {
  std::uint8_t enabled = 0;
  float rate = 0.0f;
  float depth = 0.0f;
};

// The amplitude shape AD(A, D, g) from `t`: 0.0001 -> g (linear) -> 0.0001 (exponential).
dsp::Envelope attack_decay(float t, float attack, float decay, float g);

void noise_sweep(synth::SynthCtx& ctx, float t, float len, float f0, float f1, float g, float q);
void hp_click(synth::SynthCtx& ctx, float t, float g, float fc, float len);
void bp_noise(synth::SynthCtx& ctx, float t, float fc, float q, float g, float len);
// Gives the burst's end time.
float noise_burst(synth::SynthCtx& ctx, float t, const NoiseSpec& spec);
void resonator_bank(synth::SynthCtx& ctx, float t, std::span<const ResonatorRow> rows, bool jitter);
void thump(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float g);
void chirp(synth::SynthCtx& ctx, float t, float f, float g, float len);
void sweep_tone(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float g);
void glide_tone(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float g, std::uint8_t kind, float attack,
                Vibrato vibrato);
void fm_tone(synth::SynthCtx& ctx, float t, float f, float len, float g, float ratio, float index);
void bell_pairs(synth::SynthCtx& ctx, float t, float f, float g, float len);
// Gives the last partial's end time.
float harmonic_stack(synth::SynthCtx& ctx, float t, float f, float decay, float g, std::span<const float> ratios);

}  // namespace ov_audio::builders
