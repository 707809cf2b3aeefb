#include "ov_anim/testing/crowd_fixture.hpp"

#include "ov_anim/motion.hpp"
#include "ov_anim/testing/people_set.hpp"
#include "ov_anim/testing/skin_fixture.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace ov_anim::testing {

namespace {

// A draw in [lo, hi) from the seed and a channel.
float draw(std::uint32_t seed, std::uint32_t channel, float lo, float hi) {
  return lo + (hi - lo) * hash(static_cast<std::int32_t>(seed), channel * 0x9E3779B1u + 0x7F4A7C15u);
}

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
  set.activity_flags.assign(set.activity_set.activities.size(), {});
  set.activity_flags[5] = {0, 1, 1};
  set.activity_flags[6] = {1, 0, 0};
  crowd::fill_bone_fields(set, out.rig);
  return out;
}

}  // namespace

const CrowdSet& crowd_set() {
  static const CrowdSet& set = *new CrowdSet(make_crowd_set());
  return set;
}

animator::Animator person_animator(const clip::ClipSet& set, std::uint32_t seed, const BodyProportions& p) {
  animator::Animator a;
  a.rig = Rig(humanoid_rig(p));
  const std::size_t n = a.rig.bones.size();
  const auto at = [&](const char* name) { return *a.rig.find(name); };
  Figure& figure = a.figure;
  figure.left = {at("footL"), at("thighL"), at("kneeL")};
  figure.right = {at("footR"), at("thighR"), at("kneeR")};
  figure.hips = figure.body = at("hips");
  figure.thigh_length = p.thigh;
  figure.shin_length = p.shin;
  figure.feet.leg_length = p.thigh + p.shin;
  figure.feet.half_width = p.hip_half_width;
  a.track = track::Track::make(n, seed, 0);
  look::LookState look;
  look.seed = seed * 0x27D4EB2Fu + 1u;
  look.blink_period = draw(seed, 1, 3.0f, 5.5f);
  a.look = look;
  a.pose = Pose::identity(n);
  a.model = ModelPose::with_bones(n);
  a.walk_pose = Pose::identity(n);
  a.scratch_pose = Pose::identity(n);
  a.posture = Pose::identity(n);
  a.posture.rotations[at("spine")] = quat_from_euler_xyz(draw(seed, 2, 0.0f, 0.12f), 0.0f, 0.0f);
  a.posture.rotations[at("neck")] = quat_from_euler_xyz(draw(seed, 3, -0.05f, 0.1f), 0.0f, 0.0f);
  a.posture.offsets[at("hips")] = {0.0f, -draw(seed, 4, 0.0f, 0.02f), 0.0f};
  a.events.reserve(8);
  a.seed = seed;
  a.speed = draw(seed, 5, 0.9f, 1.1f);
  a.swing = draw(seed, 6, 0.7f, 1.2f);
  a.bounce = draw(seed, 7, 0.8f, 1.2f);
  a.breath_rate = draw(seed, 8, 0.2f, 0.3f);
  a.crouch = draw(seed, 9, 0.0f, 0.03f);
  a.height = p.height;
  a.foot_rise = 0.07f;
  a.foot_reach = 0.14f;
  a.thigh = p.thigh;
  a.shin = p.shin;
  a.upper_arm = p.upper_arm;
  a.forearm = p.forearm;
  a.grip_offset = -p.hand;
  a.scale = 1.0f;
  a.run_clip = set.clip_named("run");
  a.bones = n;
  a.seed_base = seed;
  a.layers.reserve(set.group_names.size());
  return a;
}

void add_people(Crowd& crowd, const clip::ClipSet& set, std::uint32_t count, std::uint32_t first_seed, Vec3 position,
                Vec3 step) {
  if (crowd.bodies.empty()) crowd.bodies.push_back(humanoid_skin_model(crowd_set().rig));
  for (std::uint32_t i = 0; i < count; ++i) {
    const Vec3 at = position + step * static_cast<float>(i);
    crowd.add(person_animator(set, first_seed + i, default_measures()), 0, at, 0.0f, at, std::nullopt, std::nullopt);
  }
}

}  // namespace ov_anim::testing
