/*
 * Builds the rig from the default measures first, then fills an empty clip set on that rig.
 */
#include "ov_anim/testing/people_set.hpp"

#include "ov_anim/people_clip_set.hpp"

namespace ov_anim::testing {

BodyProportions default_measures() { return people_measures(); }

PeopleSet people_set_start() {
  PeopleSet out{Rig(humanoid_rig(default_measures())), {}};
  add_people_base(out.set, out.rig);
  return out;
}

}  // namespace ov_anim::testing
