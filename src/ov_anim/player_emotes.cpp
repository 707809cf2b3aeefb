// The emotes of the knight's figure: the eight emote poses, the four key-pose sequences and the emote state
// machine `step_emote`, run by `update` before the targets are smoothed.
#include "ov_anim/player.hpp"

#include "ov_base/math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

namespace ov_anim::player {

namespace {

// One joint of a key table with its angles in radians. The tables name just the joints they pose.
struct Named {
  std::size_t joint;
  float x, y, z;
};

// Joints left out of the list keep `present` 0, which differs from naming them with zeros: an
// absent joint leaves the gait's target alone, while a named zero pulls it to zero.
constexpr KeyPose key(float time, float drop, std::initializer_list<Named> joints) {
  KeyPose k;
  k.time = time;
  k.drop = drop;
  for (const Named& n : joints) k.joints[n.joint] = {1, n.x, n.y, n.z};
  return k;
}

// Copies a pose to another time. Two copies in a row make a hold, as the salute does from 0.3 to
// 1.7 s.
constexpr KeyPose at(KeyPose k, float time) {
  k.time = time;
  return k;
}

// The tables are constants: an update never builds them, so it never allocates.
constexpr KeyPose kSitMid = key(
    0.55f, -0.42f,
    {{kHips, -0.2f, 0, 0}, {kSpine, -0.3f, 0, 0}, {kNeck, 0.25f, 0, 0}, {kShoulderL, 0.6f, 0, -0.2f},
     {kShoulderR, -0.5f, 0, 0.35f}, {kElbowL, 0.6f, 0, 0}, {kElbowR, 0.1f, 0, 0}, {kThighL, 1.75f, 0, -0.15f},
     {kThighR, 1.7f, 0, 0.15f}, {kKneeL, -2.1f, 0, 0}, {kKneeR, -2.1f, 0, 0}});
// The drop already equals that of `kSeated`, so from 1.0 to 1.5 s the body stays at its height
// while the legs stretch out and the trunk leans.
constexpr KeyPose kSitLow = key(
    1.0f, -0.73f,
    {{kHips, 0.45f, 0, 0}, {kSpine, -0.1f, 0, 0}, {kNeck, -0.25f, 0, 0}, {kShoulderL, -0.7f, 0, -0.3f},
     {kShoulderR, -0.7f, 0, 0.3f}, {kElbowL, 0.1f, 0, 0}, {kElbowR, 0.1f, 0, 0}, {kThighL, 1.5f, 0, -0.12f},
     {kThighR, 1.45f, 0, 0.12f}, {kKneeL, -1.3f, 0, 0}, {kKneeR, -1.2f, 0, 0}});
constexpr KeyPose kSeated = key(
    1.5f, -0.73f,
    {{kHips, 0.55f, 0, 0}, {kSpine, -0.12f, 0, 0}, {kNeck, -0.32f, 0, 0}, {kShoulderL, -0.75f, 0, -0.32f},
     {kShoulderR, -0.75f, 0, 0.32f}, {kElbowL, 0.05f, 0, 0}, {kElbowR, 0.05f, 0, 0}, {kThighL, 1.0f, 0, -0.08f},
     {kThighR, 0.95f, 0, 0.1f}, {kKneeL, -0.12f, 0, 0}, {kKneeR, -0.22f, 0, 0}});
// Times must ascend, because the sampler takes the first key that is not earlier than t. The
// opening key names no joint, so the limbs ease in from zero angles.
constexpr std::array<KeyPose, 4> kSitDown = {key(0.0f, 0.0f, {}), kSitMid, kSitLow, kSeated};

// Starts with the pose that sitting ends in, so leaving the seat does not jump. The closing key at
// 1.0 s matches the time at which `step_emote` ends the emote.
constexpr std::array<KeyPose, 4> kStandUp = {
    at(kSeated, 0.0f), at(kSitLow, 0.3f),
    key(0.6f, -0.4f,
        {{kHips, -0.1f, 0, 0}, {kSpine, -0.45f, 0, 0}, {kNeck, 0.3f, 0, 0}, {kShoulderL, 0.3f, 0, -0.25f},
         {kShoulderR, 0.9f, 0, 0.1f}, {kElbowL, 0.3f, 0, 0}, {kElbowR, 1.0f, 0, 0}, {kThighL, 1.6f, 0, -0.12f},
         {kThighR, 1.5f, 0, 0.12f}, {kKneeL, -2.0f, 0, 0}, {kKneeR, -1.9f, 0, 0}}),
    key(1.0f, 0.0f, {})};

constexpr KeyPose kSaluteUp = key(0.3f, 0.0f,
                                  {{kSpine, -0.03f, 0, 0}, {kNeck, 0.06f, 0, 0}, {kShoulderL, 0.05f, 0, -0.05f},
                                   {kShoulderR, 1.6f, 0.45f, 1.25f}, {kElbowL, 0.1f, 0, 0}, {kElbowR, 2.25f, 0, 0}});
// The closing key leaves out spine and neck, so past 2.05 s those two follow the gait again while
// the arms stay lowered for as long as the code is held.
constexpr std::array<KeyPose, 4> kSalute = {
    key(0.0f, 0.0f, {}), kSaluteUp, at(kSaluteUp, 1.7f),
    key(2.05f, 0.0f,
        {{kShoulderL, 0.05f, 0, -0.05f}, {kShoulderR, 0.2f, 0, 0.2f}, {kElbowL, 0.1f, 0, 0}, {kElbowR, 0.3f, 0, 0}})};

constexpr KeyPose kBowLow = key(0.95f, 0.0f,
                                {{kHips, -0.18f, 0, 0}, {kSpine, -0.42f, 0, 0}, {kNeck, -0.2f, 0, 0},
                                 {kShoulderL, -0.45f, 0, -0.3f}, {kShoulderR, 1.0f, 0, -0.55f}, {kElbowL, 0.2f, 0, 0},
                                 {kElbowR, 1.9f, 0, 0}, {kThighR, -0.25f, 0, 0}});
// The closing key is empty: past 2.15 s the bow overrides no joint, even if the code is still
// held.
constexpr std::array<KeyPose, 5> kBowKeys = {
    key(0.0f, 0.0f, {}),
    key(0.35f, 0.0f,
        {{kSpine, -0.05f, 0, 0}, {kShoulderL, -0.2f, 0, -0.25f}, {kShoulderR, 1.0f, 0, -0.55f}, {kElbowR, 1.9f, 0, 0}}),
    kBowLow, at(kBowLow, 1.55f), key(2.15f, 0.0f, {})};

// (3 − 2x)·x² of x clamped to [0, 1].
float smooth(float x) { return smoothstep01(std::clamp(x, 0.0f, 1.0f)); }

// Exponential step toward `target`. The result does not depend on how a span is cut into frames,
// and it cannot overshoot. At rate 14 and dt 1/30 it covers 1 − e^(−0.467) ≈ 0.37 of the distance.
float emote_approach(float value, float target, float rate, float dt) {
  const float a = 1.0f - static_cast<float>(ov_base::exp(-static_cast<double>(rate) * static_cast<double>(dt)));
  return value + (target - value) * a;
}

void set(EmotePose& p, std::size_t j, float x, float y, float z) { p.joints[j] = {1, x, y, z}; }

constexpr float kTwoPiF = static_cast<float>(ov_base::kTwoPi);
constexpr float kPiF = static_cast<float>(ov_base::kPi);

// Rates per second: `blend_in` for the weight of the emote, `pose` for the smoothing of the joints
// toward their targets.
struct Rates {
  float blend_in;
  float pose;
};
// Indexed by the `Emote` value, so the rows must stay in the order of that enum. The pose rate of
// Sit is replaced in all three of its phases.
constexpr std::array<Rates, 8> kRates = {{{9, 14}, {9, 16}, {9, 16}, {9, 22}, {14, 16}, {14, 20}, {9, 26}, {9, 12}}};

// The pose of the playing emote and its smoothing rate.
std::pair<EmotePose, float> emote_pose(const EmoteState& e, const PlayerInput& input) {
  EmotePose p;
  const float t = e.time;
  const float pitch = input.look_pitch;
  float rate = kRates[e.kind].pose;
  switch (static_cast<Emote>(e.kind)) {
    case Emote::Wave: {
      // Fades the waving in over 0.35 s and out from 2.0 to 2.4 s; at 2.2 s it is at half.
      // Afterwards the arm stays raised but still.
      const float env = smooth(t / 0.35f) * smooth((2.4f - t) / 0.4f);
      const float m = sin_f32(kTwoPiF * 1.6f * t) * env;
      set(p, kSpine, 0.02f, 0.06f, -0.05f * m);
      set(p, kNeck, 0.08f, 0.08f, 0);
      set(p, kShoulderR, 2.55f, 0, 0.55f + 0.32f * m);
      set(p, kElbowR, 0.55f - 0.1f * m, 0, 0);
      break;
    }
    case Emote::Cheer: {
      // The negative half of the sine is cut off, which leaves a rest between pumps. The phase of
      // −0.6 delays the first pump by about 0.08 s.
      const float pump = std::max(sin_f32(kTwoPiF * 1.25f * t - 0.6f), 0.0f);
      // With the gear in hand the left arm is not named and keeps its target from the gait or
      // stance; with it stowed both arms go up.
      if (input.gear_stowed != 0) {
        set(p, kShoulderR, 2.95f - 0.25f * pump, 0, 0.32f);
        set(p, kShoulderL, 2.95f - 0.25f * pump, 0, -0.32f);
        set(p, kElbowL, 0.15f + 0.5f * pump, 0, 0);
        set(p, kElbowR, 0.15f + 0.5f * pump, 0, 0);
      } else {
        set(p, kShoulderR, 1.95f - 0.25f * pump, 0, 0.3f);
        set(p, kElbowR, 0.05f + 0.25f * pump, 0, 0);
      }
      set(p, kSpine, 0.12f, 0, 0);
      set(p, kNeck, 0.3f, 0, 0);
      p.drop = -0.05f * pump;
      break;
    }
    // The arm follows the look pitch within limits, so the shoulder stays between 0.95 and 2.35
    // however steep the look.
    case Emote::Point: {
      // One half sine from 0.15 to 0.5 s. The elbow bends from 0.05 to 0.2 at 0.325 s and
      // straightens again.
      const float flick = sin_f32(kPiF * std::clamp((t - 0.15f) / 0.35f, 0.0f, 1.0f));
      set(p, kShoulderR, 1.55f + std::clamp(pitch, -0.6f, 0.8f), -0.12f, 0.05f);
      set(p, kElbowR, 0.05f + 0.15f * flick, 0, 0);
      set(p, kNeck, std::clamp(0.7f * pitch, -0.5f, 0.5f), 0.12f, 0);
      set(p, kSpine, 0.02f, -0.18f, 0);
      set(p, kShoulderL, 0.2f, 0, -0.15f);
      break;
    }
    case Emote::Salute: {
      const EmotePose s = sample_key_poses(salute_keys(), t);
      p = s;
      break;
    }
    case Emote::Sit: {
      // Standing up runs on its own clock, `ending_time`, and must be tested first because `time`
      // keeps counting.
      if (e.ending != 0) {
        p = sample_key_poses(stand_up_keys(), e.ending_time);
        rate = 18.0f;
      } else if (t < 1.5f) {
        p = sample_key_poses(sit_down_keys(), t);
        rate = 16.0f;
      } else {
        // Idles on the last key. The sways are sines of the time since 1.5 s, so they start at 0
        // and join the sit-down sequence without a jump.
        const KeyPose& last = sit_down_keys().back();
        p.joints = last.joints;
        const float r = t - 1.5f;
        const float a = sin_f32(1.6f * r);
        const float b = sin_f32(0.45f * r);
        p.joints[kHips].x = 0.55f + 0.02f * a;
        set(p, kSpine, -0.12f - 0.02f * a, 0.07f * b, 0);
        set(p, kNeck, -0.32f + 0.06f * sin_f32(0.3f * r), 0.35f * b, 0);
        p.drop = -0.73f;
        rate = 10.0f;
      }
      break;
    }
    case Emote::Dance: {
      const float f = smooth(t / 0.4f);
      // One full cycle takes 0.84 s. `up` and `down` are its two halves, so at most one is above
      // 0: `up` lifts the left leg and the right arm, `down` the other pair. `b` turns the trunk
      // at half that pace.
      const float a = sin_f32(kPiF * t / 0.42f);
      const float up = std::max(a, 0.0f);
      const float down = std::max(-a, 0.0f);
      const float c = std::fabs(cos_f32(kPiF * t / 0.42f));
      const float b = sin_f32(kPiF * t / 0.84f);
      set(p, kHips, 0, 0.25f * b * f, 0.06f * a * f);
      set(p, kSpine, 0.08f * f, -0.2f * b * f, -0.08f * a * f);
      set(p, kNeck, 0.15f * f, 0.25f * b * f, 0.1f * a * f);
      set(p, kShoulderL, 0.3f + 2.4f * down * f, 0, -0.35f * f);
      set(p, kShoulderR, 0.3f + 2.4f * up * f, 0, 0.35f * f);
      set(p, kElbowL, 0.4f + 0.8f * up * f, 0, 0);
      set(p, kElbowR, 0.4f + 0.8f * down * f, 0, 0);
      set(p, kThighL, 1.15f * up * f, 0, -0.12f * f);
      set(p, kThighR, 1.15f * down * f, 0, 0.12f * f);
      set(p, kKneeL, -1.7f * up * f - 0.15f * f, 0, 0);
      set(p, kKneeR, -1.7f * down * f - 0.15f * f, 0, 0);
      // Highest (+0.01) when neither leg is lifted, where `c` is 1, and lowest (−0.06) at the top
      // of a leg lift, where `c` is 0.
      p.drop = (0.07f * c - 0.06f) * f;
      break;
    }
    case Emote::Laugh: {
      // `k` is the whole laugh, fading out from 2.3 to 2.8 s; `l` is its second part, growing from
      // 1.1 to 1.7 s. At 2.0 s both are 1, so the spine has gone from 0.32 back to −0.43, a bow
      // forward, before the shake is added.
      const float k = smooth(t / 0.3f) * smooth(2.0f * (2.8f - t));
      const float l = smooth((t - 1.1f) / 0.6f) * k;
      const float shake = sin_f32(kTwoPiF * 5.5f * t) * k;
      set(p, kShoulderR, 0.35f + 0.1f * l, 0.35f, 0.55f);
      set(p, kElbowR, 1.75f, 0, 0);
      set(p, kNeck, 0.55f * k - 0.45f * l + 0.12f * shake, 0, 0.06f * shake);
      set(p, kSpine, 0.32f * k - 0.75f * l + 0.07f * shake, 0.06f * shake, 0);
      // The hips must be left out here for a seated knight: `step_emote` drops the left arm and
      // the legs while seated, but not the hips.
      if (input.seated == 0) {
        set(p, kShoulderL, 0.35f + 0.1f * l, -0.35f, -0.55f);
        set(p, kElbowL, 1.75f, 0, 0);
        set(p, kHips, -0.2f * l, 0, 0);
      }
      p.drop = -0.04f * l - 0.03f * std::fabs(shake);
      break;
    }
    case Emote::Bow:
      p = sample_key_poses(bow_keys(), t);
      break;
  }
  return {p, rate};
}

}  // namespace

// These spans view constants that live as long as the program, so callers may keep them.
std::span<const KeyPose> sit_down_keys() { return kSitDown; }
std::span<const KeyPose> stand_up_keys() { return kStandUp; }
std::span<const KeyPose> salute_keys() { return kSalute; }
std::span<const KeyPose> bow_keys() { return kBowKeys; }

EmotePose sample_key_poses(std::span<const KeyPose> keys, float t) {
  EmotePose out;
  if (keys.empty()) return out;
  const auto whole = [&](const KeyPose& k) {
    out.joints = k.joints;
    out.drop = k.drop;
    return out;
  };
  // Written as a negation so that a t that is not a number also returns the first key instead of
  // spreading through the mix.
  if (!(t > keys.front().time)) return whole(keys.front());
  if (t > keys.back().time) return whole(keys.back());
  // The search ends inside the span, since t is not past the last key. At exactly a key's time
  // that key becomes `b` with u = 1.
  std::size_t i = 1;
  while (i < keys.size() && keys[i].time < t) ++i;
  const KeyPose& a = keys[i - 1];
  const KeyPose& b = keys[i];
  // The floor keeps two keys of the same time from dividing by zero.
  const float u = (t - a.time) / std::max(b.time - a.time, 1e-6f);
  const float s = (3.0f - 2.0f * u) * u * u;
  for (std::size_t j = 0; j < kJoints; ++j) {
    const JointKey& ja = a.joints[j];
    const JointKey& jb = b.joints[j];
    // A joint neither key names stays absent, so the target beneath it shows through.
    if (ja.present == 0 && jb.present == 0) continue;
    const auto pick = [](const JointKey& k, float JointKey::* f) { return k.present != 0 ? k.*f : 0.0f; };
    out.joints[j] = {1, pick(ja, &JointKey::x) + (pick(jb, &JointKey::x) - pick(ja, &JointKey::x)) * s,
                     pick(ja, &JointKey::y) + (pick(jb, &JointKey::y) - pick(ja, &JointKey::y)) * s,
                     pick(ja, &JointKey::z) + (pick(jb, &JointKey::z) - pick(ja, &JointKey::z)) * s};
  }
  out.drop = a.drop + (b.drop - a.drop) * s;
  return out;
}

// The order matters: a changed code picks the emote, then time and weight advance, and the pose is
// read from the new time and laid over the targets by weight.
void step_emote(PlayerFigure& figure, float dt, const PlayerInput& input,
                std::array<std::array<float, 3>, kJoints>& targets, float& root_height, float& rate) {
  EmoteState& e = figure.emote;
  const std::uint8_t code = input.emote;
  // Acts on a change of code, so a held code plays on. The comparison uses all eight bits: going
  // from 0x15 to 0x25 restarts Sit.
  if (code != e.last_code) {
    const std::uint8_t low = code & 15u;
    if (low >= 1 && low <= 8) {
      // The weight is kept, so a switch between emotes blends on from where it was instead of
      // dropping to 0.
      e.kind = static_cast<std::uint8_t>(low - 1);
      e.time = 0.0f;
      e.ending = 0;
    } else if (e.kind == static_cast<std::uint8_t>(Emote::Sit) && e.weight > 0.5f) {
      e.ending = 1;
      e.ending_time = 0.0f;
    }
    e.last_code = code;
  }
  // Must come before the code below, which indexes `kRates` with the kind.
  if (e.kind == kNone) return;
  e.time += dt;
  if (e.ending != 0) {
    e.ending_time += dt;
    // Slightly under the sequence's 1.0 s, so a sum of frame steps that rounds just short of it
    // still finishes.
    if (e.ending_time >= 0.99999f) {
      e.kind = kNone;
      e.ending = 0;
      e.weight = 0.0f;
      return;
    }
    // Full weight throughout: the key poses themselves lead back to zero angles, so no fade is
    // wanted on top.
    e.weight = 1.0f;
  } else if (code != 0) {
    e.weight = emote_approach(e.weight, 1.0f, kRates[e.kind].blend_in, dt);
  } else {
    e.weight = emote_approach(e.weight, 0.0f, 7.0f, dt);
    // An exponential fade never reaches 0, so it is cut off here. From full weight this takes
    // about 0.66 s.
    if (e.weight < 0.01f) {
      e.kind = kNone;
      e.weight = 0.0f;
      return;
    }
  }
  auto [pose, pose_rate] = emote_pose(e, input);
  // The seat owns the legs, the left arm and the body height; hips, spine, neck and right arm may
  // still move.
  if (input.seated != 0) {
    for (const std::size_t j : {kShoulderL, kElbowL, kThighL, kThighR, kKneeL, kKneeR}) pose.joints[j].present = 0;
    pose.drop = 0.0f;
  }
  const float w = e.weight;
  for (std::size_t j = 0; j < kJoints; ++j) {
    const JointKey& k = pose.joints[j];
    if (k.present == 0) continue;
    // With a target of 0.35, a key of 1.95 and a weight of 0.5 the target becomes 1.15.
    targets[j][0] += (k.x - targets[j][0]) * w;
    targets[j][1] += (k.y - targets[j][1]) * w;
    targets[j][2] += (k.z - targets[j][2]) * w;
  }
  // Moves the height toward the scaled drop rather than adding to it, so an emote with no drop
  // pulls it toward 0.
  if (input.seated == 0) root_height += (figure.leg_scale * pose.drop - root_height) * w;
  // An emote can raise the smoothing rate but not lower it, and it does so whatever its weight.
  rate = std::max(rate, pose_rate);
}

}  // namespace ov_anim::player
