// This file defines `synth_cue_high`, the recipes of cue numbers 113 to 147: the animal and nature calls of
// the ambience (owls, cuckoos, songbirds, frogs, insects, wind, drips, fire) and a few tones and impacts,
// built from the partial builders (builders.hpp) and the composite instruments (instruments.hpp). Cue
// numbers of 150 and above make no sound and give the nominal length 0.01; so do 0 to 112, 148 and 149,
// whose recipes are the cue synthesiser's own.
//
// Ranges lo..hi are one uniform draw each (their midpoint, without a draw, in deterministic mode), taken in
// the order each recipe writes them. Some recipes set the context's voice low-pass.
#pragma once

#include "ov_audio/synth.hpp"

#include <cstdint>

namespace ov_audio::high_cues {

// Builds cue `cue` into `ctx` from `t` and gives its nominal length in seconds, counted from `t`.
float synth_cue_high(std::uint8_t cue, synth::SynthCtx& ctx, float t);

// The muffle factor of cues 124 and 126: the response at `freq` of a 48 kHz low-pass at `cutoff` Hz with
// Q 1.0592537; 1 for a cutoff outside (0, 20000) or at 0.999 of Nyquist and above.
float muffle(float cutoff, float freq);

}  // namespace ov_audio::high_cues
