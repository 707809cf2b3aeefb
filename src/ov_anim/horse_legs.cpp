// The horse's legs: each hoof's place relative to its leg's top joint, the lower-leg shape (fetlock flex, knee
// bend, hoof fold) from the stance or swing, the swimming and jumping poses, and the six-slot chain solved so
// that the hoof lands where the stepper put it. A hoof out of reach lowers the body and the legs are solved
// again, up to three passes a frame.
#include "ov_anim/horse_parts.hpp"
#include "ov_anim/quadruped_math.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim::horse_motion::parts {

using quadruped::acos_f32;
using quadruped::atan2_f32;
using quadruped::kPi;
using quadruped::lerp;
using quadruped::ss;

namespace {

// Filled from the stance or swing, then blended towards the water or air pose, and finally read by
// the chain solver. The angles are in radians.
struct Shape {
  float x, y, z;  // hoof point in the horse frame
  float flex, knee, fold;
};

// Moves the shape towards a swimming or jumping pose by the larger of the two blends: near 0 it
// stays untouched, at 1 it is replaced. The larger blend also picks the pose, with a tie going to
// swimming.
void water_and_air(const QuadrupedMotion& m, const BodyFrame& b, std::size_t leg, Shape& sh) {
  const float j = std::max(m.jump_blend, m.swim_blend);
  if (!(j > 0.001f)) return;
  const LegDef& def = m.legs[leg];
  const bool front = def.front;
  float ty = 0.0f, tz = 0.0f, tf = 0.0f, tk = 0.0f, td = 0.0f, tx = 0.0f;
  if (m.swim_blend >= m.jump_blend) {
    static constexpr std::array<double, 4> kOffset = {0.0, 0.5, 0.25, 0.75};
    // Legs 0 and 1 paddle half a cycle apart, as do legs 2 and 3, with a quarter cycle between the
    // pairs.
    const auto phi = static_cast<float>(ov_base::kTwoPi * (kOffset[leg] + m.paddle_clock));
    const float l = sin_f32(phi);
    const float w = std::max(l, 0.0f);
    const float reach = std::min(0.04f * std::fabs(b.speed), 0.1f) + 0.24f;
    if (front) {
      ty = 0.2f * l + 0.58f;
      tz = def.anchor.z - 0.12f + reach * cos_f32(phi);
      tf = 0.35f;
      tk = 1.2f * w + 0.5f;
      td = 0.5f + 0.8f * w;
    } else {
      ty = 0.16f * l + 0.5f;
      tz = def.anchor.z + 0.06f + reach * cos_f32(phi);
      tf = 0.4f;
      tk = 0.0f;
      td = 0.5f + 0.6f * w;
    }
    tx = 0.95f * def.anchor.x;
  } else {
    const float r = m.rise;
    if (front) {
      ty = 0.26f * r + 0.4f;
      tz = def.anchor.z + 0.16f * r - 0.26f;
      tf = 0.5f - 0.3f * r;
      tk = 0.45f + 1.55f * r;
      td = 0.2f + 1.3f * r;
    } else {
      // (y, z offset, flex, fold) at the three stages of the rise.
      struct Key {
        float y, z, f, d;
      };
      static constexpr Key kLow{0.26f, -0.12f, 0.5f, 0.55f};
      static constexpr Key kMid{0.6f, 0.06f, 0.2f, 1.6f};
      static constexpr Key kHigh{0.36f, 0.42f, 0.35f, 1.25f};
      // Both halves of the rise share kMid, so the pose passes through it at r = 0.5. At r = 0.75
      // the blend runs from kMid to kHigh with an ss argument of 0.5.
      const bool first = r <= 0.5f;
      const float e = first ? ss(2.0f * r) : ss(2.0f * (r - 0.5f));
      const Key& a = first ? kLow : kMid;
      const Key& c = first ? kMid : kHigh;
      ty = lerp(a.y, c.y, e);
      tz = def.anchor.z + lerp(a.z, c.z, e);
      tf = lerp(a.f, c.f, e);
      td = lerp(a.d, c.d, e);
      tk = 0.0f;
    }
    tx = 0.9f * def.anchor.x;
  }
  sh.flex += (tf - sh.flex) * j;
  sh.knee += (tk - sh.knee) * j;
  sh.fold += (td - sh.fold) * j;
  sh.z += (tz - sh.z) * j;
  sh.y += (ty - sh.y) * j;
  sh.x += (tx - sh.x) * j;
}

// Needs slot 35 to hold this pass's root translation. Besides the leg's slots it raises the shared
// overreach and reach_ratio; the stance and liftoff memories change only on the first pass, so
// repeated passes solve the same shape.
void solve_leg(QuadrupedMotion& m, const BodyFrame& b, std::size_t leg, bool first_pass) {
  const LegDef& def = m.legs[leg];
  const beast::FootState& foot = m.feet.feet[leg];
  Shape sh{};
  // 1: the hoof in the horse frame.
  if (m.detached) {
    const Vec3 d = m.detached_feet[leg];
    sh.x = d.x;
    sh.y = d.y;
    sh.z = d.z;
  } else {
    const float c = cos_f32(b.h);
    const float s = sin_f32(b.h);
    const Vec3 d = foot.position - b.position;
    sh.x = d.x * c - d.z * s;
    sh.y = d.y;
    sh.z = d.x * s + d.z * c;
  }
  if (foot.planted != 0 && !m.detached) {
    // 2: stance.
    float q = (sh.z - m.feet.anchors[leg].z) / b.half_stance;
    // Backing swaps the two ends of the stance, so the fold that starts at q = 0.3 moves to the
    // opposite end.
    if (b.backing) q = -q;
    q = std::clamp(q, -1.0f, 1.0f);
    float fold = ss((q - 0.3f) / 0.7f) * b.peel * b.fwd_move;
    if (leg == m.rest_leg) fold = std::max(fold, 0.95f * m.rest_amount);
    const float c = q < 0.0f ? 1.0f - q * q : 1.0f - 0.6f * q * q;
    // At full move with sink 0.15, flex is 0.6 at q = -1, 0.9 at q = 0 and 0.72 at q = 1. At a
    // stand it is 0.75 throughout.
    sh.flex = lerp(0.75f, 0.6f + (b.sink + 0.15f) * c, b.move);
    sh.knee = 0.0f;
    sh.fold = fold;
    if (first_pass) {
      m.stance_memory[leg] = {sh.fold, sh.flex};
      m.was_planted[leg] = true;
    }
  } else {
    // 3: swing.
    if (first_pass && m.was_planted[leg]) {
      m.was_planted[leg] = false;
      // Frozen on the first swing frame, so the whole swing eases away from the last stance shape,
      // stored as fold, then flex.
      m.liftoff_memory[leg] = m.stance_memory[leg];
    }
    const float d0 = m.liftoff_memory[leg][0];
    const float f0 = m.liftoff_memory[leg][1];
    // A zero rate takes the full amplitude and avoids the division. A rate of 4 with duty_uncapped
    // 0.5 gives 0.5, so quicker swings fold less.
    const float a = foot.rate > 0.0f ? std::clamp(1.0f / (foot.rate * (1.0f - b.duty_uncapped)), 0.35f, 1.0f) : 1.0f;
    const float bl = std::clamp(foot.lift / 0.1f, 0.45f, 1.0f);
    const float amp = a * bl;
    const float t = amp * b.fold * (def.front ? 1.0f : 0.75f);
    // The peak is never below the liftoff fold, so the hoof doesn't unfold in the first part of
    // the swing.
    const float t2 = std::max(d0, t);
    const float w = foot.progress;
    float fold = w < 0.3f ? d0 + ss(w / 0.3f) * (t2 - d0) : t2 * (1.0f - ss((w - 0.3f) / 0.55f));
    fold -= 0.1f * amp * ss((w - 0.7f) / 0.15f) * (1.0f - ss((w - 0.9f) / 0.1f));
    const float n = 0.75f - 0.15f * b.move;
    // The swing ends at n, which equals the stance flex at q = -1 for the same move, so a hoof
    // landing there doesn't snap.
    sh.flex = -0.25f * sin_f32(kPi * w) * amp + n + (f0 - n) * (1.0f - ss(w / 0.3f));
    const float mm = std::min(w / 0.9f, 1.0f);
    // The lower bound keeps pow from a negative base, which would give NaN. The exponent brings
    // the knee's peak forward to about w = 0.4, and the knee is straight again from 0.9.
    const float sk = sin_f32(kPi * static_cast<float>(ov_base::pow(static_cast<double>(std::max(mm, 0.0f)), 0.85)));
    sh.knee = amp * b.knee_lift * sk * sk;
    sh.fold = fold;
  }
  // 4: water and air.
  water_and_air(m, b, leg, sh);

  // 5: into the frame of the leg's body bone.
  const Vec3 root = m.angles[35];
  const float p = b.pitch;
  const float cp = cos_f32(p);
  const float sp = sin_f32(p);
  float x = sh.x - root.x;
  float y = sh.y - root.y;
  float z = sh.z - root.z;
  float g_angle = p;
  if (!def.front) {
    // Hind legs hang from a second body bone. Its pivot (1.36 up, 0.28 along z) is subtracted
    // already pitched, because the pitch is undone only afterwards.
    y -= 1.36f * cp - 0.28f * sp;
    z -= 1.36f * sp + 0.28f * cp;
  }
  {
    const float ny = y * cp + z * sp;
    const float nz = z * cp - y * sp;
    y = ny;
    z = nz;
  }
  if (!def.front) {
    const float cr = cos_f32(b.roll);
    const float sr = sin_f32(b.roll);
    const float nx = x * cr + y * sr;
    const float ny = y * cr - x * sr;
    x = nx;
    y = ny;
    const float cf = cos_f32(b.flex);
    const float sf = sin_f32(b.flex);
    const float fy = y * cf + z * sf;
    const float fz = z * cf - y * sf;
    y = fy;
    z = fz;
    // The body pitch above the leg is summed here and taken off the hoof angle below, so the hoof
    // keeps its own tilt however the body leans.
    g_angle = p + b.flex;
  }
  const float gx = x - def.hip.x;
  const float gy = y - def.hip.y;
  const float gz = z - def.hip.z;

  // 6–8: the hoof and pastern angles, the sideways swing and the fetlock point in the leg's plane.
  const float a_angle = b.grounded * m.pitch_spring.x - sh.fold - g_angle;
  const float b_angle = sh.flex + a_angle;
  const float lateral = atan2_f32(gx, -gy);
  const float r = std::hypot(gx, gy);
  const float ca = cos_f32(a_angle);
  const float sa = sin_f32(a_angle);
  // u and v locate the fetlock from the top joint: the hoof offset and the 0.13 pastern are
  // stepped back from the hoof point. An angle of 0 points straight down the v axis.
  const float u = -gz - (0.085f * ca + 0.092f * sa) - 0.13f * sin_f32(b_angle);
  const float v = r - (0.092f * ca - 0.085f * sa) - 0.13f * cos_f32(b_angle);

  // 9–10: the lower segment and the top bone.
  const float len1 = def.segments[0];
  const float len2 = def.segments[1];
  const float len3 = def.segments[2];
  const float len4 = def.segments[3];
  const float e = len4 > 0.0f ? sh.knee : 0.0f;
  const float ce = cos_f32(e);
  // The two lower segments are merged into one straight side, with o as its angle from the first.
  // Lengths 0.4 and 0.3 bent by a right angle give 0.5 and about 0.64.
  const float lower = std::sqrt(len3 * len3 + len4 * len4 + 2.0f * len3 * len4 * ce);
  const float o = atan2_f32(len4 * sin_f32(e), len3 + len4 * ce);
  const float dist = std::hypot(u, v);
  const float dir = atan2_f32(u, v);
  float theta = def.base + def.gain * (dir - def.reference);

  // 11: reach.
  const float full = len2 + lower;
  const float soft = 0.93f * full;
  const float hard = 0.9985f * full;
  float ju = u - len1 * sin_f32(theta);
  float jv = v - len1 * cos_f32(theta);
  float d = std::hypot(ju, jv);
  float shortfall = 0.0f;
  if (d > soft) {
    // Eases the distance towards the hard limit instead of stopping dead. With full = 1, a
    // distance of 1 becomes about 0.974.
    d = soft + (hard - soft) * (1.0f - quadruped::exp_f32(-(d - soft) / (hard - soft)));
    const float c = (dist * dist + len1 * len1 - d * d) / (2.0f * len1 * std::max(dist, 0.000001f));
    if (c >= 1.0f) {
      // No turn of the top bone can bring the fetlock close enough, so it points straight at it
      // and what still lacks becomes the shortfall.
      theta = dir;
      d = std::min(hard, dist - len1);
      shortfall = std::max(dist - len1 - hard, 0.0f);
    } else {
      const float turn = acos_f32(std::max(c, -1.0f));
      // Staying on the same side of dir keeps the joint from flipping over.
      theta = theta >= dir ? dir + turn : dir - turn;
    }
    ju = u - len1 * sin_f32(theta);
    jv = v - len1 * cos_f32(theta);
  }
  m.overreach = std::max(m.overreach, shortfall);

  // 12: the knee triangle.
  d = std::max(d, std::fabs(len2 - lower) + 0.0001f);
  const float gamma = atan2_f32(ju, jv);
  // The clamp covers rounding and distances that no triangle fits, where acos would return NaN.
  const float pa = acos_f32(std::clamp((d * d + len2 * len2 - lower * lower) / (2.0f * d * len2), -1.0f, 1.0f));
  const float qa = acos_f32(std::clamp((d * d + lower * lower - len2 * len2) / (2.0f * d * lower), -1.0f, 1.0f));
  if (foot.planted != 0) m.reach_ratio = std::max(m.reach_ratio, d / full);

  // 13: the six slots.
  const auto& bones = def.bones;
  // Each slot is the difference between neighbouring absolute angles. With a knee bone, the
  // pitches of all six add up to a_angle.
  m.angles[bones[0]] = {theta, 0.0f, lateral};
  m.angles[bones[1]] = {(gamma - pa) - theta, 0.0f, 0.0f};
  m.angles[bones[2]] = {(o + gamma + qa) - (gamma - pa), 0.0f, 0.0f};
  if (def.knee_bone) m.angles[bones[3]] = {-e, 0.0f, 0.0f};
  m.angles[bones[4]] = {b_angle - ((o + gamma + qa) - e), 0.0f, 0.0f};
  m.angles[bones[5]] = {a_angle - b_angle, 0.0f, 0.0f};
}

}  // namespace

// The pitch terms hold the point at y 1.56, z -0.12 in place while the body rotates; they vanish
// at zero pitch.
Vec3 root_translation(const QuadrupedMotion& m, const BodyFrame& b) {
  const float cp = cos_f32(b.pitch);
  const float sp = sin_f32(b.pitch);
  return {0.5f * b.sway + 0.012f * b.side * m.rest_amount,
          m.height_spring.x + b.bob - m.lowering - 0.05f * m.skid + 1.56f - 1.56f * cp - 0.12f * sp,
          0.12f * cp - 1.56f * sp - 0.12f};
}

void pose_legs(QuadrupedMotion& m, const BodyFrame& b, float dt) {
  const float j = std::max(m.jump_blend, m.swim_blend);
  int passes = 0;
  for (;;) {
    m.angles[35] = root_translation(m, b);
    m.angles[0] = {b.pitch, 0.0f, 0.0f};
    m.angles[1] = {b.flex, 0.0f, b.roll};
    m.overreach = 0.0f;
    m.reach_ratio = 0.0f;
    for (std::size_t leg = 0; leg < 4; ++leg) solve_leg(m, b, leg, passes == 0);
    ++passes;
    if (j < 0.5f && passes < 3 && m.overreach > 0.00001f) {
      // An overreach of 0.01 lowers the body by 0.0135. With at most two such steps before the
      // third pass, a frame adds no more than 0.06.
      m.lowering += std::min(1.15f * m.overreach + 0.002f, 0.03f);
      continue;
    }
    break;
  }
  // The body rises again only if one pass was enough, slowly and never past zero. The margin below
  // full reach keeps it from rising straight back into an overreach.
  if (passes == 1 && (j > 0.5f || m.reach_ratio < 0.975f)) m.lowering = std::max(m.lowering - 0.05f * dt, 0.0f);
}

}  // namespace ov_anim::horse_motion::parts
