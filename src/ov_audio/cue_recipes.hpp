// This file defines `build_sound`, the recipes of the low cue numbers and the interface click: hits, swings,
// knocks, steps, crackles, whistles, voiced calls, bells, chimes, tunes and the like, each a fixed program over the partial builders (builders.hpp), the
// composite instruments (instruments.hpp) and partials it assembles itself. Several prefer a recorded take
// ("sample first"): when their bank row is loaded they ask for a take and, when it is added, build none of
// their synthesized layers.
//
// Every draw is taken where its value is first needed, in the order the recipe writes its values (a start
// offset before a frequency before a level); the same seed gives the same sound.
//
// Cues 0 to 112 and 149; `build_sound` gives none for the other numbers (see cues.hpp for the dispatch).
#pragma once

#include "ov_audio/synth.hpp"

#include <cstdint>
#include <optional>

namespace ov_audio::cue_recipes {

// Builds cue `cue` into `ctx` from `t`: its length in seconds from `t`, or none for a cue without a recipe
// here.
std::optional<float> build_sound(std::uint8_t cue, synth::SynthCtx& ctx, float t);

}  // namespace ov_audio::cue_recipes
