/*
 * Builds one clip set on first use and fills crowds with figures that play it. The added
 * activities are copies of activity 0 under new names and are flagged by index, so the order in
 * which they are appended matters.
 */
#include "ov_anim/testing/crowd_fixture.hpp"

#include "ov_anim/motion.hpp"
#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/testing/skin_fixture.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace ov_anim::testing {

namespace {

CrowdSet make_crowd_set() {
  PeopleSet people = people_set_start();
  CrowdSet out{std::move(people.rig), std::move(people.set)};
  clip::ClipSet& set = out.set;
  const track::Activity idle = set.activity_set.activities[0];
  for (const char* name : {"rest", "stare", "climb"}) {
    track::Activity a = idle;
    a.name = name;
    set.activity_set.activities.push_back(std::move(a));
  }
  // Sized after the pushes, so every activity has an entry; indices 5 and 6 hit "rest" and "stare"
  // only while the base set has five activities.
  set.activity_flags.assign(set.activity_set.activities.size(), {});
  set.activity_flags[5] = {0, 1, 1};
  set.activity_flags[6] = {1, 0, 0};
  crowd::fill_bone_fields(set, out.rig);
  return out;
}

}  // namespace

const CrowdSet& crowd_set() {
  // Initialised once, even with several threads, and never deleted, so the reference stays valid
  // through program exit.
  static const CrowdSet& set = *new CrowdSet(make_crowd_set());
  return set;
}

void add_people(Crowd& crowd, const clip::ClipSet& set, std::uint32_t count, std::uint32_t first_seed, Vec3 position,
                Vec3 step) {
  // The body comes from the shared set's rig, whichever `set` is passed.
  if (crowd.bodies.empty()) crowd.bodies.push_back(humanoid_skin_model(crowd_set().rig));
  for (std::uint32_t i = 0; i < count; ++i) {
    const Vec3 at = position + step * static_cast<float>(i);
    crowd.add(crowd::person_animator(set, first_seed + i, default_measures()), 0, at, 0.0f, at, std::nullopt, std::nullopt);
  }
}

}  // namespace ov_anim::testing
