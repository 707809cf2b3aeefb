/*
 * Poses an animal by formula, turning its place, heading, speed and mode into bone matrices
 * without any clips. `Beast::solve` does this in one pass: it advances the clock and the lying
 * state, picks a gait, steps the feet, rests the trunk on them, and then hangs legs, neck, head,
 * ears and tail on the trunk. Smoothed values, the feet and the clock live in the `Beast` from one
 * call to the next. Flicks, glances and play are hashed from the clock and the animal's variation,
 * so no random state is stored and equal inputs over time give equal motion.
 */
#include "ov_anim/beast.hpp"

#include "ov_anim/quadruped_math.hpp"
#include "ov_base/angle.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim::beast {

using quadruped::finite_or;
using quadruped::kPi;
using quadruped::kTwoPi;
using quadruped::ss;

namespace {

// ride_height … fold_front_first, in field order; ox and draught ox share a row.
const std::array<Proportions, 16> kProportions = {{
    {0.56f, 0.27f, 0.29f, 0.11f, -0.05f, -0.31f, 0.25f, 0.27f, 0.11f, -0.03f, 0.31f, 0.26f, 0.28f, 0.0f, 0.1f, -0.37f, 0.22f, 0.62f, 0.31f, -1.0f, 0.095f, 0.072f, 0.0f, -0.035f, 0.35f, 0.0f, 0.1f, 0.48f, 0.15f, 0.7f, 1.05f, 1.6f, 0.24f, 0.07f, 1.1f, 0.0f, 1},  // 0 sheep
    {0.97f, 0.44f, 0.35f, 0.16f, -0.12f, -0.55f, 0.45f, 0.43f, 0.16f, -0.05f, 0.58f, 0.5f, 0.45f, 0.0f, 0.12f, -0.68f, 0.44f, 0.18f, 0.58f, -1.05f, 0.16f, 0.135f, 0.03f, -0.03f, 0.1f, 0.0f, 0.29f, 0.84f, 0.05f, 1.25f, 1.8f, 2.8f, 0.42f, 0.1f, 1.9f, 0.0f, 1},  // 1 cattle
    {0.55f, 0.25f, 0.17f, 0.09f, -0.06f, -0.26f, 0.25f, 0.26f, 0.09f, -0.03f, 0.27f, 0.27f, 0.27f, 0.0f, 0.1f, -0.33f, 0.27f, 0.9f, 0.28f, -1.2f, 0.08f, 0.055f, 0.015f, -0.01f, 0.25f, 0.0f, 0.16f, 0.41f, 1.6f, 0.75f, 1.15f, 1.8f, 0.25f, 0.08f, 0.9f, 0.0f, 1},  // 2 goat
    {0.44f, 0.23f, 0.265f, 0.12f, -0.1f, -0.34f, 0.17f, 0.18f, 0.12f, -0.08f, 0.36f, 0.18f, 0.19f, 0.0f, 0.02f, -0.46f, 0.13f, -0.05f, 0.35f, -0.3f, 0.09f, 0.085f, 0.07f, 0.0f, 0.85f, 0.0f, 0.13f, 0.54f, 0.9f, 0.5f, 0.8f, 1.2f, 0.17f, 0.05f, 1.0f, 0.0f, 0},  // 3 pig
    {1.13f, 0.52f, 0.45f, 0.19f, -0.14f, -0.65f, 0.52f, 0.5f, 0.19f, -0.06f, 0.68f, 0.58f, 0.52f, 0.0f, 0.14f, -0.8f, 0.5f, 0.06f, 0.68f, -1.05f, 0.19f, 0.16f, 0.035f, -0.035f, 0.1f, 0.0f, 0.33f, 0.98f, 0.05f, 1.45f, 2.1f, 3.2f, 0.5f, 0.11f, 2.1f, 0.0f, 1},  // 4, 5 ox, draught ox
    {0.42f, 0.15f, 0.13f, 0.08f, -0.05f, -0.21f, 0.19f, 0.2f, 0.08f, -0.05f, 0.23f, 0.2f, 0.2f, 0.0f, 0.08f, -0.26f, 0.17f, 0.85f, 0.24f, -1.05f, 0.065f, 0.045f, 0.045f, 0.0f, -0.3f, 0.0f, 0.08f, 0.32f, 1.1f, 0.6f, 1.0f, 1.7f, 0.2f, 0.07f, 0.6f, 0.0f, 0},  // 6 dog
    {1.1f, 0.5f, 0.31f, 0.15f, -0.12f, -0.5f, 0.5f, 0.55f, 0.14f, -0.04f, 0.55f, 0.52f, 0.56f, 0.0f, 0.16f, -0.6f, 0.66f, 0.88f, 0.6f, -1.45f, 0.13f, 0.06f, 0.08f, 0.05f, -1.15f, 0.0f, 0.24f, 0.76f, 0.3f, 1.5f, 2.4f, 3.6f, 0.45f, 0.12f, 1.6f, 0.0f, 1},  // 7 farm horse
    {0.25f, 0.1f, 0.105f, 0.04f, -0.06f, -0.04f, 0.09f, 0.1f, 0.045f, -0.06f, 0.04f, 0.09f, 0.11f, 0.0f, 0.05f, -0.11f, 0.1f, 1.15f, 0.085f, -1.25f, 0.012f, 0.03f, 0.0f, 0.0f, 0.0f, 0.0f, 0.06f, 0.15f, 2.3f, 0.2f, 0.3f, 0.5f, 0.07f, 0.045f, 0.5f, 0.0f, 0},  // 8 hen
    {0.464705f, 0.175824f, 0.201724f, 0.076516f, -0.037f, -0.201872f, 0.2109f, 0.227772f, 0.076516f, -0.0222f, 0.201872f, 0.219336f, 0.236208f, 0.0f, 0.074f, -0.240944f, 0.149776f, 0.72f, 0.256928f, -1.0f, 0.078736f, 0.0596736f, 0.0f, -0.029008f, 0.35f, 0.0f, 0.074f, 0.312576f, 0.15f, 0.59052f, 0.88578f, 1.34976f, 0.202464f, 0.06734f, 0.77f, 1.0f, 1},  // 9 lamb
    {0.815357f, 0.272448f, 0.23436f, 0.107136f, -0.0864f, -0.34056f, 0.38232f, 0.365328f, 0.107136f, -0.036f, 0.359136f, 0.4248f, 0.38232f, 0.0f, 0.0864f, -0.421056f, 0.291456f, 0.28f, 0.467712f, -1.05f, 0.129024f, 0.108864f, 0.024192f, -0.024192f, 0.1f, 0.0f, 0.2088f, 0.520128f, 0.05f, 1.062f, 1.52928f, 2.37888f, 0.356832f, 0.0936f, 1.33f, 0.6f, 1},  // 10 calf
    {0.465664f, 0.1584f, 0.115056f, 0.060912f, -0.0432f, -0.164736f, 0.2124f, 0.220896f, 0.060912f, -0.0216f, 0.171072f, 0.229392f, 0.229392f, 0.0f, 0.072f, -0.209088f, 0.178848f, 1.0f, 0.225792f, -1.2f, 0.064512f, 0.044352f, 0.012096f, -0.008064f, 0.25f, 0.0f, 0.1152f, 0.259776f, 1.6f, 0.6372f, 0.97704f, 1.52928f, 0.2124f, 0.07488f, 0.63f, 1.0f, 1},  // 11 kid
    {0.229156f, 0.1035f, 0.125875f, 0.057f, -0.05f, -0.153f, 0.08925f, 0.0945f, 0.057f, -0.04f, 0.162f, 0.0945f, 0.09975f, 0.0f, 0.01f, -0.207f, 0.0598f, 0.05f, 0.2065f, -0.3f, 0.0531f, 0.05015f, 0.0413f, 0.0f, 0.85f, 0.0f, 0.065f, 0.243f, 0.9f, 0.2625f, 0.42f, 0.63f, 0.08925f, 0.0325f, 0.7f, 0.4f, 0},  // 12 piglet
    {1.01681f, 0.3198f, 0.220038f, 0.10647f, -0.0936f, -0.3198f, 0.468f, 0.5148f, 0.099372f, -0.0312f, 0.35178f, 0.48672f, 0.52416f, 0.0f, 0.1248f, -0.38376f, 0.473616f, 0.98f, 0.5148f, -1.45f, 0.11154f, 0.05148f, 0.06864f, 0.0429f, -1.15f, 0.0f, 0.1872f, 0.486096f, 0.3f, 1.404f, 2.2464f, 3.3696f, 0.4212f, 0.12168f, 1.12f, 0.7f, 1},  // 13 foal
    {0.100033f, 0.046f, 0.0483f, 0.0184f, -0.0276f, -0.0184f, 0.03519f, 0.0391f, 0.0207f, -0.0276f, 0.0184f, 0.03519f, 0.04301f, 0.0f, 0.023f, -0.0506f, 0.04232f, 1.25f, 0.05865f, -1.25f, 0.00828f, 0.0207f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0276f, 0.069f, 2.3f, 0.0782f, 0.1173f, 0.1955f, 0.02737f, 0.02691f, 0.35f, 0.3f, 0},  // 14 chick
    {0.6f, 0.24f, 0.19f, 0.11f, -0.07f, -0.33f, 0.29f, 0.31f, 0.11f, -0.06f, 0.36f, 0.31f, 0.31f, 0.0f, 0.1f, -0.4f, 0.22f, 0.42f, 0.34f, -0.8f, 0.09f, 0.05f, 0.06f, 0.03f, -1.0f, 0.0f, 0.08f, 0.5f, 0.45f, 0.95f, 1.6f, 2.7f, 0.3f, 0.1f, 0.6f, 0.0f, 0},  // 15 wolf
    {0.9f, 0.42f, 0.42f, 0.24f, -0.18f, -0.55f, 0.42f, 0.38f, 0.24f, -0.14f, 0.58f, 0.45f, 0.38f, 0.0f, 0.12f, -0.75f, 0.3f, 0.1f, 0.48f, -0.5f, 0.14f, 0.12f, 0.12f, 0.06f, -0.7f, 0.0f, 0.18f, 0.84f, 0.6f, 1.15f, 1.9f, 3.1f, 0.45f, 0.12f, 1.4f, 0.0f, 0},  // 16 bear
}};

// One salt per use keeps behaviours from sharing a draw when their period indices happen to be
// equal.
constexpr std::uint32_t kHeldSalt = 0x67EC62DEu;
constexpr std::uint32_t kPlaySalt = 0xC6A9098Eu;
constexpr std::uint32_t kEarSalt = 0x5C14CE08u;
constexpr std::uint32_t kEarSideSalt = 0x85EBCA6Bu;
constexpr std::uint32_t kSwatSalt = 0x7F9B8C8Au;
constexpr std::uint32_t kSwishSalt = 0xD629039Du;

// The values index `GAITS` and the stride, lift and bob tables in `solve`, so all of them must
// keep this order.
enum Gait : std::size_t { kWalk = 0, kTrot = 1, kGallop = 2 };

// floor(x) clamped to the i32 range; NaN gives 0.
std::int32_t floor_clamped(double x) {
  if (std::isnan(x)) return 0;
  const double f = std::floor(x);
  // The limits are tested before the cast, since converting a double outside the int32 range is
  // undefined.
  if (f <= -2147483648.0) return INT32_MIN;
  if (f >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(f);
}
// The subtraction is done in double, so a long-running clock keeps its fine steps. −0.25 gives
// 0.75; a value just under a whole number can round up to 1.
float frac(double x) { return static_cast<float>(x - std::floor(x)); }
// Moves `v` toward the target by a share that depends on elapsed time, so two half steps toward a
// fixed target land where one full step does. At rate 5 and dt 0.1 it covers about 39% of the gap;
// at dt 0 it changes nothing, which `rest_pose` relies on.
void follow(float& v, float target, float rate, float dt) { v += (1.0f - quadruped::exp_f32(-rate * dt)) * (target - v); }

Quat yaw(float a) { return quat_from_axis_angle({0, 1, 0}, a); }
Quat pitch_q(float a) { return quat_from_axis_angle({1, 0, 0}, a); }
Quat roll_q(float a) { return quat_from_axis_angle({0, 0, 1}, a); }

// v normalised; a vector of length 0 or not finite is left as it is.
Vec3 unit_or_same(Vec3 v) {
  const float l = length(v);
  if (!(l > 0.0f) || !std::isfinite(l)) return v;
  return v * (1.0f / l);
}
// Column-major, with the translation in elements 12 to 14; the scale applies to the axes only.
Mat4 columns(Vec3 x, Vec3 y, Vec3 z, Vec3 p, float s) {
  return {x.x * s, x.y * s, x.z * s, 0, y.x * s, y.y * s, y.z * s, 0, z.x * s, z.y * s, z.z * s, 0, p.x, p.y, p.z, 1};
}
bool is_lamb_kid_or_chick(std::uint8_t kind) { return kind == 9 || kind == 11 || kind == 14; }

struct HeadBuild {
  Quat neck;
  Vec3 joint;
  Quat head;
};
// Places the neck and head for given angles; both the final bones and the trial poses of
// `mouth_clearance` come from here, so grazing is tested on the same geometry that is shown. The
// head takes back 0.35 of the neck's pitch: a neck at −0.8 adds 0.28 to the head, leaving 0.65 of
// the neck's pitch in it.
HeadBuild build_head(const Proportions& p, float s, Vec3 neck_base, Quat trunk, float neck_yaw, float neck_pitch,
                     float head_yaw, float head_pitch) {
  HeadBuild out;
  out.neck = trunk * yaw(neck_yaw) * pitch_q(neck_pitch);
  out.joint = neck_base + rotate(out.neck, Vec3{0, 0, -p.neck_length * s});
  out.head = out.neck * yaw(head_yaw) * pitch_q(head_pitch - 0.35f * neck_pitch);
  return out;
}
float ground_at(const BeastInput& in, float x, float z) { return quadruped::height_or(in.ground, x, z, in.y); }

}  // namespace

// Kinds 4 and 5 share a row, so later kinds sit one row lower: 6 reads row 5 and 15 reads row 14.
// Kinds from 16 up read the last row.
const Proportions& proportions(std::uint8_t kind) {
  if (kind <= 4) return kProportions[kind];
  if (kind >= 16) return kProportions[15];
  return kProportions[kind - 1];
}

// `solve` copies a row and then sets its stride and lift from the animal's proportions and scale,
// so those two are not taken from here.
const std::array<GaitParams, 3> GAITS = {{
    {1, 0.6f, 0.0f, 0.64f, {0.25f, 0.75f, 0.0f, 0.5f}, 0.0f, 1.5f, 1.0f},
    {0, 0.0f, 0.0f, 0.42f, {0.5f, 0.0f, 0.0f, 0.5f}, 0.0f, -1.0f, 0.6f},
    {0, 0.0f, 0.0f, 0.3f, {0.42f, 0.5f, 0.0f, 0.08f}, 0.0f, -1.0f, 0.35f},
}};

float hash_unit(std::int32_t k, std::uint32_t salt) { return hash(k, salt); }

// Noise that rests on a value for three quarters of each period and eases to the next value in the
// last quarter. With a period of 8 s it holds for 6 s and moves for 2 s. The value it arrives at
// is the one the next period holds, so there is no jump. The variation shifts the time, so that
// animals do not change together.
float held_noise(double t, float variation, double period, float amplitude) {
  const double a = 11.1 * static_cast<double>(variation) + t / period;
  const std::int32_t k = floor_clamped(a);
  const float hk = (2.0f * hash_unit(k, kHeldSalt) - 1.0f) * amplitude;
  // The index is raised in unsigned arithmetic because `floor_clamped` can return INT32_MAX, and
  // adding 1 to that as a signed number would overflow.
  const float hk1 =
      (2.0f * hash_unit(static_cast<std::int32_t>(static_cast<std::uint32_t>(k) + 1u), kHeldSalt) - 1.0f) * amplitude;
  const float m = ss((frac(a) - 0.75f) * 4.0f);
  return hk + m * (hk1 - hk);
}

Beast::Beast(std::uint8_t kind_code, float scale_factor, float variation_value)
    : proportions(beast::proportions(kind_code)), scale(scale_factor), variation(variation_value), kind(kind_code) {
  bones.fill(kIdentityMatrix);
  const Proportions& p = proportions;
  const float s = scale;
  // The order is fore −x, fore +x, hind −x, hind +x. `solve` depends on it: legs below 2 are fore
  // legs and even ones lie on the −x side.
  feet.anchors = {Anchor{-p.fore_x * s, p.fore_z * s}, Anchor{p.fore_x * s, p.fore_z * s},
                  Anchor{-p.hind_x * s, p.hind_z * s}, Anchor{p.hind_x * s, p.hind_z * s}};
  feet.reach = p.reach * s;
  float sum = 0.0f;
  for (const Anchor& a : feet.anchors) sum += std::hypot(a.x, a.z);
  feet.radius = sum / 4.0f;
  // Starting the smoothed angles at their rest values spares a new beast from easing in from 0.
  neck_pitch = p.neck_pitch;
  head_pitch = p.head_pitch;
  tail_lift = p.tail_lift;
}

BeastBones Beast::rest_pose(std::uint8_t kind) {
  // A beast solved once without time passing stands at rest: every smoothed value keeps its rest value and the
  // first solve plants the feet on their anchors.
  Beast b(kind, 1.0f, 0.0f);
  solve(b, 0.0f, BeastInput{});
  return b.bones;
}

// Moves every stored foot place and the last position by the same offset when the world's origin
// moves, so the feet stay planted relative to the ground. The next input must already be in the
// new coordinates, and the bone matrices keep the old ones until the next solve.
void Beast::shift_origin(Feet& feet, Vec3 offset) {
  feet.last_x += offset.x;
  feet.last_z += offset.z;
  for (FootState& f : feet.feet) {
    f.position = f.position + offset;
    f.start = f.start + offset;
    f.target = f.target + offset;
  }
}

// Height of the mouth above the ground under it, less a margin of 0.02 × scale, for a trial neck
// pitch and extra head pitch with no yaw. A positive result means the mouth is still clear. The
// base head pitch must match `g0` in `solve`, or the search there would settle on a pose other
// than the one it then targets.
float mouth_clearance(const Beast& beast, const BeastInput& input, Vec3 neck_base, Quat trunk, float neck_pitch,
                      float head_extra) {
  const Proportions& p = beast.proportions;
  const float s = beast.scale;
  const float g0 = 0.6f * p.head_pitch - 0.15f;
  const HeadBuild hb = build_head(p, s, neck_base, trunk, 0.0f, neck_pitch, 0.0f, g0 + head_extra);
  const Vec3 mouth = hb.joint + rotate(hb.head, Vec3{0, -p.mouth_drop * s, -p.head_length * s});
  return mouth.y - ground_at(input, mouth.x, mouth.z) - 0.02f * s;
}

// Advances the beast by `dt_in` and rewrites its bones: 0 trunk, 1 neck, 2 head, 3 and 4 ears, 5
// tail, 6 to 9 upper legs, 10 to 13 lower legs. The steps build on each other: the feet need the
// gait and heading, the trunk needs the feet's heights, and everything else needs the trunk. Call
// it once per time step, since each call moves the clock and the smoothed values on.
void Beast::solve(Beast& S, float dt_in, const BeastInput& raw) {
  // Values that are not finite read as 0; a position keeps the last finite one.
  BeastInput I = raw;
  // A negative or non-finite step counts as no time, which holds every smoothed value still.
  const float dt = std::isfinite(dt_in) && dt_in > 0.0f ? dt_in : 0.0f;
  I.x = finite_or(raw.x, S.feet.last_x);
  I.z = finite_or(raw.z, S.feet.last_z);
  I.y = finite_or(raw.y, finite_or(S.feet.feet[0].position.y, 0.0f));
  I.heading = finite_or(raw.heading, 0.0f);
  I.speed = finite_or(raw.speed, 0.0f);
  I.mode_time = finite_or(raw.mode_time, 0.0f);
  I.walk_speed = finite_or(raw.walk_speed, 0.0f);
  I.trot_speed = finite_or(raw.trot_speed, 0.0f);
  I.look_x = finite_or(raw.look_x, 0.0f);
  I.look_z = finite_or(raw.look_z, 0.0f);
  const std::uint8_t mode = raw.mode <= 7 ? raw.mode : 0;
  const Proportions& P = S.proportions;
  const float s = S.scale;
  const float H = P.ride_height * s;

  // 1–2: time and the lying state.
  S.clock += static_cast<double>(dt);
  const double t = S.clock;
  const float m = I.mode_time;
  const float T = P.lie_time;
  // On the first solve the beast takes its state at once instead of acting it out: it faces its
  // heading, and one that has been lying longer than `lie_time`, or is on its side, starts fully
  // down.
  if (S.started == 0) {
    S.heading = I.heading;
    if (mode == 4) {
      const float down = T < m ? 1.0f : 0.0f;
      S.lie_front = down;
      S.lie_back = down;
    }
    if (mode == 7) S.side = 1.0f;
  }
  // Lets a leftover lying amount run out in at most half a second.
  const auto relax = [&S, dt] {
    S.lie_front = std::max(S.lie_front - 2.0f * dt, 0.0f);
    S.lie_back = std::max(S.lie_back - 2.0f * dt, 0.0f);
  };
  if (mode == 4) {
    float f = ss(m / T);
    float b = f;
    // The front folds in the first 62% of the time and the back in the last 62%, overlapping in
    // the middle. With T = 2 the front goes down from 0 to 1.24 s and the back from 0.76 to 2 s.
    if (P.fold_front_first != 0) {
      f = ss(m / (0.62f * T));
      b = ss((m - 0.38f * T) / (0.62f * T));
    }
    // Taking the maximum means that a beast told to lie down again while half risen goes on from
    // where it is and does not jump up first.
    S.lie_front = std::max(S.lie_front, f);
    S.lie_back = std::max(S.lie_back, b);
    S.side = 0.0f;
    S.last_mode = 4;
  } else if (mode == 5) {
    // This mode leaves `last_mode` alone, so after lying down the timed rise stays chosen to its
    // end, even once both amounts are below 0.05.
    if (S.lie_front > 0.05f || S.lie_back > 0.05f || S.last_mode == 4) {
      const float t2 = 0.85f * T;
      float f = ss(m / t2);
      float b = f;
      // Rising reverses the order: the back comes up first and the front follows.
      if (P.fold_front_first != 0) {
        f = ss((m - 0.45f * t2) / (0.55f * t2));
        b = ss(m / (0.55f * t2));
      }
      // The minimum lets the lying amounts only fall while the beast rises.
      S.lie_front = std::min(S.lie_front, 1.0f - f);
      S.lie_back = std::min(S.lie_back, 1.0f - b);
    } else {
      relax();
    }
    S.side = 0.0f;
  } else {
    relax();
    // Falling onto the side takes 0.55 s; leaving mode 7 sets it upright at once.
    S.side = mode == 7 ? std::min(S.side + dt / 0.55f, 1.0f) : 0.0f;
    S.last_mode = mode;
  }
  const float lie = std::max(S.lie_front, S.lie_back);

  // 3: heading.
  follow(S.heading, S.heading + ov_base::wrap_angle_f32(I.heading - S.heading), I.speed > 2.0f ? 9.0f : 5.0f, dt);
  const float h = S.heading;

  // 4: gait.
  const Gait g = I.speed > 1.35f * I.trot_speed ? kGallop : (I.speed > 1.7f * I.walk_speed ? kTrot : kWalk);
  S.gait = GAITS[g];
  static constexpr std::array<float, 3> kLiftGain = {1.0f, 1.2f, 1.5f};
  const std::array<float, 3> strides = {P.stride_walk, P.stride_trot, P.stride_gallop};
  S.gait.stride = strides[g] * s;
  if (P.youth > 0.0f) S.gait.duty *= 0.86f;
  S.gait.lift = P.step_lift * s * kLiftGain[g];

  // 5: feet.
  const float h0 = ground_at(I, I.x, I.z);
  if (lie < 0.02f && S.side == 0.0f) {
    step_feet(S.feet, dt, FeetInput{I.ground, I.x, I.y, I.z, h}, S.gait);
  } else {
    // The feet stay where they are while the beast lies, and clearing the flags keeps an old
    // landing from being reported again.
    for (FootState& f : S.feet.feet) f.landed = 0;
  }
  S.started = 1;

  // 6: the heights under the two ends.
  const float L = (P.hind_z - P.fore_z) * s;
  const float sh = sin_f32(h);
  const float ch = cos_f32(h);
  float yf = 0.0f;
  float yb = 0.0f;
  // Lying, the trunk rests on the ground sampled half a trunk length ahead and behind, where
  // forward is (−sin h, −cos h). Standing, each end rides on the mean height of its two feet.
  if (lie > 0.02f) {
    yf = ground_at(I, I.x - sh * L / 2.0f, I.z - ch * L / 2.0f);
    yb = ground_at(I, I.x + sh * L / 2.0f, I.z + ch * L / 2.0f);
  } else {
    yf = (S.feet.feet[0].position.y + S.feet.feet[1].position.y) / 2.0f;
    yb = (S.feet.feet[2].position.y + S.feet.feet[3].position.y) / 2.0f;
  }

  // 7–9: motion weight, cycle, bob and the grazing dip.
  const float w = S.feet.speed <= 0.15f ? 0.0f : std::min(S.feet.speed / 0.6f, 1.0f);
  const float theta = kTwoPi * frac(S.feet.phase);
  static constexpr std::array<float, 3> kBob = {0.012f, 0.025f, 0.05f};
  const float amp = kBob[g] * P.ride_height * s * w;
  // A gallop rises and falls once per cycle. The other gaits dip twice per cycle and never lift
  // the trunk above its standing height.
  follow(S.bob, g == kGallop ? amp * sin_f32(theta) : -amp * std::fabs(cos_f32(theta)), 20.0f, dt);
  const float p_osc = g == kGallop ? 0.1f * w * sin_f32(theta + 1.2f) : 0.0f;
  follow(S.graze_dip, mode == 1 ? 0.14f * P.ride_height : 0.0f, 4.0f, dt);

  // 10–11: trunk heights, pitch and roll.
  const float front = (P.lying_height * s - H) * S.lie_front + yf + H - (1.0f - S.lie_front) * S.graze_dip * s + S.bob;
  const float back = (P.lying_height * s - H) * S.lie_back + yb + H + S.bob;
  follow(S.pitch, quadruped::atan2_f32(front - back, L) + p_osc, 14.0f, dt);
  float roll = g == kWalk ? 0.035f * w * sin_f32(theta) : 0.0f;
  float y = (front + back) / 2.0f;
  if (S.side > 0.0f) {
    const float ts = ss(S.side);
    // The variation decides which side the beast falls on, so one animal always picks the same
    // side. The height moves from standing to 0.9 of the half width above the ground.
    roll += S.variation > 0.5f ? 1.42f * ts : -1.42f * ts;
    y = h0 + 0.9f * P.half_width * s * ts + H * (1.0f - ts);
  }

  // 12: the young play.
  float buck = 0.0f;
  if (P.youth > 0.0f && lie < 0.02f && S.side == 0.0f && mode != 1 && mode != 4 && mode != 5) {
    // Time is cut into windows of 6 s, shifted by the variation. One draw per window decides
    // whether the animal plays, and play fills only the first 1.7 s: about four hops of 0.42 s,
    // each lower than the last as `decay` falls from 1 to about 0.23.
    const double q = 17.0 * static_cast<double>(S.variation) + t / 6.0;
    const std::int32_t k = floor_clamped(q);
    const float tau = 6.0f * frac(q);
    const float chance = mode == 6 ? 0.7f : (I.speed > 1.5f * I.walk_speed ? 0.7f : 0.3f);
    if (tau < 1.7f && chance * P.youth > hash_unit(k, kPlaySalt)) {
      const float j = sin_f32(kPi * frac(static_cast<double>(tau / 0.42f)));
      const float decay = 1.0f - tau / 2.2f;
      y += P.ride_height * s * j * decay * (is_lamb_kid_or_chick(S.kind) ? 0.2f : 0.09f);
      // A negative pitch lowers the front and throws up the hindquarters; lambs, kids and chicks
      // hop higher instead.
      if (!is_lamb_kid_or_chick(S.kind)) buck = -0.32f * j * decay;
    }
  }

  // 13: the trunk.
  const Quat R = yaw(h) * pitch_q(S.pitch + buck) * roll_q(roll);
  const Vec3 trunk{I.x, y, I.z};
  S.bones[0] = rotation_scale_translation(R, s, trunk);
  const Vec3 axis_x = rotate(R, Vec3{1, 0, 0});
  const Vec3 axis_z = rotate(R, Vec3{0, 0, 1});

  // 14: legs.
  for (std::size_t leg = 0; leg < 4; ++leg) {
    const bool fore = leg < 2;
    const float sigma = (leg % 2 == 0) ? -1.0f : 1.0f;
    const float lx = fore ? P.fore_x : P.hind_x;
    const float ly = fore ? P.fore_y : P.hind_y;
    const float lz = fore ? P.fore_z : P.hind_z;
    const float up = fore ? P.fore_upper : P.hind_upper;
    const float lo = fore ? P.fore_lower : P.hind_lower;
    const float U = up * s;
    const float Lw = lo * s;
    const Vec3 hip = trunk + rotate(R, Vec3{sigma * lx, ly, lz} * s);
    Vec3 foot = S.feet.feet[leg].position;
    const float l = fore ? S.lie_front : S.lie_back;
    if (S.side > 0.0f) {
      // On its side, the beast's legs stretch out along the body's own down axis at 0.97 of their
      // length, the fore and hind pairs slightly apart.
      const Vec3 out = hip + rotate(R, Vec3{0.05f * sigma, -0.97f * (up + lo), fore ? -0.08f : 0.08f} * s);
      foot = foot + (out - foot) * ss(S.side);
    } else if (l > 0.0f) {
      // The fraction of leg length by which the folded foot lies behind the hip: fore feet tuck
      // backward, hind feet forward.
      const float k = fore ? 0.55f * (P.fold_front_first != 0 ? 1.0f : 0.4f) : -0.5f;
      const Vec3 tuck_local{sigma * (lx + 0.02f), ly, lz + (up + lo) * k};
      Vec3 tuck = trunk + rotate(R, tuck_local * s);
      // The tuck point follows the trunk sideways but takes its height from the ground, so folded
      // feet do not sink on a slope.
      tuck.y = ground_at(I, tuck.x, tuck.z) + 0.04f * s;
      foot = foot + (tuck - foot) * ss(l);
    }
    Vec3 d = foot - hip;
    float n = length(d);
    if (!(n > 0.0f)) n = 1e-6f;
    // A foot out of reach is pulled in along the same line to just under full length; the leg then
    // ends short of it and does not stretch.
    const float longest = 0.999f * (U + Lw);
    if (n > longest) {
      d = d * (longest / n);
      n = longest;
    }
    // Finds the knee from the triangle of the two bones and the hip-to-foot line: `a` runs along
    // that line and `b` stands off it. With U = Lw = 0.5 and n = 0.8, a = 0.4 and b = 0.3. When
    // the foot is too near for the triangle to close, the root is taken of 0 and the leg stays
    // straight.
    const float a = (n * n + U * U - Lw * Lw) / (2.0f * n);
    const float b = std::sqrt(std::max(U * U - a * a, 0.0f));
    const Vec3 dn = d * (1.0f / n);
    // Fore knees bend forward and hind ones backward. Removing the part along the leg leaves the
    // bend at right angles to it.
    const Vec3 toward = fore ? -axis_z : axis_z;
    const Vec3 bend = unit_or_same(toward - dn * dot(toward, dn));
    const Vec3 knee = hip + dn * a + bend * b;
    const Vec3 end = hip + d;
    // A bone's y axis points from its far end back to its near end, and its x axis stays as close
    // to the trunk's as that allows, so the legs do not twist.
    const auto bone = [&](Vec3 from, Vec3 to) {
      const Vec3 by = unit_or_same(from - to);
      const Vec3 bx = unit_or_same(axis_x - by * dot(axis_x, by));
      return columns(bx, by, cross(bx, by), from, s);
    };
    S.bones[6 + leg] = bone(hip, knee);
    S.bones[10 + leg] = bone(knee, end);
  }

  // 15: neck and head targets.
  const Vec3 neck_base = trunk + rotate(R, Vec3{P.neck_x, P.neck_y, P.neck_z} * s);
  const float np = P.neck_pitch;
  const float hp = P.head_pitch;
  float rate = mode == 1 ? 3.5f : (mode == 2 ? 6.0f : 4.0f);
  // Holds neck pitch, neck yaw, head pitch and head yaw. The first branch that fits wins, so lying
  // on the side overrides every mode.
  std::array<float, 4> target{};
  if (S.side > 0.0f) {
    target = {-0.3f, 0.0f, -0.2f, 0.0f};
  } else if (mode == 1 && lie < 0.5f) {
    // Halves the range nine times to find the lowest neck pitch that keeps the mouth clear of the
    // ground, down to −0.85. From a start of 0.5 the range of 1.35 shrinks to about 0.003. If no
    // trial is clear, the neck keeps its starting pitch.
    const float g0 = 0.6f * hp - 0.15f;
    float hi = std::max(np, -0.85f);
    float lo = -0.85f;
    float ag = hi;
    for (int i = 0; i < 9; ++i) {
      const float mid = 0.5f * (lo + hi);
      if (mouth_clearance(S, I, neck_base, R, mid, 0.0f) > 0.0f) {
        ag = mid;
        hi = mid;
      } else {
        lo = mid;
      }
    }
    float e = 0.0f;
    if (mouth_clearance(S, I, neck_base, R, ag, 0.0f) > 0.0f) {
      float ehi = 0.0f;
      // The lowest extra pitch worth trying is the one that leaves the head at −1.3 rad from
      // level: trunk pitch + 0.65 × neck pitch + g0 + extra. With a neck at −0.8 and the others 0
      // that is −0.78.
      float elo = std::min(-0.65f * ag - 1.3f - S.pitch - g0, 0.0f);
      for (int i = 0; i < 9; ++i) {
        const float mid = 0.5f * (elo + ehi);
        if (mouth_clearance(S, I, neck_base, R, ag, mid) > 0.0f) {
          e = mid;
          ehi = mid;
        } else {
          elo = mid;
        }
      }
    }
    // Cutting off the negative half and cubing the rest makes short nibbles with pauses between
    // them.
    const float chew = std::max(sin_f32(static_cast<float>(9.0 * S.variation + 5.2 * t)), 0.0f);
    const float c = 0.12f * chew * chew * chew;
    target = {ag + 0.4f * c,
              held_noise(t, S.variation, 7.0, 0.12f) + 0.22f * sin_f32(static_cast<float>(6.0 * S.variation + 0.55 * t)),
              g0 + e + c, 0.0f};
    rate = 3.5f;
  } else if (mode == 2 && (I.look_valid & 1u) != 0) {
    // Bearing of the look point relative to the heading, with both differences negated because
    // forward is −z. It is held within 1.6 rad and shared out, 0.55 to the neck and 0.45 to the
    // head.
    const float phi = std::clamp(
        ov_base::wrap_angle_f32(quadruped::atan2_f32(-(I.look_x - I.x), -(I.look_z - I.z)) - h), -1.6f, 1.6f);
    target = {np + 0.3f, 0.55f * phi, hp + 0.25f, 0.45f * phi};
    rate = 6.0f;
  } else if (lie > 0.5f) {
    target = {np + 0.08f, held_noise(t, S.variation, 9.0, 0.55f),
              hp + 0.1f + 0.015f * sin_f32(static_cast<float>(3.0 * S.variation + 6.0 * t)), 0.0f};
  } else if (mode == 6 || I.speed > 0.9f * I.trot_speed) {
    target = {np + 0.05f, 0.0f, hp + 0.25f, 0.0f};
  } else if (I.speed > 0.15f) {
    target = {np - 0.1f + 0.05f * sin_f32(2.0f * theta), held_noise(t, S.variation, 6.0, 0.1f),
              hp + 0.02f * sin_f32(2.0f * theta + 1.0f), 0.0f};
  } else {
    // The different periods keep neck and head from all moving on at the same moment.
    target = {np + held_noise(t, S.variation, 8.0, 0.08f), held_noise(t, S.variation, 5.0, 0.35f), hp,
              held_noise(t, S.variation, 4.3, 0.2f)};
  }
  follow(S.neck_pitch, target[0], rate, dt);
  follow(S.neck_yaw, target[1], 0.8f * rate, dt);
  follow(S.head_pitch, target[2], 1.4f * rate, dt);
  follow(S.head_yaw, target[3], rate, dt);

  // 16: neck and head bones.
  const HeadBuild hb = build_head(P, s, neck_base, R, S.neck_yaw, S.neck_pitch, S.head_yaw, S.head_pitch);
  S.bones[1] = rotation_scale_translation(hb.neck, s, neck_base);
  S.bones[2] = rotation_scale_translation(hb.head, s, hb.joint);

  // 17: ears.
  for (int e = 0; e < 2; ++e) {
    const float sigma = e == 0 ? -1.0f : 1.0f;
    // The ears run on periods of 2.4 and 3.8 s with salts of their own, so they do not flick
    // together. A flick comes in about 35% of the periods and fills the first sixth, 0.4 s for the
    // faster ear.
    const double period = 3.1 + 0.7 * static_cast<double>(sigma);
    const double q = t / period + 13.0 * static_cast<double>(S.variation) + static_cast<double>(sigma);
    const std::int32_t k = floor_clamped(q);
    const std::uint32_t salt = e == 0 ? kEarSalt - kEarSideSalt : kEarSalt + kEarSideSalt;
    const float flick =
        hash_unit(k, salt) < 0.35f ? std::max(sin_f32(kPi * std::min(6.0f * frac(q), 1.0f)), 0.0f) : 0.0f;
    const float droop = (mode == 2 || mode == 6) ? P.ear_droop - 0.35f : P.ear_droop;
    const Quat rot = hb.head * yaw(e == 0 ? kPi : 0.0f) * pitch_q(0.5f * flick - droop) * roll_q(0.4f * flick * sigma);
    const Vec3 at = hb.joint + rotate(hb.head, Vec3{sigma * P.ear_x, P.ear_y, P.ear_z} * s);
    S.bones[3 + static_cast<std::size_t>(e)] = rotation_scale_translation(rot, s, at);
  }

  // 18: tail.
  float swish = 0.0f;
  float lift = P.tail_lift + (g == kGallop ? 0.5f : 0.0f);
  const std::uint8_t kind = S.kind;
  if (kind == 1 || kind == 4 || kind == 7 || kind == 10 || kind == 13) {
    const double q = t / 4.3 + 5.0 * static_cast<double>(S.variation);
    const float fq = frac(q);
    // The envelope rises over the first 15% of the 4.3 s period and falls over the last 15%, so
    // the swat starts and ends at rest whatever the phase of the sine.
    const float env =
        hash_unit(floor_clamped(q), kSwatSalt) < 0.55f ? ss(fq / 0.15f) * ss((1.0f - fq) / 0.15f) : 0.0f;
    swish = 0.6f * env * sin_f32(static_cast<float>(4.0 * S.variation + 3.4 * t));
    lift += 0.12f * env;
  } else if (kind == 0 || kind == 2) {
    const double q = t / 3.0 + 4.0 * static_cast<double>(S.variation);
    swish = hash_unit(floor_clamped(q), kSwishSalt) < 0.3f
                ? 0.12f * sin_f32(static_cast<float>(3.0 * S.variation + 7.0 * t))
                : 0.0f;
  } else if (kind == 6) {
    swish = 0.35f * sin_f32(static_cast<float>(t * (I.speed > 0.3f ? 5.0 : 9.0)));
  }
  // Lying on the side overrides the gait's and the swat's lift.
  if (S.side > 0.0f) lift = 0.4f;
  follow(S.tail_swish, swish, 10.0f, dt);
  follow(S.tail_lift, lift, 6.0f, dt);
  S.bones[5] = rotation_scale_translation(R * yaw(S.tail_swish) * pitch_q(S.tail_lift), s,
                                          trunk + rotate(R, Vec3{P.tail_x, P.tail_y, P.tail_z} * s));
}

}  // namespace ov_anim::beast
