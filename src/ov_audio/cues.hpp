// This file defines `synthesise_cue`, the cue synthesiser the game's mixer builds its voices with: one
// dispatch over the cue number. Cues 0 to 112 and 149 are `cue_recipes::build_sound`; cue 148 is a spoken
// word (`speech::formant_voice`: p2 the voice kind, p3 the word, p4 the effort, p5 to p9 the speaker's
// voice values); 113 to 147 and 150 and above are `high_cues::synth_cue_high`.
#pragma once

#include "ov_audio/synth.hpp"

#include <cstdint>

namespace ov_audio::cues {

// Builds cue `cue` into `ctx` from `t`; its duration in seconds from `t`.
float synthesise_cue(std::uint8_t cue, synth::SynthCtx& ctx, float t);

}  // namespace ov_audio::cues
