// The horse's neck and head (nodding with the gait, grazing, looking about when idle, leaning into turns), its
// ears (twitches and flicks, laid back at speed), and the three mane and three tail bones, spring chains that
// lag behind the body's bob and swish.
#include "ov_anim/horse_parts.hpp"
#include "ov_anim/quadruped_math.hpp"

#include <algorithm>
#include <cmath>

namespace ov_anim::horse_motion::parts {

using quadruped::kTwoPi;
using quadruped::lerp;
using quadruped::spring;
using quadruped::ss;
using quadruped::stiff_spring;

namespace {

constexpr std::uint32_t kNeckSalt = 2339578208u;
constexpr std::uint32_t kTailNoiseSalt = 31388092u;
constexpr std::uint32_t kTailSwingSalt = 627421246u;
constexpr std::uint32_t kManeSalt = 3531644516u;
constexpr std::uint32_t kGazeSalt = 1743545054u;

float time_f32(double t) { return static_cast<float>(t); }

// max(sin x, 0)^14: a short jerk near the top of the sine.
float twitch(float x) {
  // Clamping comes first because the even power would otherwise turn the negative half of the sine
  // into a second jerk. At sin x = 0.9 the result is already down to about 0.23.
  const float s = std::max(sin_f32(x), 0.0f);
  const float s2 = s * s;
  const float s4 = s2 * s2;
  const float s8 = s4 * s4;
  return s8 * s4 * s2;
}

}  // namespace

// The whole part of u picks a window, whose hash decides whether it fires at all; the fraction q
// shapes the pulse. With start at 0.6, the first ramp's argument goes from 0 to 1 over q 0.6 to
// 0.7, and the second's falls from 1 to 0 over q 0.9 to 1.
float window_pulse(double u, float chance, float start) {
  const double n = std::floor(u);
  const auto q = static_cast<float>(u - n);
  if (!(hash(quadruped::floor_i32(u), kWindowSalt) <= chance)) return 0.0f;
  return ss((q - start) / 0.1f) * ss((1.0f - q) / 0.1f);
}

// Blends the cosines of two gait rows by b.f. Each cosine crests where the phase equals its row's
// nod_phase, and a zero in grounded or move cancels the nod.
float nod_wave(const BodyFrame& b) {
  const auto wave = [&b](const GaitRow& r) { return r.nod * cos_f32(kTwoPi * r.nods * (b.phase - r.nod_phase)); };
  return b.grounded * b.move * lerp(wave(*b.row_a), wave(*b.row_b), b.f);
}

// Order matters here: neck slots 2 and 3 must be written before the mane reads them, and each tail
// spring after the first takes its target from the one before it, already advanced this frame.
void pose_head(QuadrupedMotion& m, const BodyFrame& b, float dt) {
  const double time = m.time;
  const float s = b.s;
  const float seed = m.seed;
  const float nw = nod_wave(b);

  // Neck and head.
  const float look = m.still ? 0.0f : b.grounded * (1.0f - m.graze_amount) * b.idle;
  const float wobble = 0.08f * look * noise(time_f32(0.21 * time), seeded_salt(b.seed_int, kNeckSalt));
  const float pitch_target = 0.3f * m.skid + 0.42f * m.swim_blend - 0.22f * m.jump_blend * (1.0f - m.rise) + wobble -
                             1.45f * b.grounded * m.graze_amount + nw - 0.015f * b.grounded * s;
  spring(m.neck_pitch, pitch_target, 14.0f, dt);
  const float n = m.neck_pitch.x;
  const double gu = time / 3.4 + 11.1 * static_cast<double>(seed);
  const std::int32_t gi = quadruped::floor_i32(gu);
  const float ga = 0.55f * (2.0f * hash(gi, kGazeSalt) - 1.0f);
  // gb is the value ga takes in the next period, so each period starts from the target the last
  // one was heading for. The unsigned addition wraps at the largest index, where a signed one
  // would overflow.
  const float gb = 0.55f * (2.0f * hash(static_cast<std::int32_t>(static_cast<std::uint32_t>(gi) + 1u), kGazeSalt) - 1.0f);
  const auto gq = static_cast<float>(gu - std::floor(gu));
  const float gaze = look * lerp(ga, gb, ss((gq - 0.7f) / 0.3f));
  spring(m.neck_yaw, std::clamp(0.14f * m.turn_rate, -0.3f, 0.3f) + gaze, 5.0f, dt);
  const float y = m.neck_yaw.x;
  // The neck pitch is split 62 to 38 over two bones. Settled at -1.45, it gives -0.899 - 0.75 =
  // -1.649 here and -0.551 in slot 3.
  m.angles[2] = {0.62f * n - 0.75f, 0.45f * y, 0.05f * b.grounded * b.idle * sin_f32(time_f32(0.7 * time))};
  m.angles[3] = {0.38f * n, 0.3f * y, 0.0f};
  // Subtracting about half of the nod and wobble offsets part of what the neck adds, so the head
  // swings less than the neck.
  m.angles[4] = {0.05f * m.graze_amount * sin_f32(time_f32(7.0 * time)) + 0.95f * m.graze_amount - 0.35f + 0.01f * s -
                     0.55f * nw - 0.5f * wobble - 0.3f * m.swim_blend - 0.15f * m.skid,
                 0.3f * y, 0.0f};

  // Ears.
  const float fast = ss((s - 7.0f) / 3.0f);
  const float back = 0.4f * fast;
  const float out = 0.15f * fast;
  if (m.still) {
    m.angles[5] = {back + 1.05f, 0.0f, out};
    m.angles[6] = {back + 1.05f, 0.0f, -out};
  } else {
    const float base = 40.0f * seed;
    const float calm = 1.0f - 0.6f * b.move;
    const float left_twitch = 0.45f * twitch(base + time_f32(2.3 * time)) + 1.05f;
    const float left_flick =
        calm * window_pulse(time / 5.5 + 7.3 * static_cast<double>(seed), 0.6f, 0.6f);
    const float right_twitch = 0.45f * twitch(base + 2.0f + time_f32(3.2 * time)) + 1.05f;
    // The shifts in time and seed put this ear about 2.83 windows ahead of the left one, so the
    // two draw different windows and their flicks don't line up.
    const float right_flick =
        calm * window_pulse((time + 3.1) / 5.5 + 7.3 * static_cast<double>(seed + 0.31f), 0.6f, 0.6f);
    m.angles[5] = {back + left_twitch + 0.45f * left_flick, 0.0f, out + 0.5f * left_flick};
    m.angles[6] = {back + right_twitch + 0.45f * right_flick, 0.0f, -(out + 0.5f * right_flick)};
  }

  // Mane.
  const float mane_base = std::min(0.045f * s, 0.55f);
  const float drag = 0.9f * std::min(0.07f * s, 1.0f);
  for (std::size_t i = 0; i < 3; ++i) {
    const float fi = static_cast<float>(i);
    float target = mane_base;
    if (!m.still) target += 0.03f * noise(fi + time_f32(1.7 * time), kManeSalt);
    stiff_spring(m.mane[i], target, 70.0f - 9.0f * fi, 5.0f - 0.6f * fi, -0.9f * m.bob_accel, dt);
    // Only the posed value is limited; the spring keeps its own unclamped state.
    const float w = std::clamp(m.mane[i].x, -0.25f, 1.1f);
    // Subtracting the neck's pitch stops the mane from turning with it. The first mane bone
    // cancels slot 2 alone, the other two cancel slots 2 and 3.
    const float neck = m.angles[2].x + (i > 0 ? m.angles[3].x : 0.0f);
    m.angles[7 + i] = {-0.4f * w - drag - neck, 0.0f, 0.65f + w};
  }

  // Tail.
  const float raise = std::min(0.07f * s, 0.9f) * (1.0f - m.swim_blend) + 0.9f * m.swim_blend;
  const float flow = (1.0f - m.swim_blend) * std::min(s / 6.0f, 1.0f) * b.move;
  const float tn = m.still ? 0.0f : noise(time_f32(3.1 * time), seeded_salt(b.seed_int, kTailNoiseSalt));
  const float g = -0.5f * m.bob_accel;
  const float phase = b.phase;
  // The sine lags by 0.15, 0.35 and 0.6 of a cycle along the three bones while its amplitude grows
  // from 0.1 to 0.3, so the wave travels towards the tip.
  spring(m.tail_pitch[0], -raise - 0.32f + 0.1f * flow * sin_f32(kTwoPi * (phase - 0.15f)), 10.0f, dt);
  const float p1 = m.tail_pitch[0].x;
  stiff_spring(m.tail_pitch[1],
               p1 + 0.22f * (1.0f - raise) + 0.2f * flow * sin_f32(kTwoPi * (phase - 0.35f)) + 0.06f * flow * tn, 55.0f,
               4.5f, g, dt);
  const float p2 = m.tail_pitch[1].x;
  stiff_spring(m.tail_pitch[2],
               p2 + 0.1f * (1.0f - raise) + 0.3f * flow * sin_f32(kTwoPi * (phase - 0.6f)) + 0.1f * flow * tn, 38.0f,
               3.2f, g, dt);
  const float p3 = m.tail_pitch[2].x;
  float s1 = 0.0f;
  if (!m.still) {
    const float w = window_pulse(time / 4.3 + 7.3 * static_cast<double>(seed + 0.5f), 0.75f, 0.72f);
    const float nu = b.move > 0.5f ? 6.0f : 1.6f;
    s1 = b.grounded * sin_f32(time_f32(static_cast<double>(nu) * time)) * (0.2f - 0.15f * b.move) +
         w * b.idle * sin_f32(time_f32(9.0 * time)) * 0.55f + m.swim_blend * sin_f32(time_f32(1.3 * time)) * 0.15f;
  }
  const float s2 = 0.14f * flow * sin_f32(kTwoPi * phase) + 0.08f * flow * noise(time_f32(2.3 * time), kTailSwingSalt);
  spring(m.tail_yaw[0], s1 + s2 + std::clamp(0.12f * m.turn_rate, -0.4f, 0.4f), 16.0f, dt);
  const float y1 = m.tail_yaw[0].x;
  stiff_spring(m.tail_yaw[1], 1.3f * y1, 55.0f, 4.5f, 0.0f, dt);
  const float y2 = m.tail_yaw[1].x;
  stiff_spring(m.tail_yaw[2], 1.25f * y2, 38.0f, 3.2f, 0.0f, dt);
  const float y3 = m.tail_yaw[2].x;
  // The springs hold accumulated angles, while each slot is relative to the bone before it, hence
  // the differences. Yaws of 0.2, 0.26 and 0.325 are written as 0.2, 0.06 and 0.065.
  m.angles[10] = {p1, 0.0f, y1};
  m.angles[11] = {p2 - p1, 0.0f, y2 - y1};
  m.angles[12] = {p3 - p2, 0.0f, y3 - y2};
}

}  // namespace ov_anim::horse_motion::parts
