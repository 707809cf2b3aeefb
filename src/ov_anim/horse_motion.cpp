/*
 * Advances one horse by one frame: step turns position, heading and speed into a blended gait row,
 * steps the hooves, works out the body waves and passes the result to the leg and head posing. The
 * state that outlives a frame sits in QuadrupedMotion, while a BodyFrame is built fresh on each
 * call and carries this frame's values to the posing functions. The order inside step matters: the
 * air and water state decides whether the hooves are stepped at all, anchors and gait parameters
 * must be set before the stepper runs, and the body waves read the phase it leaves behind. The
 * rider record and the footfalls are taken from those finished values.
 */
#include "ov_anim/horse_motion.hpp"

#include "ov_anim/horse_parts.hpp"
#include "ov_anim/quadruped_math.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim::horse_motion {

using quadruped::approach;
using quadruped::clamp01;
using quadruped::kPi;
using quadruped::kTwoPi;
using quadruped::lerp;
using quadruped::ss;

// Left and right rows of a pair differ only in bone numbers and in the sign of side and of both x
// values, so a change to one row belongs in its partner too. Negative z is ahead of the body: the
// front anchors lie at −0.665, the hind ones at +0.545.
const std::array<LegDef, 4> LEGS = {{
    {{13, 14, 15, 16, 17, 18}, {-0.17f, -0.665f}, -1.0f, {-0.17f, 1.42f, -0.48f}, {0.38f, 0.32f, 0.43f, 0.28f},
     0.63f, 0.42f, 0.0092358f, true, true},
    {{19, 20, 21, 22, 23, 24}, {0.17f, -0.665f}, 1.0f, {0.17f, 1.42f, -0.48f}, {0.38f, 0.32f, 0.43f, 0.28f},
     0.63f, 0.42f, 0.0092358f, true, true},
    {{25, 26, 27, 27, 28, 29}, {-0.17f, 0.545f}, -1.0f, {-0.17f, -0.16f, 0.28f}, {0.36f, 0.48f, 0.38f, 0.0f},
     0.44f, 0.72f, -0.1553345f, false, false},
    {{30, 31, 32, 32, 33, 34}, {0.17f, 0.545f}, 1.0f, {0.17f, -0.16f, 0.28f}, {0.36f, 0.48f, 0.38f, 0.0f},
     0.44f, 0.72f, -0.1553345f, false, false},
}};

// phase, duty, lift, knee_lift, peel, fold, sink, bobs, bob_phase, pitch_phase, flex, flex_phase, hip_roll, nod,
// nods, nod_phase
const std::array<GaitRow, 5> GAITS = {{
    {{0.25f, 0.75f, 0.0f, 0.5f}, 0.6f, 0.07f, 0.8f, 0.55f, 0.95f, 0.1f, 2, 0.05f, 0.25f, 0, 0, 0.035f, 0.05f, 2, 0.12f},
    {{0.5f, 1.0f, 0.0f, 0.5f}, 0.4f, 0.12f, 1.15f, 0.65f, 1.2f, 0.2f, 2, 0.45f, 0.25f, 0, 0, 0.02f, 0.015f, 2, 0.45f},
    {{0.22f, 1.44f, 0.0f, 0.22f}, 0.29f, 0.14f, 1.25f, 0.7f, 1.3f, 0.24f, 1, 0.865f, 0.06f, 0.06f, 0.9f, 0, 0.09f, 1,
     0.05f},
    {{0.34f, 1.47f, 0.0f, 0.11f}, 0.215f, 0.16f, 1.45f, 0.7f, 1.45f, 0.26f, 1, 0.84f, 0.1f, 0.12f, 0.88f, 0, 0.12f, 1,
     0.08f},
    {{0.5f, 1.0f, 0.0f, 0.5f}, 0.56f, 0.06f, 0.6f, 0, 0.5f, 0.05f, 2, 0.05f, 0.25f, 0, 0, 0.02f, 0.02f, 2, 0.45f},
}};

namespace {

constexpr std::uint32_t kSwaySalt = 1544867336u;
constexpr std::uint32_t kRestChoiceSalt = 2140900490u;

// A table of |speed| through four points at 2, 5.5, 8.5 and 12 m/s, constant outside.
float speed_table(float s, const std::array<float, 4>& values) {
  static constexpr std::array<float, 4> kAt = {2.0f, 5.5f, 8.5f, 12.0f};
  // Written as a negated comparison so that a NaN speed also ends here with the first value.
  if (!(s > kAt[0])) return values[0];
  for (std::size_t i = 1; i < 4; ++i) {
    // Linear between neighbouring points: for the strides, s = 7 lies halfway from 5.5 to 8.5 and
    // gives 3.9 + 1.1 · 0.5 = 4.45.
    if (kAt[i] >= s) return values[i - 1] + (values[i] - values[i - 1]) * (s - kAt[i - 1]) / (kAt[i] - kAt[i - 1]);
  }
  return values[3];
}
constexpr std::array<float, 4> kStride = {1.86f, 3.9f, 5.0f, 5.8f};
constexpr std::array<float, 4> kBobAmplitude = {0.02f, 0.06f, 0.09f, 0.12f};
constexpr std::array<float, 4> kPitchAmplitude = {0.015f, 0.02f, 0.06f, 0.09f};

// The whole part is removed in double, before narrowing, so a large clock keeps its fine steps.
// Negative input wraps upward: −0.25 gives 0.75.
float frac(double x) { return static_cast<float>(x - std::floor(x)); }

// Only a loud footfall restarts the 0.035 s window, so a run of quiet ones can't silence the next
// loud one. Four hooves landing in one frame give one loud and three quiet entries.
void add_footfall(QuadrupedMotion& m, Vec3 p) {
  const bool quiet = m.time - m.last_footfall < 0.035;
  if (!quiet) m.last_footfall = m.time;
  m.footfalls.push_back({p.x, p.y, p.z, quiet});
}

// Turns a hoof's world offset from the horse into the horse's own frame by undoing the heading.
// splash_at in step applies the opposite rotation.
Vec3 body_point(const QuadrupedMotion& m, std::size_t leg, Vec3 position, float h) {
  const float c = cos_f32(h);
  const float s = sin_f32(h);
  const beast::FootState& foot = m.feet.feet[leg];
  const Vec3 d = foot.position - position;
  return {d.x * c - d.z * s, d.y, d.x * s + d.z * c};
}

}  // namespace

// Adds three ramps, each going from 0 to 1, so the whole part names a gait and the fraction a
// blend: 3.5 m/s gives 0.5, halfway from walk to trot, and 10.2 m/s gives 1 + 1 + 0.5 = 2.5.
float gait_target(float speed) {
  if (speed < -0.05f) return 0.0f;
  const float s = std::fabs(speed);
  return ss(s - 3.0f) + ss(s - 6.5f) + ss((s - 9.6f) / 1.2f);
}

float stride_at(float s) { return speed_table(s, kStride); }

// The seed shifts the starting clock, 0.4 beginning at 20 s, so the time-driven idle motions of
// two horses don't coincide.
QuadrupedMotion::QuadrupedMotion(float seed_value, bool still_motion)
    : time(static_cast<double>(seed_value) * 50.0), seed(seed_value), still(still_motion) {
  footfalls.reserve(8);
  for (std::size_t j = 0; j < 4; ++j) feet.anchors[j] = legs[j].anchor;
  feet.reach = 0.66f;
  feet.radius = 0.6286419f;
}

void step(QuadrupedMotion& m, float dt, const MotionInput& in) {
  parts::BodyFrame b;
  const float speed = in.speed;
  const float s = std::fabs(speed);
  // Reaches 1 at 0.8 m/s and scales the gait waves; its complement drives the idle sway, so one
  // fades in as the other fades out.
  const float move = std::min(s / 0.8f, 1.0f);
  const float h = in.heading;
  const Vec3 pos = in.position;
  b.h = h;
  b.position = pos;
  b.s = s;
  b.speed = speed;
  b.backing = speed < -0.05f;
  b.move = move;
  b.fwd_move = speed > 0.0f ? move : 0.0f;
  b.idle = m.still ? 0.0f : 1.0f - move;
  b.seed_int = static_cast<std::uint32_t>(quadruped::floor_i32(static_cast<double>(std::floor(100.0f * m.seed))));

  // 1–3: clocks and smoothed rates.
  m.time += static_cast<double>(dt);
  // Kept from before the flag is set: on the first frame the stepper has not yet placed the
  // hooves, so a detachment then must use the anchors.
  const bool was_initialised = m.initialised;
  // Taking the previous values from the current input makes the first differences zero; otherwise
  // a horse placed on a hill would start with a huge vertical speed.
  if (!m.initialised) {
    m.initialised = true;
    m.last_heading = h;
    m.last_height = pos.y;
    m.last_speed = speed;
    m.gait_value = gait_target(s);
  }
  if (dt > 0.0f) {
    approach(m.turn_rate, quadruped::wrap(h - m.last_heading) / dt, 1.0f / 0.12f, dt);
    approach(m.vertical_speed, (pos.y - m.last_height) / dt, 1.0f / 0.04f, dt);
    approach(m.accel, (speed - m.last_speed) / dt, 1.0f / 0.1f, dt);
  }
  m.last_heading = h;
  m.last_height = pos.y;
  m.last_speed = speed;

  // 4: idle time; the footfalls of this frame start empty.
  m.idle_time = move < 0.05f ? m.idle_time + dt : 0.0f;
  m.footfalls.clear();

  // 5: air and water.
  m.air_time = in.airborne && !in.swimming ? m.air_time + dt : 0.0f;
  if (in.swimming) {
    m.water_time += dt;
    m.dry_time = 0.0f;
  } else {
    m.water_time = 0.0f;
    m.dry_time += dt;
  }
  const bool long_air = m.air_time > 0.06f && !in.swimming;
  const bool deep = in.swimming && m.water_time > 0.12f;
  const beast::FeetInput feet_input{in.ground, pos.x, pos.y, pos.z, h};
  // Runs once per detachment and stores the hooves in the horse's frame, so that they can travel
  // with the body from then on.
  if (!m.detached && (long_air || deep)) {
    m.detached = true;
    for (std::size_t j = 0; j < 4; ++j) {
      m.detached_feet[j] = was_initialised ? body_point(m, j, pos, h)
                                           : Vec3{m.feet.anchors[j].x, 0.0f, m.feet.anchors[j].z};
    }
  }
  // A jump ends as soon as the long air does, whereas leaving water needs 0.12 s on land, which
  // keeps a horse at the shoreline from switching back and forth.
  if (m.detached && !long_air && !deep && (m.jumped || (!in.swimming && m.dry_time >= 0.12f))) {
    m.detached = false;
    beast::replant_feet(m.feet, feet_input);
    if (m.jumped) {
      for (beast::FootState& foot : m.feet.feet) {
        add_footfall(m, foot.position);
        foot.planted_time = 0.0f;
      }
    }
  }
  // Must follow the landing block, which still reads the old flag. Once set, it lasts until the
  // hooves are replanted.
  m.jumped = m.detached && (m.jumped || long_air);

  // 6: blends.
  approach(m.jump_blend, long_air ? 1.0f : 0.0f, long_air ? 16.0f : 11.0f, dt);
  // Also covers the short dry wait before replanting, so the swimming pose doesn't fade while the
  // hooves are still detached.
  const bool held_for_water = deep || (m.detached && !m.jumped && (in.swimming || m.dry_time < 0.12f));
  approach(m.swim_blend, held_for_water ? 1.0f : 0.0f, 4.0f, dt);
  approach(m.rise, clamp01(m.vertical_speed / 5.0f + 0.5f), 12.0f, dt);
  approach(m.jump_pitch, m.rise > 0.5f ? 0.2f : -0.17f, 6.0f, dt);
  m.paddle_clock += static_cast<double>(dt * (0.35f * s + 0.9f));

  // 7: gait.
  const float target = gait_target(speed);
  const float max_change = 2.6f * dt;
  // Limits the change to 2.6 gaits a second, so going from walk (0) to gallop (3) takes about 1.15
  // s however abruptly the speed jumps.
  m.gait_value += std::clamp(target - m.gait_value, -max_change, max_change);
  const float k_floor = std::floor(m.gait_value);
  // Stops at 2 so that k + 1 never passes the gallop row into the backing row; a gait value of 3
  // becomes k = 2 with f = 1, the pure gallop.
  const std::size_t k = k_floor >= 2.0f ? 2 : (k_floor >= 1.0f ? 1 : 0);
  const float f = m.gait_value - static_cast<float>(k);
  if (b.backing) {
    b.row_a = &GAITS[kBackingRow];
    b.row_b = &GAITS[kBackingRow];
  } else {
    b.row_a = &GAITS[k];
    b.row_b = &GAITS[k + 1];
  }
  b.f = f;
  const GaitRow& ra = *b.row_a;
  const GaitRow& rb = *b.row_b;
  const float stride = b.backing ? 1.5f : stride_at(s);
  b.duty_uncapped = lerp(ra.duty, rb.duty, f);
  m.gait.stride = stride;
  // The cap holds the ground covered in a stance, stride times duty, to 1.32 m, twice the reach of
  // 0.66. At 8.5 m/s the stride is 5.0, so the canter's 0.29 becomes 0.264.
  m.gait.duty = std::min(b.duty_uncapped, 1.32f / stride);
  // A plain blend without wrapping, which is why the table holds phases above 1: from trot to
  // canter the front right goes from 1.0 to 1.44, while a stored 0.44 would make it run backwards.
  for (std::size_t j = 0; j < 4; ++j) m.gait.phase[j] = lerp(ra.phase[j], rb.phase[j], f);
  m.gait.lift = lerp(ra.lift, rb.lift, f);
  m.gait.min_planted = (b.backing || m.gait_value < 0.3f) ? 1.5f : -1.0f;
  m.gait.swing_ease = 0.8f * m.gait.duty;
  m.gait.turn_in_place = 1;
  m.gait.turn_step = 0.9f;
  b.peel = lerp(ra.peel, rb.peel, f);
  b.sink = lerp(ra.sink, rb.sink, f);
  b.fold = lerp(ra.fold, rb.fold, f);
  b.knee_lift = lerp(ra.knee_lift, rb.knee_lift, f);
  b.half_stance = std::min(0.5f * stride * m.gait.duty, 0.66f);

  // 8: slope.
  float height_target = 0.0f;
  float slope = 0.0f;
  if (in.ground != nullptr && !m.detached) {
    const float sh = sin_f32(h);
    const float ch = cos_f32(h);
    const float front = in.ground->height_at(pos.x - 0.6f * sh, pos.z - 0.6f * ch);
    const float back = in.ground->height_at(pos.x + 0.6f * sh, pos.z + 0.6f * ch);
    // Heights are sampled 0.6 m ahead and behind, hence the 1.2 m base. A front 0.3 m higher gives
    // atan(0.25), about 0.245, positive for uphill.
    slope = std::clamp(quadruped::atan2_f32(front - back, 1.2f), -0.4f, 0.4f);
    height_target = std::min((front + back) / 2.0f - pos.y, 0.1f);
  } else if (m.detached) {
    // Aiming the spring at its own value leaves no pull toward level, so the horse keeps the pitch
    // it took off with.
    slope = m.pitch_spring.x;
  }
  quadruped::spring(m.height_spring, height_target, 9.0f, dt);
  quadruped::spring(m.pitch_spring, in.swimming ? 0.0f : slope, 7.0f, dt);

  // 9: sliding stop.
  m.recent_top_speed = std::max(m.recent_top_speed - dt, s);
  // Both memories fade, top speed by 1 m/s and braking by 20 m/s² each second, so a slide can
  // still begin after the horse has slowed down.
  m.recent_decel = std::max(m.recent_decel - 20.0f * dt, -m.accel);
  // All three factors must be present: a recent speed above 6.5, braking above 3.5 and a present
  // speed below 5. The full 0.7 needs at least 9, at least 7 and at most 2.
  const float skid_target = (b.backing || m.detached)
                                ? 0.0f
                                : 0.7f * ss((m.recent_top_speed - 6.5f) / 2.5f) * ss((m.recent_decel - 3.5f) / 3.5f) *
                                      ss((5.0f - s) / 3.0f);
  approach(m.skid, skid_target, skid_target > m.skid ? 7.0f : 2.4f, dt);

  // 10: graze.
  approach(m.graze_amount, in.graze && s < 0.3f ? 1.0f : 0.0f, 2.0f, dt);

  // 11: anchors.
  const float p = m.pitch_spring.x;
  const float front_term = 1.2f * sin_f32(p) - 0.1f * b.fwd_move;
  const float hind_term = 1.05f * sin_f32(p) + 0.03f * b.fwd_move;
  // Each anchor is rebuilt from its rest value, so the offsets never pile up over frames. Grazing
  // splits the front pair: the left goes 0.24 m forward, the right 0.05 m back.
  m.feet.anchors[0].z = -0.665f - (front_term + 0.12f * m.skid + 0.24f * m.graze_amount);
  m.feet.anchors[1].z = -0.665f - (front_term + 0.12f * m.skid - 0.05f * m.graze_amount);
  m.feet.anchors[2].z = 0.545f - (hind_term + 0.34f * m.skid);
  m.feet.anchors[3].z = 0.545f - (hind_term + 0.34f * m.skid);

  // 12: stepping.
  b.grounded = 1.0f - std::max(m.jump_blend, m.swim_blend);
  if (!m.detached) beast::step_feet(m.feet, dt, feet_input, m.gait);

  // 13: body waves.
  const float phase = frac(m.feet.phase);
  b.phase = phase;
  // Ranges from −0.5 to 0.5 with its peak at bob_phase. The absolute value halves the sine's
  // period, so bobs counts the peaks per cycle.
  const auto bob_wave = [phase](const GaitRow& r) {
    return 0.5f - std::fabs(sin_f32(kPi * r.bobs * (phase - r.bob_phase)));
  };
  const auto pitch_wave = [phase](const GaitRow& r) { return cos_f32(kTwoPi * (phase - r.pitch_phase)); };
  const float swim_wave = sin_f32(static_cast<float>(2.2 * m.time));
  const float swim_wave1 = sin_f32(static_cast<float>(2.2 * m.time + 1.0));
  b.bob = b.grounded * speed_table(s, kBobAmplitude) * move * lerp(bob_wave(ra), bob_wave(rb), f) +
          0.035f * m.swim_blend * swim_wave;
  b.pitch_osc = b.grounded * speed_table(s, kPitchAmplitude) * move * lerp(pitch_wave(ra), pitch_wave(rb), f) +
                0.02f * m.swim_blend * swim_wave1;
  // Second difference of the bob, clamped because dividing by a short dt twice magnifies any jump.
  // With dt = 0 the old velocity and acceleration stay.
  if (dt > 0.0f) {
    const float v = (b.bob - m.bob_last) / dt;
    m.bob_accel = std::clamp((v - m.bob_velocity) / dt, -40.0f, 40.0f);
    m.bob_velocity = v;
  }
  m.bob_last = b.bob;

  // 14: a hind leg rests while the horse idles.
  float rest_target = 0.0f;
  if (!m.still && m.graze_amount < 0.3f && m.idle_time > 1.5f && !m.detached) {
    const double u = m.time / 13.0 + 7.3 * static_cast<double>(m.seed);
    const float pulse = parts::window_pulse(u, 0.7f, 0.38f);
    const std::int32_t n = quadruped::floor_i32(u);
    const std::size_t choice = hash(n, kRestChoiceSalt) < 0.5f ? 2 : 3;
    // The leg may change only once the previous rest has nearly faded; otherwise the weight shift
    // would jump across while a leg is still eased. A hoof that isn't planted gets no rest.
    if (m.rest_amount < 0.02f) {
      m.rest_leg = choice;
      rest_target = m.feet.feet[choice].planted != 0 ? pulse : 0.0f;
    } else if (choice == m.rest_leg && m.feet.feet[choice].planted != 0) {
      rest_target = pulse;
    }
  }
  // Settles into the rest slowly and leaves it about four times as fast, so the leg is soon back
  // when the horse moves off.
  approach(m.rest_amount, rest_target, rest_target > m.rest_amount ? 2.2f : 9.0f, dt);
  b.side = m.rest_leg == 2 ? 1.0f : -1.0f;

  // 15: sway.
  b.sway = b.grounded * 0.02f * b.idle *
           noise(static_cast<float>(0.13 * m.time), parts::seeded_salt(b.seed_int, kSwaySalt));

  // 16: body pose.
  b.pitch = m.pitch_spring.x + b.pitch_osc + m.jump_blend * m.jump_pitch + 0.1f * m.skid + 0.06f * m.swim_blend;
  const auto flex_wave = [phase](const GaitRow& r) { return r.flex * cos_f32(kTwoPi * (phase - r.flex_phase)); };
  b.flex = b.grounded * move * lerp(flex_wave(ra), flex_wave(rb), f) + 0.13f * m.skid +
           0.16f * m.jump_blend * (m.rise - 0.5f);
  b.roll = b.grounded * move * lerp(ra.hip_roll, rb.hip_roll, f) * sin_f32(kTwoPi * (phase - 0.55f)) +
           b.side * m.rest_amount * 0.05f;

  // 17: legs (they write the body angles and the root translation too).
  parts::pose_legs(m, b, dt);

  // 18: the rider record.
  const float body = m.height_spring.x + b.bob - m.lowering - 0.05f * m.skid;
  const float g = b.backing ? 0.0f : std::clamp(m.gait_value, 0.0f, 3.0f);
  const float mm = clamp01(b.grounded * move);
  // Neighbouring gaits share the weight linearly and the four sum to mm: g = 1.25 in full motion
  // gives 0.75 trot and 0.25 canter.
  const float w0 = std::max(0.0f, 1.0f - g) * mm;
  const float w1 = std::max(0.0f, 1.0f - std::fabs(g - 1.0f)) * mm;
  const float w2 = std::max(0.0f, 1.0f - std::fabs(g - 2.0f)) * mm;
  const float w3 = std::max(0.0f, g - 2.0f) * mm;
  // The rising trot runs once per cycle from phase 0.75: up within 0.32, held to 0.55, down by
  // 0.88, then seated. The trot bobs twice a cycle, so the rider rises on one bob and sits the
  // other.
  const float pu = frac(static_cast<double>(phase) - 0.75);
  float c = 0.0f;
  if (pu < 0.32f) {
    c = ss(pu / 0.32f);
  } else if (pu < 0.55f) {
    c = 1.0f;
  } else if (pu < 0.88f) {
    c = 1.0f - ss((pu - 0.55f) / 0.33f);
  }
  const float nw = parts::nod_wave(b);
  const float r = w3 + c * w1;
  RiderSync& rider = m.rider;
  // Takes out the full bob and adds back the share the seat follows: all of it at a stand or walk,
  // 0.15 of it at the top of a trot rise, a quarter at a gallop. The last two terms lift the seat
  // itself.
  rider.seat_height = body - b.bob +
                      b.bob * (1.0f - mm + w0 + w1 * (1.0f - 0.85f * c) + 0.95f * w2 + 0.25f * w3) +
                      0.085f * c * w1 + 0.1f * w3;
  rider.seat_forward = 0.06f * c * w1 + 0.025f * w2 * cos_f32(kTwoPi * (phase - 0.06f)) + 0.08f * w3;
  rider.seat_pitch = 0.08f * r - b.pitch_osc * (1.0f - 0.7f * r);
  rider.walk_sway = {0.04f * w0 * sin_f32(kTwoPi * phase), 0.05f * w0 * cos_f32(kTwoPi * phase)};
  rider.lean = 0.015f * w0 * cos_f32(2.0f * kTwoPi * phase) + 0.02f + w1 * (0.12f * c + 0.1f) +
               w2 * (0.12f - 1.2f * b.pitch_osc) + w3 * (0.52f - 0.25f * b.pitch_osc) - 0.15f * m.skid;
  rider.post = r;
  // The clamp limits only the part that answers the horse's nod; the constant gallop term is added
  // outside it.
  rider.nod = 0.12f * w3 + std::clamp(-(0.35f * w0 + 0.1f * w1 + 0.5f * w2 + 0.45f * w3) * nw, -0.06f, 0.06f);
  rider.gait = g;
  rider.motion = mm;

  // 19: head, neck, ears, mane and tail.
  parts::pose_head(m, b, dt);

  // 20: footfalls.
  if (s > 0.6f && !m.detached) {
    // Landings from a jump were already added in section 5, so a landing frame can hold both
    // kinds.
    for (const beast::FootState& foot : m.feet.feet) {
      if (foot.landed != 0) add_footfall(m, foot.position);
    }
  }
  if (m.swim_blend > 0.5f) {
    const float ch = cos_f32(h);
    const float sh = sin_f32(h);
    const auto splash_at = [&](std::size_t leg) {
      const beast::Anchor a = m.legs[leg].anchor;
      return Vec3{pos.x + a.x * ch + a.z * sh, pos.y, pos.z - a.x * sh + a.z * ch};
    };
    // The two offsets are half a cycle apart, so the front legs splash in turn. Comparing whole
    // cycle numbers gives one splash per leg and cycle whatever the frame length.
    const std::int64_t n0 = quadruped::floor_i64(m.paddle_clock + 0.5);
    if (n0 != m.splash[0]) {
      m.splash[0] = n0;
      add_footfall(m, splash_at(0));
    }
    const std::int64_t n1 = quadruped::floor_i64(m.paddle_clock + 1.0);
    if (n1 != m.splash[1]) {
      m.splash[1] = n1;
      add_footfall(m, splash_at(1));
    }
  }
}

}  // namespace ov_anim::horse_motion
