/*
 * Starts overlay layers on a crowd figure and adjusts its solved pose for a prop it holds or
 * handles. `update` touches only the layer list and the tracks in it. `hold_prop` reads the main
 * track's clip to decide how far the prop is shown, may call `reach_arm`, and then writes the prop
 * bone straight into `model`. `reach_arm` goes the other way: it changes local rotations in `pose`
 * and solves `model` again from them, so both need a pose that is already solved.
 */
#include "ov_anim/animator.hpp"

#include "ov_anim/clip_set.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim::animator {

void Animator::update(const clip::ClipSet& set, std::size_t request) {
  if (request >= set.layer_requests.size()) ov_base::fatal("layer request {} outside the set", request);
  const LayerRequest& q = set.layer_requests[request];
  const auto& activities = set.activity_set.activities;
  if (q.activity >= activities.size()) ov_base::fatal("activity {} outside the set", q.activity);
  auto layer = std::find_if(layers.begin(), layers.end(), [&](const Layer& l) { return l.group == q.group; });
  // A layer whose target has been lowered fails this test, so asking again for a request that is
  // fading out chooses its activity anew and sets the target back to 1.
  if (layer != layers.end() && layer->active != 0 && layer->request == request && layer->target == 1.0f &&
      activities[q.activity].hold == 0) {
    return;
  }
  if (layer == layers.end()) {
    const auto count = static_cast<std::uint32_t>(layers.size());
    Layer fresh{
        track::Track::make(bones, seed_base * 131u + count * 17u + 5u, prefers_alternative), 0, 0, q.group, 0.0f, 0.0f};
    layers.push_back(std::move(fresh));
    // `push_back` may move the layers in memory, so the iterator is taken again. The new layer has
    // weight 0 and therefore gets no cross-fade below.
    layer = layers.end() - 1;
  }
  layer->active = 1;
  layer->request = request;
  layer->target = 1.0f;
  const float blend = layer->weight > 0.01f ? std::min(q.fade_in, 0.2f) : 0.0f;
  layer->track.choose(set.activity_set, q.activity, true, blend);
}

void Animator::hold_prop(const clip::ClipSet& set, float dt, const HoldTarget& target, bool no_reach,
                         bool follow_clip) {
  if (!set.prop_bone) return;
  const std::uint16_t p = *set.prop_bone;
  if (p >= model.positions.size() || p >= rig.bones.size()) ov_base::fatal("prop bone {} outside the pose", p);
  float shown = 0.0f;
  float c = 0.0f;
  if (track.playing) {
    const auto& clips = set.activity_set.clips;
    if (track.playing->clip >= clips.size()) ov_base::fatal("clip");
    const Clip& clip = clips[track.playing->clip];
    if (clip.prop && *clip.prop == rig.bones[p].name) {
      const float time = track.playing->time;
      const float l = clip.looping != 0 && clip.duration > 0.0f
                          ? static_cast<float>(std::fmod(static_cast<double>(time), static_cast<double>(clip.duration)))
                          : std::min(time, clip.duration);
      shown = l >= clip.prop_window.from && l <= clip.prop_window.to ? 1.0f : 0.0f;
      if (clip.reach_time >= 0.0f) {
        // The reach is strongest at the reach time and gone 0.4 s to either side of it; 0.1 s
        // away, `smoothstep01` receives 0.75.
        c = smoothstep01(std::clamp(1.0f - std::fabs(l - clip.reach_time) / 0.4f, 0.0f, 1.0f));
      }
    }
  }
  if (!follow_clip) {
    c = 0.0f;
  } else {
    // A full fade takes 0.1 s: with dt = 0.025 the fade moves 0.25 per step. When the clip is not
    // followed, `prop_fade` keeps its value.
    const float step = dt / 0.1f;
    if (prop_fade < shown) {
      prop_fade = std::min(prop_fade + step, shown);
    } else {
      prop_fade = std::max(prop_fade - step, shown);
    }
    prop_fade = std::clamp(prop_fade, 0.0f, 1.0f);
  }
  const float o = smoothstep01(prop_fade);
  if (target.present == 0) {
    model.scales[p] = o;
    return;
  }
  const Vec3 d = target.position - target.figure_position;
  const float h = target.heading;
  const float ch = cos_f32(h);
  const float sh = sin_f32(h);
  // Turns the offset by −heading, from the space of the figure position into the figure's own
  // frame, where the model pose lives.
  const Vec3 local{ch * d.x - sh * d.z, d.y, d.z * ch + d.x * sh};
  // The arm comes before the prop is written, because `reach_arm` solves the bones from the
  // shoulder on and would overwrite a prop bone among them.
  if (!no_reach && c > 0.01f && set.reaching_arm) reach_arm(*set.reaching_arm, local, 0.6f, c * (1.0f - walk));
  const float q = 1.0f - o;
  // At o = 1 the prop stays where the clip carries it; at o = 0 it rests at the target.
  model.positions[p] = model.positions[p] * o + local * q;
  const Quat held = quat_from_axis_angle({0, 1, 0}, -h) *
                    quat_from_euler_xyz(target.angles[0], target.angles[1], target.angles[2]);
  model.rotations[p] = nlerp_shortest(held, model.rotations[p], o);
  // A prop that the clip does not show is still drawn at its target while that lies within 3 units
  // horizontally (9 is the square).
  model.scales[p] = o > 0.0f || local.x * local.x + local.z * local.z < 9.0f ? 1.0f : 0.0f;
}

void Animator::reach_arm(const clip::ReachingArm& arm, Vec3 point, float pole_x, float weight) {
  const std::size_t n = model.positions.size();
  if (arm.shoulder >= n || arm.elbow >= n || arm.hand >= n || arm.shoulder >= rig.bones.size()) {
    ov_base::fatal("arm bone outside the pose");
  }
  const Vec3 aim = point + rotate(model.rotations[arm.hand], {0.0f, grip_offset, 0.0f});
  const Vec3 root = model.positions[arm.shoulder];
  Vec3 v = aim - root;
  const float total = upper_arm + forearm;
  const float distance = length(v);
  // Eases the arm toward full stretch instead of letting it snap straight. Up to 0.9 of its length
  // the distance is kept; beyond that it approaches 0.97. With a total of 0.54, a point 0.54 away
  // is aimed at about 0.515.
  if (distance > 0.9f * total) {
    const float soft = 0.07f * total;
    const auto e = static_cast<float>(ov_base::exp(static_cast<double>(-(distance - 0.9f * total) / soft)));
    v = v * ((soft * (1.0f - e) + 0.9f * total) / distance);
  }
  const rig::Reach r = rig::aim_at(root, root + v, upper_arm, forearm, {pole_x, -0.6f, 0.6f}, true, 0.998f);
  std::optional<std::uint16_t> parent;
  if (!joints) {
    parent = rig.bones[arm.shoulder].parent;
  } else if (arm.shoulder >= joints->joints.size()) {
    ov_base::fatal("arm bone outside the pose");
  } else if (joints->joints[arm.shoulder].parent != rig::kRootJoint) {
    parent = joints->joints[arm.shoulder].parent;
  }
  if (!parent) ov_base::fatal("shoulder parent");
  pose.rotations[arm.shoulder] =
      nlerp_shortest(pose.rotations[arm.shoulder], conjugate(model.rotations[*parent]) * r.upper, weight);
  // The elbow's rotation is taken relative to the aimed upper arm, not the blended one, so the
  // hand meets the aim fully only at weight 1.
  pose.rotations[arm.elbow] = nlerp_shortest(pose.rotations[arm.elbow], conjugate(r.upper) * r.lower, weight);
  if (joints) {
    Rig::solve(model, joints->joints, pose, arm.shoulder);
  } else {
    Rig::solve(model, rig.bones, pose, arm.shoulder);
  }
}

}  // namespace ov_anim::animator
