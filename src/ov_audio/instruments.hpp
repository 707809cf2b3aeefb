// This file defines the composite instruments the cue recipes call for sound families that recur: the
// swoosh, the metal hit, the steel clang, the formant call, the rattle, the croak and the take slice. Each
// combines several partials of the builders in builders.hpp, random variation and, where the banks hold a
// recording, a take (`bank::add_take`). The order of their draws is part of what they are: a partial that
// finds no free slot draws no seed, so the later draws shift, exactly as the push rule says.
//
// Names: the recipe tables also call these `whoosh` (swoosh), `knock_cluster` (metal_hit), `impact`
// (steel_clang), `voiced_call` (formant_call) and `pulse_train` (rattle).
#pragma once

#include "ov_audio/synth.hpp"

#include <cstdint>
#include <span>

namespace ov_audio::instruments {

// One formant band of a call.
struct Formant {
  float freq = 0.0f;  // Hz
  float q = 1.0f;     // band-pass resonance
  float gain = 0.0f;
};

// A voiced call, `formant_call`'s description.
struct CallSpec {
  std::span<const Formant> formants;  // borrowed for the call
  float pitch = 0.0f;                 // P, Hz at the start
  float end = 1.0f;                   // E: the pitch ends at E * P
  float bend = 0.0f;                  // B: above 0, the pitch passes B * P at 45 % of the length
  float length = 0.0f;                // L, s
  float vibrato_rate = 0.0f;          // Hz, raised to at least 0.1 (also the tremolo's rate)
  float vibrato_depth = 0.0f;         // a fraction of P
  float tremolo = 0.0f;               // depth, scaled by 0.25 and by p0
  float glide = 0.0f;                 // G: above 0 the formants glide from freq / G; 0 keeps them fixed
  float breath = 0.0f;                // level of a pink band at 1.5 x the first formant, by p0; 0 none
};

// A whoosh preferring a take of row 3 (first index `take`); the take's length or the swept noise's.
float swoosh(synth::SynthCtx& ctx, float t, float f0, float f1, float len, float g, std::uint64_t take, float rate);
// A bright metallic strike of 11 partials.
void metal_hit(synth::SynthCtx& ctx, float t);
// A heavy clang of strength `strength`, with a take of row 2 when that row is loaded.
void steel_clang(synth::SynthCtx& ctx, float t, float strength);
// A voiced call: one sawtooth partial per formant and an optional breath; gives the call's length.
float formant_call(synth::SynthCtx& ctx, float t, const CallSpec& spec);
// Two to four buzzing taps at pitch factor `b`; gives their length.
float rattle(synth::SynthCtx& ctx, float t, float b);
// One to three throaty calls; gives the time to the end of the last gap.
float croak(synth::SynthCtx& ctx, float t);
// A take of row 1 from the fraction [lo, hi) of its takes at `start` and `rate`; whether one was added.
bool take_slice(synth::SynthCtx& ctx, float lo, float hi, float start, float rate);

}  // namespace ov_audio::instruments
