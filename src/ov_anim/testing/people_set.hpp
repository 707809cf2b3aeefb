// This file defines `people_set_start`, the people's clip set as the play world builder has it when the work
// catalogue runs: the humanoid rig of the default body measures, the 19 humanoid base clips with the twins its
// activities ask for, the builder's five activities ("idle", "wave", "flinch", "carry", "talk") and its four
// layers on the preset layer names "gesture", "react", "carry", "talk". Catalogue tests run on it so that
// indices and names meet what they meet in the game. Stand-in: the play world builder's own set-up replaces it
// once the fight and ground catalogues and the builder land.
#pragma once

#include "ov_anim/clip_set.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/rig.hpp"

namespace ov_anim::testing {

// The twenty default body measures of the play world's people.
BodyProportions default_measures();

// A rig and the set built on it.
struct PeopleSet {
  Rig rig;
  clip::ClipSet set;
};

// The set after the builder's humanoid steps, before any other catalogue.
PeopleSet people_set_start();

}  // namespace ov_anim::testing
