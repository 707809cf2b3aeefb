// This file defines `people_set_start`, the people's clip set as the play world builder has it when the work
// catalogue runs (`add_people_base` on the rig of the default body measures). Catalogue tests run on it so
// that indices and names meet what they meet in the game.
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
