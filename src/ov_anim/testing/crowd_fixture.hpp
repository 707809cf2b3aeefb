// This file defines what crowd tests, the crowd benchmark and the crowd's fuzz target share: `crowd_set`, the
// humanoid base set with the bone fields of the figure step filled in and a few activities flagged (resting,
// no look, light posture, a ladder); and `add_people`, which adds figures of one humanoid body model to a crowd
// (each a `crowd::person_animator`).
#pragma once

#include "ov_anim/animator.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/crowd.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/rig.hpp"

#include <cstdint>

namespace ov_anim::testing {

// The humanoid base set of `people_set_start` with the bone fields of the figure step. Activities: 0 "idle",
// 1 "wave", 2 "flinch", 3 "carry", 4 "talk" as there, then 5 "rest" (resting, light posture), 6 "stare" (no
// look) and 7 "climb" (the ladder activity), each playing the idles.
struct CrowdSet {
  Rig rig;
  clip::ClipSet set;
};
const CrowdSet& crowd_set();

// Gives `crowd` one body model of the humanoid rig when it has none, and adds `count` people with seeds
// `first_seed`, `first_seed` + 1, … standing at `position` plus i × `step`.
void add_people(Crowd& crowd, const clip::ClipSet& set, std::uint32_t count, std::uint32_t first_seed, Vec3 position,
                Vec3 step);

}  // namespace ov_anim::testing
