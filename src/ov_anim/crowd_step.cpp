// One crowd figure's frame, in the order the pipeline runs: lag, clock, first step, feet, walk weight, main
// track, walk cycle, stance weight, layers, mouth, scale and crouch, shrug, wrists, posture, breathing and
// fidgets, forward lean, bank, look, stance and solve, arm reach, ladder, eye point, motion lean, grips, skin.
#include "ov_anim/crowd.hpp"

#include "ov_anim/feet.hpp"
#include "ov_anim/look.hpp"
#include "ov_anim/pose_generation.hpp"
#include "ov_anim/stance.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ov_anim::crowd {

namespace {

constexpr float kPi = static_cast<float>(ov_base::kPi);

// The exponent is taken in double and rounded once to float, so easing factors come from
// ov_base::exp and not from a float overload.
float expf32(float x) { return static_cast<float>(ov_base::exp(static_cast<double>(x))); }

// floor(t) as the value noise's integer, 0 when it is not finite or out of range.
std::int32_t floor_i32(float t) {
  const float f = std::floor(t);
  // The test is negated so that a NaN fails it too. 2147483520 is the largest float below 2^31;
  // the next one up would overflow the cast.
  if (!(f >= -2147483648.0f && f <= 2147483520.0f)) return 0;
  return static_cast<std::int32_t>(f);
}

// Negative input wraps upward because floor rounds down: -0.25 gives 0.75, so a phase below zero
// still lands in the cycle.
float frac(float x) { return x - std::floor(x); }

Quat normalized(Quat q) {
  const float l = std::sqrt(dot(q, q));
  // A quaternion of zero or NaN length comes back unchanged instead of being divided by it.
  if (!(l > 0.0f)) return q;
  return {q.x / l, q.y / l, q.z / l, q.w / l};
}

// Turns bone `b` of `pose` by small angles about X, Y and Z on the parent's side.
void turn(Pose& pose, std::size_t b, float ax, float ay, float az) {
  // Half the angle stands in for its sine and 1 for the cosine, which holds only for small angles:
  // 0.1 rad gives x = 0.05. Normalizing removes the small excess in length.
  const Quat r{ax * 0.5f, ay * 0.5f, az * 0.5f, 1.0f};
  pose.rotations[b] = normalized(r * pose.rotations[b]);
}

float toward(float value, float target, float max_step) {
  if (value < target) return std::min(value + max_step, target);
  return std::max(value - max_step, target);
}

// The rung spacing of a ladder `h` high: it divides evenly into rungs about 0.32 m apart.
float rung_of(float h) { return h / std::max(std::round(h / 0.32f), 1.0f); }

// A ladder worth climbing: finite, with rungs of at least a millimetre and a slope of at least 0.001 (smaller
// ones, subnormal heights among them, would divide the climb into infinities).
bool climbable(const std::optional<std::array<float, 4>>& ladder) {
  if (!ladder) return false;
  const auto& l = *ladder;
  // Heights of zero and below fail the rung test as well, since the rung count is at least 1: a
  // height of -1 gives a rung of -1. climb divides by both the rung and the slope and relies on
  // this check.
  return std::isfinite(l[0]) && std::isfinite(l[3]) && std::isfinite(l[1]) && std::isfinite(l[2]) &&
         rung_of(l[1]) >= 0.001f && l[2] >= 0.001f;
}

// No activity, or one beyond the flag table, counts as an activity with default flags, so callers
// need no check of their own.
clip::ActivityFlags flags_of(const clip::ClipSet& set, const std::optional<std::uint16_t>& activity) {
  if (!activity || *activity >= set.activity_flags.size()) return {};
  return set.activity_flags[*activity];
}

// Only the rotations are measured. The offsets and scales are indexed with the same bone number,
// so the three arrays of a pose must be of one length.
void check_bone(const Pose& pose, std::size_t b) {
  if (b >= pose.rotations.size()) ov_base::fatal("bone {} outside the pose", b);
}

// Step 1: where the figure is drawn.
void follow(CrowdFigure& f, float dt, const GroundQuery* ground) {
  const CrowdMove& m = f.move;
  // fresh becomes 1 at the end of step_figure, so a figure that has not yet finished a step is
  // drawn exactly at its move, as after a snap.
  const bool reset = m.snap != 0 || f.fresh == 0;
  Lag& lag = f.lag;
  float dx = 0.0f;
  float dz = 0.0f;
  if (lag.has_previous != 0) {
    dx = m.position.x - lag.previous_x;
    dz = m.position.z - lag.previous_z;
  }
  const float dist = std::sqrt(dx * dx + dz * dz);
  // Stored before any of the early returns, so the next step measures only its own movement, even
  // after a jump or a steady move.
  lag.previous_x = m.position.x;
  lag.previous_z = m.position.z;
  lag.has_previous = 1;
  const float speed = dt > 0.0f ? dist / dt : 0.0f;
  // Written as a negated comparison so that a distance that is not a number also resets. A move of
  // more than 3 m in one step counts as a jump and is not trailed.
  if (reset || !(dist <= 3.0f)) {
    lag.lag = 0.0f;
    lag.follow_speed = 0.0f;
    f.shown = m.position;
    return;
  }
  if (m.steady != 0) {
    lag.lag = 0.0f;
    f.shown = m.position;
    return;
  }
  // Once the follow speed has caught up, or the figure slows, the lag decays with a time constant
  // of 0.3 s: a step of 1/60 s keeps about 94.6 % of it. A step of no time multiplies by 1 and
  // keeps the lag.
  if (speed <= lag.follow_speed + 0.001f) {
    lag.follow_speed = speed;
    lag.lag *= expf32(dt / -0.3f);
  } else {
    // The follow speed climbs to the real speed in at most 0.32 s, and the lag collects the
    // difference. At 1.4 m/s it gains 4.375 m/s each second; the first 1/60 s brings it to 0.073
    // and adds (1.4 - 0.073) / 60 = 0.022 m of lag. The lag stops at 0.26 m.
    lag.follow_speed = std::min(lag.follow_speed + std::max(speed / 0.32f, 4.0f) * dt, speed);
    lag.lag = std::min(lag.lag + (speed - lag.follow_speed) * dt, 0.26f);
  }
  if (!(lag.lag > 0.0001f)) {
    f.shown = m.position;
    return;
  }
  // A figure that has stopped keeps its last direction, so the remaining lag closes along the path
  // it came by and nothing is divided by a zero distance.
  if (dist > 1e-6f) {
    lag.direction_x = dx / dist;
    lag.direction_z = dz / dist;
  }
  const float x = m.position.x - lag.lag * lag.direction_x;
  const float z = m.position.z - lag.lag * lag.direction_z;
  // The height is asked for at the trailing point, which on a slope or a step differs from the
  // height at the move's own position.
  const float y = ground != nullptr ? ground->height_at(x, z) : m.position.y;
  f.shown = {x, y, z};
}

// Step 7: the walk and run cycle, blended over the pose by the walk weight.
void walk_cycle(animator::Animator& a, const clip::ClipSet& set, float dt) {
  const auto& clips = set.activity_set.clips;
  if (set.walk_clip >= clips.size() || a.run_clip >= clips.size()) ov_base::fatal("clip");
  const feet::Feet& feet = a.figure.feet;
  const double s = feet.phase;
  const double d = s - a.walk_phase;
  // Below a walk weight of 0.02 the cycle hardly shows, so its phase may jump to that of the feet.
  // Above it, the phase eases there the short way round: from 0.95 to 0.05, d is -0.9 and the
  // rounding turns that into +0.1, not a run backwards through the cycle.
  if (a.walk >= 0.02f) {
    a.walk_phase += static_cast<double>(1.0f - expf32(-10.0f * dt)) * (d - std::floor(d + 0.5));
  } else {
    a.walk_phase = s;
  }
  const auto f = static_cast<float>(a.walk_phase - std::floor(a.walk_phase));
  const float r = feet.run;
  const Clip& walk = clips[set.walk_clip];
  const Clip& run = clips[a.run_clip];
  if (r < 0.999f) walk.sample(f * walk.duration, a.walk_pose);
  // Near either end only one clip is sampled, straight into walk_pose. The scratch pose is needed
  // only when both clips contribute.
  if (r > 0.001f) {
    if (r >= 0.999f) {
      run.sample(f * run.duration, a.walk_pose);
    } else {
      run.sample(f * run.duration, a.scratch_pose);
      a.walk_pose.blend(a.scratch_pose, r);
    }
  }
  // The arm swing grows with speed relative to body size: at 1.35 m/s and scale 1 it is 1,
  // standing 0.5, and it stops at 1.3. The next line pulls it back to 1 as the run takes over.
  const float g = std::clamp(0.5f + 0.5f * feet.slow_speed / a.scale / 1.35f, 0.5f, 1.3f);
  const float m = g + r * (1.0f - g);
  const float amount = (std::max(feet.forwardness, 0.0f) * 0.65f + 0.35f) * a.swing * m;
  for (const std::uint16_t b : {set.roles.shoulder_l, set.roles.shoulder_r}) {
    check_bone(a.walk_pose, b);
    Quat q = a.walk_pose.rotations[b];
    // q and -q are the same turn. With w made non-negative, the mix with the identity below takes
    // the short way; an amount above 1 makes k negative and swings the arm further than the clip
    // does.
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    const float k = 1.0f - amount;
    a.walk_pose.rotations[b] = normalized({amount * q.x, amount * q.y, amount * q.z, amount * q.w + k});
  }
  check_bone(a.walk_pose, set.roles.hips);
  a.walk_pose.offsets[set.roles.hips].y *= a.bounce;
  // This bound must match the one in step_figure. From 0.999 on, the main track no longer
  // refreshes a.pose, which still holds the previous step's finished pose; blending onto it would
  // feed that step's scaling, posture and lean back in.
  if (a.walk >= 0.999f) {
    a.pose = a.walk_pose;
  } else {
    a.pose.blend(a.walk_pose, a.walk);
  }
}

// Step 9: the overlay layers over the pose.
void layers(animator::Animator& a, const clip::ClipSet& set, float dt) {
  const auto& activities = set.activity_set.activities;
  for (animator::Layer& layer : a.layers) {
    if (layer.active == 0) continue;
    if (layer.request >= set.layer_requests.size()) ov_base::fatal("layer request {} outside the set", layer.request);
    const animator::LayerRequest& q = set.layer_requests[layer.request];
    if (q.activity >= activities.size()) ov_base::fatal("activity {} outside the set", q.activity);
    // Only an activity with hold set ends by itself here: its target drops to 0 once the track has
    // finished or the time left fits into the fade-out. Other layers keep their target until
    // something outside this function changes it.
    if (layer.target > 0.0f && activities[q.activity].hold != 0) {
      const auto& playing = layer.track.playing;
      if (layer.track.finished != 0 || (!playing && q.fade_out >= 0.0f)) {
        layer.target = 0.0f;
      } else if (playing) {
        const float left = std::max(playing->end - playing->time, 0.0f);
        // Clip time is turned into real time before the comparison: 0.5 s left at speed 2 lasts
        // 0.25 s, so a fade-out of 0.3 s begins now. The floor on the speed keeps a paused clip
        // from dividing by zero.
        if (left / std::max(playing->speed * a.speed, 0.001f) <= q.fade_out) layer.target = 0.0f;
      }
    }
    // The fades are durations, so the weight moves by dt over the duration: with 0.25 s and 60
    // steps a second it takes 15 steps. The floor of a millisecond makes a zero fade practically
    // immediate.
    const float rate = std::max(layer.target <= layer.weight ? q.fade_out : q.fade_in, 0.001f);
    layer.weight = toward(layer.weight, layer.target, dt / rate);
    // A layer without weight is skipped before its track is updated, so its clip stands still and
    // it sends no events.
    if (!(layer.weight > 0.0f)) continue;
    layer.track.update(set.activity_set, dt, a.speed, false, 0.0f);
    a.events.insert(a.events.end(), layer.track.events.begin(), layer.track.events.end());
    const float w = smoothstep01(std::clamp(layer.weight, 0.0f, 1.0f));
    const Pose& over = layer.track.pose;
    const std::size_t n = std::min(a.pose.rotations.size(), over.rotations.size());
    for (std::size_t i = 0; i < n && i < layer.track.weights.size(); ++i) {
      // Each bone has its own weight in the layer, so a layer can take over some bones and leave
      // the rest to the pose below.
      const float k = layer.track.weights[i] * w;
      if (!(k > 0.0f)) continue;
      a.pose.rotations[i] = nlerp_shortest(a.pose.rotations[i], over.rotations[i], k);
      a.pose.scales[i] += (over.scales[i] - a.pose.scales[i]) * k;
      a.pose.offsets[i] = lerp(a.pose.offsets[i], over.offsets[i], k);
    }
  }
}

// Step 21: the body on a ladder, legs on the rungs, hands on the rails' rungs above.
void climb(CrowdFigure& f, const clip::ClipSet& set, std::span<const Joint> joints) {
  // Needs a ladder that climbable accepted and a model already solved for this step. It changes
  // the pose, solves for the new joint positions, places the legs, solves again, and then reaches
  // with the arms.
  animator::Animator& a = *f.animator;
  const auto& [base, h, slope, stand_off] = *f.move.ladder;
  const float rel = f.shown.y - base;
  const float rung = rung_of(h);
  const auto& roles = set.roles;
  for (const std::size_t b : {std::size_t{roles.root}, std::size_t{roles.hips}, std::size_t{roles.chest},
                              std::size_t{roles.neck}, std::size_t{roles.head}}) {
    check_bone(a.pose, b);
  }
  // Leans the whole body with the ladder: a slope of 3 up for 1 across gives atan(1/3), about 18
  // degrees.
  turn(a.pose, roles.root, -static_cast<float>(ov_base::atan(1.0 / static_cast<double>(slope))), 0.0f, 0.0f);
  // One turn of u spans two rungs, one for each side of the body, while v below runs through once
  // per rung. It follows from height alone, so a figure that stops on the ladder stops moving, and
  // climbing down plays it backwards.
  const float u = frac(0.5f * (rel / rung + 0.5f * a.height / rung));
  const auto v = static_cast<float>(std::fmod(static_cast<double>(2.0f * u), 1.0));
  // The first 80 % of a rung covers half the wave and the last 20 % the other half, so p rises
  // slowly from -1 to 1 and drops back quickly.
  const float angle = v < 0.8f ? v * kPi / 0.8f : ((v - 0.8f) / 0.2f + 1.0f) * kPi;
  const float p = -cos_f32(angle);
  const float c = cos_f32(2.0f * kPi * (u - 0.2f));
  Vec3& hips = a.pose.offsets[roles.hips];
  hips.z -= 0.025f * p + 0.035f;
  hips.x += 0.03f * c;
  hips.y += 0.03f * p;
  turn(a.pose, roles.hips, 0.0f, -0.06f * c, -0.04f * c);
  turn(a.pose, roles.chest, -0.03f * p, 0.08f * c, 0.07f * c);
  turn(a.pose, roles.neck, 0.08f, -0.05f * c, 0.0f);
  turn(a.pose, roles.head, 0.12f + 0.06f * cos_f32(4.0f * kPi * (u - 0.05f)), -0.06f * c, 0.0f);
  // The targets below start from shoulder and thigh positions, so the sway just added must reach
  // the model first.
  Rig::solve(a.model, joints, a.pose, 0);
  const float reach = a.model.positions[roles.shoulder_l].y + 0.5f * (a.upper_arm + a.forearm) - 0.5f * a.height;
  const RungCycle cycle = step_cycle(rel, h, 0.5f * a.height, reach);
  std::size_t lowest = a.pose.rotations.size();
  for (std::size_t side = 0; side < 2; ++side) {
    const Leg& leg = set.legs[side];
    check_bone(a.pose, leg.thigh);
    check_bone(a.pose, leg.knee);
    const auto [rung_h, lift] = cycle.limbs[side];
    const float y = rung_h + base - f.shown.y;
    const Vec3 thigh = a.model.positions[leg.thigh];
    // The target is relative to the figure's origin, with forward along -z. Because the ladder
    // leans, a higher rung is further away: 0.6 m up at a slope of 3 adds 0.2 m.
    Vec3 target{thigh.x * 1.1f, 0.08f * lift + a.foot_rise + y, -(-0.14f * lift + y / slope + stand_off - 0.07f)};
    const float l = 0.99f * (a.thigh + a.shin);
    // What remains of the squared leg length after the sideways and forward distances. Its root is
    // the greatest drop the leg can reach, kept 1 % short of a straight leg.
    const float rest = l * l - (target.x - thigh.x) * (target.x - thigh.x) - (target.z - thigh.z) * (target.z - thigh.z);
    float k = 0.0f;
    if (rest > 0.0f) {
      const float s = (thigh.y - target.y) - std::sqrt(rest);
      if (s > 0.0f) {
        // When the rung is too low to reach, the foot tips and the ankle target rises. k is the
        // sine of that tip: 0.05 m short with a foot reach of 0.2 m gives 0.25. It ends at 0.7,
        // which also keeps the root below it real.
        k = std::min(s / a.foot_reach, 0.7f);
        const float c2 = 1.0f - std::sqrt(1.0f - k * k);
        target.y += a.foot_reach * k - a.foot_rise * c2;
        target.z -= k * a.foot_rise + c2 * a.foot_reach;
      }
    }
    const rig::Reach r = rig::aim_at(thigh, target, a.thigh, a.shin, {0.0f, 0.0f, -1.0f}, false, 0.995f);
    if (leg.thigh >= joints.size()) ov_base::fatal("bone {} outside the rig", leg.thigh);
    const std::uint16_t parent = joints[leg.thigh].parent;
    if (parent == rig::kRootJoint) ov_base::fatal("thigh parent");
    // The reach comes back as model-space rotations, while the pose stores each bone relative to
    // its parent, so the parent's rotation is taken off first.
    a.pose.rotations[leg.thigh] = conjugate(a.model.rotations[parent]) * r.upper;
    a.pose.rotations[leg.knee] = conjugate(r.upper) * r.lower;
    if (leg.foot) {
      check_bone(a.pose, *leg.foot);
      const auto tip = static_cast<float>(ov_base::asin(static_cast<double>(k)));
      // Undoing the lower leg's rotation leaves the foot level, apart from the tip that goes with
      // the raised ankle target.
      a.pose.rotations[*leg.foot] = conjugate(r.lower) * quat_from_axis_angle({1.0f, 0.0f, 0.0f}, -tip);
    }
    lowest = std::min<std::size_t>(lowest, leg.thigh);
  }
  Rig::solve(a.model, joints, a.pose, lowest);
  if (set.arms[0].tag == 2) return;
  for (std::size_t side = 0; side < 2; ++side) {
    const clip::ArmBones& arm = set.arms[side];
    if (arm.tag == 0 || arm.tag == 2) continue;
    const auto [rung_h, lift] = cycle.limbs[2 + side];
    const float y = rung_h + base - f.shown.y;
    check_bone(a.pose, arm.bones.shoulder);
    const Vec3 target{a.model.positions[arm.bones.shoulder].x * 0.75f, 0.06f * lift + y,
                      -(-0.12f * lift + y / slope + stand_off - 0.03f)};
    a.reach_arm(arm.bones, target, side == 0 ? -0.8f : 0.8f, 1.0f);
  }
}

// Reads the solved model and not the pose, so a change to the pose reaches the palette only after
// a solve or a reach. The fit is passed on as a view, without copying its matrices.
void skin_into(const animator::Animator& a, std::span<const Vec3> rest, const look::Attention& lean,
               std::array<float, 2> grips, const std::optional<std::vector<Mat4>>& fit, const palette::SkinModel& model,
               std::vector<Mat4>& out) {
  std::optional<std::span<const Mat4>> fit_span;
  if (fit) fit_span = std::span<const Mat4>(*fit);
  palette::skin(rest, a.model, fit_span, model, lean.pitch, lean.roll, grips, out);
}

}  // namespace

// f.since carries the time gathered since the figure's last step, so a figure stepped less often
// makes one longer step. The order matters: up to the solve the code edits the pose, after it the
// model, and the palettes come last. `next` may be null.
void step_figure(CrowdFigure& f, const GroundQuery* ground, const clip::ClipSet& set,
                 std::span<const palette::SkinModel> bodies, const CrowdFigure* next) {
  animator::Animator& a = *f.animator;
  if (!a.joints) ov_base::fatal("a crowd figure steps with the joints Crowd::add gives it");
  const rig::Joints& table = *a.joints;
  const std::span<const Joint> joints(table.joints);
  // A step shorter than a microsecond counts as none: speeds divided by a subnormal time overflow.
  const float dt = f.since >= 1e-6f ? f.since : 0.0f;
  const bool near = f.band == 0;
  const bool far = f.band == 2;
  const float heading = f.move.heading;
  feet::Feet& feet = a.figure.feet;

  // Everything below places the body by f.shown, so the lag must be settled first.
  follow(f, dt, ground);
  a.clock += dt;
  a.events.clear();

  if (a.started == 0) {
    a.started = 1;
    feet::plant_foot(feet, f.shown.x, f.shown.y, f.shown.z, heading, ground);
    a.figure.ground = {f.shown.y, 0.0f};
    a.figure.sway = {};
    a.figure.height_set = 0;
    if (!a.track.activity && a.activity != std::uint16_t{0}) {
      a.activity = 0;
      a.track.choose(set.activity_set, 0, false, 0.0f);
      if (a.track.playing) {
        // Starts the clip at a point drawn from the seed, so that figures with the same clip do
        // not move in unison.
        a.track.playing->time = hash(static_cast<std::int32_t>(a.seed), 0x8FF9EBC4u) * a.track.playing->end;
      }
    }
  }

  const clip::ActivityFlags flags = flags_of(set, a.activity);
  // A snap (spawned, teleported, through a door) plants the feet and restarts the stance where the figure now
  // stands, as the first step does, rather than leaving them to step over from where it was. All three stance
  // springs restart: a sway left over from before (not a number after an origin shift that was not one) would
  // otherwise stay in the pelvis for good.
  if (f.move.snap != 0) {
    feet::plant_foot(feet, f.shown.x, f.shown.y, f.shown.z, heading, far ? nullptr : ground);
    a.figure.ground = {f.shown.y, 0.0f};
    a.figure.sway = {};
    a.figure.height_set = 0;
  }
  feet.reset = f.move.snap;
  feet::place_feet(feet, dt, f.shown.x, f.shown.y, f.shown.z, heading, far ? nullptr : ground, near);
  // Both feet landing in one step still give a single event. The list was cleared above, so it
  // holds only this step's events.
  if (feet.feet[0].landed != 0 || feet.feet[1].landed != 0) a.events.push_back("step");

  // A moving figure gets a weight of at least 0.35, and the full one from 0.7 m/s times its scale:
  // 0.35 m/s at scale 1 gives 0.5.
  const float walk_target =
      feet.moving != 0 ? std::clamp(feet.slow_speed / (0.7f * a.scale), 0.35f, 1.0f) : 0.0f;
  a.walk_spring = spring_step(a.walk_spring, walk_target, 9.0f, dt);
  a.walk = std::clamp(a.walk_spring.x, 0.0f, 1.0f);

  const bool ladder = climbable(f.move.ladder);
  if (a.walk < 0.999f) {
    bool sync = false;
    float phase = 0.0f;
    if (ladder && a.activity && set.ladder_activity && *a.activity == *set.ladder_activity) {
      const float rung = rung_of((*f.move.ladder)[1]);
      const float base = (*f.move.ladder)[0];
      // The same height-driven phase as u in climb, shifted by 0.4, which keeps the ladder clip in
      // time with the rungs. It runs from -0.4 up to 0.6.
      phase = frac(0.5f * ((f.shown.y - base) / rung + 0.5f * a.height / rung)) - 0.4f;
      sync = true;
    }
    a.track.update(set.activity_set, dt, a.speed, sync, phase);
    a.events.insert(a.events.end(), a.track.events.begin(), a.track.events.end());
    a.pose = a.track.pose;
  }
  if (a.walk > 0.001f) walk_cycle(a, set, dt);

  const float w = a.track.window_value;
  // The target is the walk weight, raised toward 1 by the track's window value. At 4 per second,
  // the full range takes a quarter of a second.
  a.stance_weight = toward(a.stance_weight, (1.0f - w) * a.walk + w, 4.0f * dt);

  layers(a, set, dt);
  if (next != nullptr) fetch_step_lists(*next, set, 1);

  const std::uint32_t salt = a.seed * 0x85EBCA6Bu;
  if (near && set.mouth && set.talk_group) {
    check_bone(a.pose, *set.mouth);
    for (const animator::Layer& layer : a.layers) {
      if (layer.group != *set.talk_group) continue;
      if (layer.weight > 0.3f) {
        // The mouth draws a new value 7.5 times a second and holds it in between. An open mouth is
        // scaled between about 0.66 and 1, and the slower noise adds longer pauses. Only the first
        // layer of the talk group counts.
        const float u = hash(floor_i32(7.5f * a.clock), salt + 0x3D14D9EAu);
        const bool open = u > 0.38f && noise(0.45f * a.clock, salt + 0xB7290F7Fu) > -0.35f;
        a.pose.scales[*set.mouth] = open ? u * 0.55f + 0.45f : 0.0f;
      }
      break;
    }
  }

  const auto& roles = set.roles;
  check_bone(a.pose, roles.hips);
  // The clips and layers are blended at their own size and the hips scaled once afterwards, so
  // this must follow both.
  a.pose.offsets[roles.hips] = a.pose.offsets[roles.hips] * a.scale;
  a.pose.offsets[roles.hips].y -= a.crouch * a.scale * a.stance_weight;

  for (const auto& [b, sign] : {std::pair{roles.shoulder_l, 1.0f}, std::pair{roles.shoulder_r, -1.0f}}) {
    check_bone(a.pose, b);
    // The height of the arm's direction: -1 for a hanging arm, which gives no lift, and the full 5
    // cm times scale from 0.85 upward. The shoulder rises with the arm and shifts sideways a
    // little.
    const float y = rotate(a.pose.rotations[b], {0.0f, -1.0f, 0.0f}).y;
    const float lift = smoothstep01(std::clamp(y + 0.15f, 0.0f, 1.0f)) * 0.05f * a.scale;
    a.pose.offsets[b].y += lift;
    a.pose.offsets[b].x += sign * 0.35f * lift;
  }

  if (set.wrists) {
    for (std::size_t side = 0; side < 2; ++side) {
      const std::uint16_t b = (*set.wrists)[side];
      check_bone(a.pose, b);
      const Quat q = a.pose.rotations[b];
      // |w| treats q and -q as the one turn they are, and the cap at 1 keeps a rounding excess
      // from making acos return NaN.
      const float angle = 2.0f * static_cast<float>(ov_base::acos(static_cast<double>(std::min(std::fabs(q.w), 1.0f))));
      if (!(angle > 0.85f)) continue;
      if (side == 0) {
        a.pose.rotations[b] = nlerp_shortest({}, q, 0.85f / angle);
      } else {
        // The second wrist's limit of 0.85 rad loosens as prop_fade rises and is gone at 1.
        // Halfway, a bend of 1.7 rad keeps 0.5 + 0.5 * 0.5 = 0.75 of its turn.
        const float k = 1.0f - smoothstep01(std::clamp(a.prop_fade, 0.0f, 1.0f));
        if (k > 0.001f) a.pose.rotations[b] = nlerp_shortest({}, q, (1.0f - k) + k * 0.85f / angle);
      }
    }
  }

  const float posture_target = flags.light_posture != 0 ? 0.25f : 1.0f;
  a.posture_weight += (1.0f - expf32(-6.0f * dt)) * (posture_target - a.posture_weight);
  if (a.posture_weight > 0.0f) {
    // The posture's few moved bones (`Animator::posture_bones`); every other bone adds the posture's offset of
    // +0, which turns an offset of −0 into +0.
    const std::size_t n = std::min(a.pose.rotations.size(), a.posture_size);
    // The list is walked alongside the pose, so it must be in ascending bone order without
    // repeats. An entry out of order would hold the iterator there and drop the entries after it.
    auto moved = a.posture_bones.begin();
    for (std::size_t i = 0; i < n; ++i) {
      if (moved == a.posture_bones.end() || moved->bone != i) {
        a.pose.offsets[i] = a.pose.offsets[i] + Vec3{};
        continue;
      }
      a.pose.offsets[i] = a.pose.offsets[i] + moved->offset * a.posture_weight;
      if (moved->rotation.w <= 0.9999995f) {
        a.pose.rotations[i] = nlerp_shortest({}, moved->rotation, a.posture_weight) * a.pose.rotations[i];
      }
      ++moved;
    }
  }

  const bool resting = flags.resting != 0;
  if (near) {
    const float r = feet.run;
    const float rate = resting ? 0.6f : 1.0f + 0.5f * r;
    const float amplitude = resting ? 2.4f : 1.0f + 1.5f * r;
    const float b = amplitude * sin_f32(2.0f * kPi * a.clock * rate * a.breath_rate);
    check_bone(a.pose, roles.chest);
    check_bone(a.pose, roles.neck);
    check_bone(a.pose, roles.spine);
    check_bone(a.pose, roles.head);
    turn(a.pose, roles.chest, -0.016f * b, 0.0f, 0.0f);
    turn(a.pose, roles.neck, 0.01f * b, 0.0f, 0.0f);
    // The shrug loop above has already checked both shoulders against this pose.
    a.pose.offsets[roles.shoulder_l].y += 0.004f * b;
    a.pose.offsets[roles.shoulder_r].y += 0.004f * b;
    const float idle = 1.0f - a.walk;
    if (idle > 0.0f && !resting) {
      const float t = a.clock;
      turn(a.pose, roles.spine, 0.012f * idle * noise(0.31f * t, salt + 0xCA516EC7u),
           0.02f * idle * noise(0.23f * t, salt + 0x503D3932u), 0.012f * idle * noise(0.27f * t, salt + 0xD629039Du));
      turn(a.pose, roles.head, 0.02f * idle * noise(0.37f * t, salt + 0x5C14CE08u),
           0.045f * idle * noise(0.19f * t, salt + 0xE2009873u), 0.0f);
    }
  }

  // Speeding up leans the figure forward and braking leans it back; 2 m/s² gives 0.07 rad. The
  // slope counts only as far as the figure walks. Spine and chest share the result 60 to 40.
  const float lean_target = std::clamp(feet.forward_acceleration * 0.035f, -0.16f, 0.2f) +
                            std::clamp(feet.slope, -0.5f, 0.5f) * 0.35f * a.walk;
  a.lean_spring = spring_step(a.lean_spring, lean_target, 7.0f, dt);
  if (std::fabs(a.lean_spring.x) > 0.0001f) {
    turn(a.pose, roles.spine, -0.6f * a.lean_spring.x, 0.0f, 0.0f);
    turn(a.pose, roles.chest, -0.4f * a.lean_spring.x, 0.0f, 0.0f);
  }
  // Speed times yaw rate over gravity is the tangent of the lean that balances a turn: 2 m/s at 1
  // rad/s gives 0.20, of which 0.7 is used at full walk.
  const float bank_target = std::clamp(feet.speed * feet.yaw_rate / 9.8f, -0.3f, 0.3f) * 0.7f * a.walk;
  a.bank_spring = spring_step(a.bank_spring, bank_target, 6.0f, dt);
  if (std::fabs(a.bank_spring.x) > 0.0001f) {
    turn(a.pose, roles.spine, 0.0f, 0.0f, 0.45f * a.bank_spring.x);
    turn(a.pose, roles.chest, 0.0f, 0.0f, 0.3f * a.bank_spring.x);
    a.pose.offsets[roles.hips].x -= 0.06f * a.bank_spring.x;
  }

  if (near && a.look && set.look_bones) {
    std::optional<Vec3> target;
    if (f.move.look && flags.no_look == 0) {
      const Vec3 d = *f.move.look - f.shown;
      const float c = cos_f32(heading);
      const float s = sin_f32(heading);
      // Turns the offset to the look point into the figure's own frame, about the vertical axis.
      // The eye point passed to look_at dates from the previous step, as this step's is computed
      // only after the solve.
      target = Vec3{c * d.x - s * d.z, d.y, s * d.x + c * d.z};
    }
    look::look_at(*a.look, *set.look_bones, dt, a.pose, a.eye_point, target, resting ? 0.0f : 1.0f);
    if (resting) {
      for (const std::uint64_t eye : set.look_bones->eyes) {
        check_bone(a.pose, eye);
        // Written after look_at, so that closed eyes win over any scale it leaves on them.
        a.pose.scales[eye] = 0.02f;
      }
    }
  }

  stance::apply_stance(a.figure, joints, a.pose, f.shown, heading, a.stance_weight, dt);
  Rig::solve(a.model, joints, a.pose, 0);
  if (next != nullptr) fetch_step_lists(*next, set, 2);
  a.hold_prop(set, dt, {}, !near, true);

  const auto& vector = a.track.vector;
  if (set.arms[0].tag != 0 && vector && near && (1.0f - a.walk) * a.track.vector_weight > 0.01f) {
    if (set.prop_bone) {
      const std::uint16_t p = *set.prop_bone;
      check_bone(a.pose, p);
      const Vec3 target = a.model.positions[p] + rotate(a.model.rotations[p], *vector * a.scale);
      a.reach_arm(set.arms[0].bones, target, -0.5f, (1.0f - a.walk) * a.track.vector_weight);
    }
    // The arm has moved since the first call, so the prop is placed again, with zero time so that
    // nothing advances twice in one step.
    a.hold_prop(set, 0.0f, {}, false, false);
  }

  if (ladder && !far) climb(f, set, joints);

  check_bone(a.pose, roles.head);
  // Taken after the climb so that it includes the ladder's sway; the next step's look starts from
  // it.
  a.eye_point = a.model.positions[roles.head] + Vec3{0.0f, 0.12f * a.height, 0.0f};

  look::attention(f.lean, f.shown, heading, dt);

  // The grip test reads positions 11 and 14, so a smaller rig must stop here.
  if (a.model.positions.size() < 15) ov_base::fatal("a crowd figure needs 15 bones");
  std::array<float, 2> grip_target{0.0f, 0.0f};
  if (f.clip_on) {
    const bool apart = length(a.model.positions[11] - a.model.positions[14]) >= 0.3f;
    grip_target = apart ? std::array<float, 2>{0.0f, 1.0f} : std::array<float, 2>{1.0f, 1.0f};
  }
  // A grip opens or closes in a sixth of a second, ten steps at 60 a second. A figure without a
  // clip-on model opens both.
  const float grip_step = 6.0f * std::max(dt, 0.0f);
  for (std::size_t i = 0; i < 2; ++i) f.grips[i] = toward(f.grips[i], grip_target[i], grip_step);

  f.since = 0.0f;
  f.fresh = 1;
  f.playing = playing_clip(a);

  if (f.body >= bodies.size()) ov_base::fatal("crowd body {} outside the bodies", f.body);
  skin_into(a, table.rest, f.lean, f.grips, f.fit, bodies[f.body], f.palette);
  // A new generation goes with every palette written, which lets a reader of the palette keep its
  // copy as long as the number stays.
  f.pose = next_pose();
  if (f.clip_on) {
    if (f.clip_on->model >= bodies.size()) ov_base::fatal("clip-on model {} outside the bodies", f.clip_on->model);
    std::optional<std::span<const Mat4>> body_fit;
    if (f.fit) body_fit = std::span<const Mat4>(*f.fit);
    std::optional<std::span<const Mat4>> clip_fit;
    if (f.clip_on->fit) clip_fit = std::span<const Mat4>(*f.clip_on->fit);
    // Uses the same solved model and the second grip as just stepped, so the clip-on matches the
    // hand in the body's palette.
    palette::clip_on_palette(table.rest, a.model, body_fit, bodies[f.body], clip_fit, bodies[f.clip_on->model],
                             f.grips[1], f.clip_on_palette);
  }
}

}  // namespace ov_anim::crowd
