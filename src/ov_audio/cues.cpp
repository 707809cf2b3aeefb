/*
 * Routes each cue number to one of three builders and passes on the duration it returns.
 */
#include "ov_audio/cues.hpp"

#include "ov_audio/cue_recipes.hpp"
#include "ov_audio/high_cues.hpp"
#include "ov_audio/speech.hpp"

namespace ov_audio::cues {

float synthesise_cue(std::uint8_t cue, synth::SynthCtx& ctx, float t) {
  // Tested first, because the range check below would also match 148.
  if (cue == 148) return speech::formant_voice(ctx, t);
  if (cue >= 113) return high_cues::synth_cue_high(cue, ctx, t);
  return cue_recipes::build_sound(cue, ctx, t).value_or(0.0f);
}

}  // namespace ov_audio::cues
