// The wild animals' procedural poses, species by species, and the part transforms composed from them.
#include "ov_app/present/figures/wild_animals.hpp"

#include "ov_anim/animal_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov_app::animals {

using ov_anim::animal_kinds::PartSlot;
using ov_anim::animal_kinds::kWildParts;
using ov_anim::animal_kinds::wild_layout;
using ov_anim::animal_kinds::wild_species;

namespace {

using ov_anim::Vec3;
constexpr double kPosePi = std::numbers::pi;

// Counting from the floor keeps the result non-negative for negative x too: -0.3 gives 0.7. `hash`
// needs that, since its sine is negative half the time.
double fract(double x) { return x - std::floor(x); }
// Flat at both ends, so whatever it drives starts and stops without a jerk. It holds only for u in
// 0..1; callers limit u first.
double smooth(double u) { return u * u * (3.0 - 2.0 * u); }
double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// The hash H(n) the noise and windows draw from.
double hash(double n) { return fract(std::sin(78.233 * n + 1.7) * 43758.5453); }

// A value of ±A held for three quarters of each unit, gliding to the next in the last quarter.
double noise(double x, double amplitude) {
  // `hash` sees only the whole unit n, so the value unit n glides to is the one unit n + 1 starts
  // from, and there is no jump at the boundary.
  const double n = std::floor(x), f = x - n;
  const double a = amplitude * (2.0 * hash(n) - 1.0), b = amplitude * (2.0 * hash(n + 1.0) - 1.0);
  return a + (b - a) * smooth(clamp01(4.0 * (f - 0.75)));
}

// A window opening near the end of about two units in three.
double window(double x, double s) {
  const double n = std::floor(x), f = x - n;
  // The draw is made once per unit, so a window is either wholly there or wholly missing and
  // cannot vanish halfway.
  if (hash(n) > 0.65) return 0.0;
  // The first factor opens the window from s, the second closes it by the unit's end. With s = 0.7
  // it is fully open from 0.82 to 0.88 and back at 0 at 1, so neighbouring units join smoothly.
  return smooth(clamp01((f - s) / 0.12)) * smooth(clamp01((1.0 - f) / 0.12));
}

float f32(double v) { return static_cast<float>(v); }

// The settings before the switch are a base for every state; a case overwrites only what it moves.
// `rand1` shifts each wave and window, so animals with different values move out of step.
void rabbit(const PoseInput& in, WildPose& p) {
  const double r = in.rand1, t = in.t, tau = in.tau;
  auto& k = p.parts;
  // The eighth power narrows the sine to a brief flick from 0.15 up to 0.5. Cutting off the
  // negative half first matters: an even power would turn it into a second flick.
  k[2].pitch = f32(std::pow(std::max(std::sin(40.0 * r + 3.1 * tau), 0.0), 8.0) * 0.35 + 0.15);
  k[3].pitch = 0.15f;
  k[2].roll = -0.12f;
  k[3].roll = 0.12f;
  switch (in.state) {
    case 1: {
      // The two weights add up to 1: as the window opens, the pitches fade out and the turning of
      // part 1 fades in.
      const double w = window(t / 3.0 + 7.3 * r, 0.7), a = 1.0 - w;
      p.pitch = f32(-0.18 * a);
      k[1].pitch = f32(a * (0.07 * std::sin(14.0 * tau) - 0.45));
      k[1].yaw = f32(w * noise(11.1 * r + tau / 2.5, 0.3));
      k[6].pitch = f32(0.2 * a);
      break;
    }
    case 2:
    case 3: {
      const bool fleeing = in.state == 3;
      const double alpha = fleeing ? 2.0 * kPosePi * in.phase : 9.0 * t;
      // Lift and the pitches of parts 4 to 6 follow only the positive half of the sine, so each
      // hop is followed by an equal spell at ground level. The body pitch follows the cosine:
      // highest as the hop begins, level at its top.
      const double s = std::max(std::sin(alpha), 0.0);
      const double k1 = fleeing ? 0.32 : 0.18, k2 = fleeing ? 0.16 : 0.07, k3 = fleeing ? 1.0 : 0.15;
      p.pitch = f32(k1 * std::cos(alpha));
      k[1].pitch = -0.6f * p.pitch;
      p.lift = f32(k2 * s);
      k[4].pitch = f32(-0.5 * s);
      k[5].pitch = f32(-0.9 * s);
      k[6].pitch = f32(0.9 * s);
      k[3].pitch = f32(k3);
      if (fleeing) {
        k[2].roll = -0.1f;
        k[3].roll = 0.1f;
      }
      break;
    }
    // The dead keep just the base settings; `death_pose` lays the fall over them.
    case kWildDead:
      break;
    default: {
      const double w = window(7.3 * r + (t + 0.5) / 3.5, 0.55);
      p.pitch = f32(0.8 * w);
      p.lift = f32(0.025 * w);
      k[1].pitch = f32(-0.75 * w);
      k[1].yaw = f32(noise(11.1 * r + tau / 1.8, 0.5));
      k[5].pitch = f32(-0.65 * w);
      k[6].pitch = f32(-0.6 * w);
      break;
    }
  }
}

void deer(const PoseInput& in, WildPose& p) {
  const double r = in.rand1, t = in.t, tau = in.tau, phi = in.phase;
  auto& k = p.parts;
  // Odd ids show part 3, even ids shrink it to nothing. It is set ahead of the early returns so
  // that it holds in every gait.
  k[3].scale = (in.id & 1u) != 0 ? 1.0f : 0.0f;
  // A slow sine gates a fast one: the flicker runs for about a quarter of the slow cycle and is 0
  // otherwise.
  const double q = std::sin(9.0 * r + 0.8 * tau) > 0.7 ? 0.15 * std::sin(30.0 * r + 9.0 * tau) : 0.0;
  // g slides from 0, upright with part 1 turning about, to 1, part 1 pitched down to -2.4 and its
  // turning faded out.
  const auto graze = [&](double g) {
    k[1].pitch = f32(-1.95 * g - 0.45);
    k[2].pitch = f32(0.55 * g + 0.35 + 0.06 * g * std::sin(10.0 * r + 6.0 * tau));
    p.pitch = f32(-0.05 * g);
    k[4].pitch = f32(0.18 * g);
    k[5].pitch = f32(-0.05 * g);
    k[1].yaw = f32((1.0 - g) * noise(11.1 * r + tau / 3.0, 0.45));
    k[8].pitch = f32(q);
  };
  // Swimming is tested before the gaits, so it overrides every living state. A dead deer skips it
  // and does not paddle.
  if (in.swimming && in.state != kWildDead) {
    const double a = 10.0 * r + 5.0 * tau;
    k[4].pitch = f32(0.6 * std::sin(a));
    k[5].pitch = f32(0.6 * std::sin(a + kPosePi));
    k[6].pitch = f32(0.5 * std::sin(a + kPosePi / 2.0));
    k[7].pitch = f32(0.5 * std::sin(a + 3.0 * kPosePi / 2.0));
    k[1].pitch = -0.25f;
    k[2].pitch = 0.15f;
    k[8].pitch = -0.6f;
    p.pitch = 0.08f;
    p.lift = f32(0.02 * std::sin(a / 2.0));
    return;
  }
  // Only slow movement in state 2 walks; above a speed of 4 it shares the gallop of state 3. Parts
  // 4 to 7 swing a quarter of a cycle apart from one another.
  if (in.state == 2 && in.speed <= 4.0) {
    const double two_pi = 2.0 * kPosePi;
    k[4].pitch = f32(0.38 * std::sin(two_pi * (phi + 0.25)));
    k[5].pitch = f32(0.38 * std::sin(two_pi * (phi + 0.75)));
    k[6].pitch = f32(0.38 * std::sin(two_pi * phi));
    k[7].pitch = f32(0.38 * std::sin(two_pi * (phi + 0.5)));
    // Parts 1 and 2 take this nod with opposite signs, so their pitches add up to -0.05
    // throughout.
    const double b = 0.05 * std::sin(4.0 * kPosePi * phi);
    k[1].pitch = f32(b - 0.6);
    k[2].pitch = f32(0.55 - b);
    p.lift = f32(-0.015 * std::fabs(std::sin(4.0 * kPosePi * phi)));
    k[8].pitch = f32(q);
    return;
  }
  if (in.state == 2 || in.state == 3) {
    // Half the usual angle per unit of phase: one gallop cycle spans two units, where the walk's
    // leg cycle spans one. Parts 4 and 5 swing nearly together, 6 and 7 almost half a cycle later.
    const double a = kPosePi * phi;
    k[4].pitch = f32(0.85 * std::sin(a));
    k[5].pitch = f32(0.85 * std::sin(a + 0.25));
    k[6].pitch = f32(0.8 * std::sin(a + 0.9 * kPosePi));
    k[7].pitch = f32(0.8 * std::sin(a + 0.9 * kPosePi + 0.25));
    p.pitch = f32(0.12 * std::sin(a - 0.4));
    p.lift = f32(0.3 * std::max(std::sin(a + 0.6), 0.0));
    k[1].pitch = -0.8f * p.pitch - 0.35f;
    k[2].pitch = 0.4f;
    k[8].pitch = -1.9f;
    return;
  }
  switch (in.state) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      graze(1.0 - window(7.3 * r + t / 4.0, 0.7));
      break;
    default:  // alert (0 and 10), and any other state
      graze(0.0);
      break;
  }
}

void bird(const PoseInput& in, WildPose& p) {
  const bool crow = in.kind == 3;
  const double r = in.rand1, t = in.t, tau = in.tau;
  auto& k = p.parts;
  // Parts 2 and 3 mirror each other with opposite signs. Every state but 4 keeps these values.
  k[2].yaw = 1.45f;
  k[3].yaw = -1.45f;
  k[2].roll = 0.15f;
  k[3].roll = -0.15f;
  switch (in.state) {
    case 4: {
      // The crow beats 3.25 times per unit of tau, the other bird 7.5 times.
      const double f = std::sin(9.0 * r + kPosePi * (crow ? 6.5 : 15.0) * tau);
      k[2].yaw = 0.15f;
      k[3].yaw = -0.15f;
      k[2].roll = f32(0.1 - f);
      k[3].roll = f32(f - 0.1);
      p.pitch = 0.25f;
      k[4].pitch = 0.1f;
      p.lift = f32(0.02 * f);
      break;
    }
    case 1: {
      const double f = fract((crow ? 1.3 : 2.2) * t + 3.0 * r);
      if (f < 0.3) {
        // A half sine over the first 0.3 of each cycle: 0 at f = 0, 1 at f = 0.15, and 0 again at
        // f = 0.3, so the dip starts and ends at rest.
        const double m = std::sin(kPosePi * f / 0.3);
        p.pitch = f32(-0.55 * m);
        k[1].pitch = f32(-0.7 * m);
        k[4].pitch = f32(0.5 * m);
      } else {
        k[1].yaw = f32(noise(11.1 * r + tau / 0.7, 0.6));
      }
      break;
    }
    case 2:
    case 3: {
      const double s = std::max(std::sin(2.0 * kPosePi * in.phase), 0.0);
      p.pitch = f32(0.1 * s - 0.1);
      k[4].pitch = f32(0.3 * s);
      p.lift = f32(s * (crow ? 0.06 : 0.035));
      break;
    }
    default:
      k[1].yaw = f32(noise(11.1 * r + tau / 0.6, 0.9));
      break;
  }
}

void owl(const PoseInput& in, WildPose& p) {
  const double r = in.rand1, tau = in.tau;
  auto& k = p.parts;
  if (in.state == 4) {
    const double f = std::sin(9.0 * r + 2.0 * kPosePi * 3.2 * tau);
    // The body tips by -1.0 and part 1 turns back by 0.9, which cancels most of the tilt.
    p.pitch = -1.0f;
    k[1].pitch = 0.9f;
    k[2].yaw = 0.1f;
    k[3].yaw = -0.1f;
    k[2].roll = f32(-0.8 * f);
    k[3].roll = f32(0.8 * f);
    return;
  }
  k[1].yaw = f32(noise(11.1 * r + tau / 5.0, 1.6));
  k[1].roll = f32(0.12 * std::sin(5.0 * r + 0.37 * tau));
  k[2].yaw = 1.5f;
  k[3].yaw = -1.5f;
  k[2].roll = 1.25f;
  k[3].roll = -1.25f;
  p.lift = f32(0.004 * std::sin(7.0 * r + 1.4 * tau));
}

void fish(const PoseInput& in, WildPose& p) {
  const double r = in.rand1, tau = in.tau;
  auto& k = p.parts;
  if (in.state == 7) {
    // A single leap over 0.7 of t: the pitch runs from 0.9 to -0.9, and the limit holds it there
    // if the state lasts longer.
    const double u = clamp01(in.t / 0.7);
    p.pitch = f32(1.8 * (0.5 - u));
    k[1].yaw = f32(0.6 * std::sin(30.0 * tau));
    return;
  }
  const double v = in.speed;
  // The beat quickens with speed only up to 4 (rate 6 to 22), and the swing below widens only up
  // to a speed of 3 (0.35 to 0.65).
  const double w = std::sin(20.0 * r + (4.0 * std::min(v, 4.0) + 6.0) * tau);
  k[1].yaw = f32(w * (std::min(0.1 * v, 0.3) + 0.35));
  k[0].yaw = f32(-0.08 * w);
  p.lift = f32(0.03 * std::sin(6.0 * r + 0.9 * tau));
}

void frog(const PoseInput& in, WildPose& p) {
  auto& k = p.parts;
  if (in.state == 7) {
    const double u = clamp01(in.t / 0.7);
    // The kick ends before the leap does: full at u = 0.3125, back to 0 at u = 0.625, and held
    // there while the pitch goes on turning.
    const double s = std::sin(kPosePi * std::min(1.6 * u, 1.0));
    p.pitch = f32(1.2 * (0.5 - u));
    k[1].pitch = f32(-1.2 * s);
    k[2].pitch = f32(-0.8 * s);
    k[1].offset.z = f32(0.05 * s);
    return;
  }
  p.pitch = 0.3f;
  k[1].pitch = 0.25f;
  k[2].pitch = -0.3f;
  p.lift = f32(0.008 + 0.004 * std::max(std::sin(9.0 * in.rand1 + 4.0 * in.tau), 0.0));
}

void squirrel(const PoseInput& in, WildPose& p) {
  const double r = in.rand1, t = in.t, tau = in.tau;
  auto& k = p.parts;
  const double q = std::sin(5.0 * r + 0.9 * tau) > 0.5 ? 0.15 * std::sin(20.0 * r + 7.0 * tau) : 0.0;
  switch (in.state) {
    case 2:
    case 3: {
      const double a = 2.0 * kPosePi * in.phase;
      p.pitch = f32(0.25 * std::cos(a));
      p.lift = f32(0.06 * std::max(std::sin(a), 0.0));
      k[1].pitch = -0.5f * p.pitch;
      k[2].pitch = f32(0.3 * std::sin(a + 1.0) - 0.5);
      break;
    }
    case 8:
    case 10: {
      // u is how much the squirrel is on the move, full from a speed of 0.4. It fades the looking
      // about out and the running sway in, so slowing down brings no sudden change of pose.
      const double u = std::min(in.speed / 0.4, 1.0);
      // A tenth of a radian short of a quarter turn; states 8 and 10 face opposite ways along the
      // climb.
      p.pitch = in.state == 8 ? 1.4708f : -1.4708f;
      k[1].pitch = f32(-0.4 * (1.0 - u) - 0.3);
      k[1].yaw = f32((1.0 - u) * noise(11.1 * r + tau / 1.3, 0.8));
      k[2].pitch = f32(0.15 * u * std::sin(16.0 * tau) - 1.5 + (1.0 - u) * (q + 0.6));
      p.roll = f32(0.12 * u * std::sin(22.0 * tau));
      p.lift = 0.06f;
      break;
    }
    case 0:
      p.pitch = 0.75f;
      k[1].pitch = -0.6f;
      k[1].yaw = f32(noise(11.1 * r + tau / 1.1, 0.7));
      k[2].pitch = f32(q);
      break;
    default: {  // foraging: 1, 4, 5, 6, 7 and 9
      const double a = 1.0 - window(7.3 * r + t / 2.5, 0.7);
      p.pitch = f32(0.5 * a + 0.2);
      k[1].pitch = f32(a * (0.05 * std::sin(16.0 * tau) - 0.3));
      k[1].yaw = f32((1.0 - a) * noise(11.1 * r + tau / 1.5, 0.4));
      k[2].pitch = f32(q);
      break;
    }
  }
}

// The order of the product matters: yaw is outermost, so a heading turns the body after its pitch
// and roll and leaves its tilt relative to its own front unchanged.
ov_anim::Quat euler(float yaw, float pitch, float roll) {
  const ov_anim::Quat qy = ov_anim::quat_from_axis_angle({0.0f, 1.0f, 0.0f}, yaw);
  const ov_anim::Quat qp = ov_anim::quat_from_axis_angle({1.0f, 0.0f, 0.0f}, pitch);
  const ov_anim::Quat qr = ov_anim::quat_from_axis_angle({0.0f, 0.0f, 1.0f}, roll);
  return qy * qp * qr;
}

float mix(float a, float b, float s) { return a + (b - a) * s; }

}  // namespace

// Each species function writes over a default `WildPose`, so fields it leaves alone keep their
// defaults. Kind 0 and any unknown kind get the rabbit. The result depends on the input alone;
// nothing is remembered between calls.
WildPose wild_pose(const PoseInput& in) {
  WildPose pose;
  switch (in.kind) {
    case 1: deer(in, pose); break;
    case 2:
    case 3: bird(in, pose); break;
    case 4: owl(in, pose); break;
    case 5: fish(in, pose); break;
    case 6: frog(in, pose); break;
    case 7: squirrel(in, pose); break;
    default: rabbit(in, pose); break;
  }
  return pose;
}

WildPose blend_poses(const WildPose& from, const WildPose& to, float s) {
  WildPose out;
  out.lift = mix(from.lift, to.lift, s);
  out.pitch = mix(from.pitch, to.pitch, s);
  out.roll = mix(from.roll, to.roll, s);
  for (std::size_t k = 0; k < kWildParts; ++k) {
    const PartPose &a = from.parts[k], &b = to.parts[k];
    // The braces fill `PartPose` by position. Reordering its float fields would still compile and
    // swap the angles silently.
    out.parts[k] = {mix(a.pitch, b.pitch, s), mix(a.yaw, b.yaw, s), mix(a.roll, b.roll, s),
                    ov_anim::lerp(a.offset, b.offset, s), mix(a.scale, b.scale, s)};
  }
  return out;
}

// Changes the pose in place. Lift is added to, not set, so apply it once to a fresh pose; feeding
// its own result back would pile the lift up. `dead_time` must not be negative, as only its upper
// end is limited here.
DeathLook death_pose(WildPose& pose, std::uint8_t kind, float dead_time, float fall_side) {
  const double t = dead_time;
  const double s = smooth(std::min(t / 0.4, 1.0));
  // The fall takes 0.4 of dead time; a `fall_side` of 1 or -1 ends in a quarter turn to one side
  // or the other.
  pose.roll = f32(s * fall_side * kPosePi / 2.0);
  if (t > 0.4) {
    const double since = t - 0.4;
    // One small bounce after landing: the fading factor reaches 0 at 0.25, just as the first half
    // sine ends, so later ones never show. Midway, at 0.125, it adds 0.02.
    pose.lift += f32(std::max(std::sin(4.0 * since * kPosePi), 0.0) * 0.04 * std::max(1.0 - 4.0 * since, 0.0));
  }
  auto& k = pose.parts;
  const float out = f32(0.35 * s);
  switch (kind) {
    case 0:
      k[6].pitch = out;
      k[5].pitch = -out;
      break;
    case 1:
      pose.lift -= f32(0.05 * s);
      k[1].pitch = f32(-0.9 - 0.6 * s);
      k[4].pitch = k[5].pitch = out;
      k[6].pitch = k[7].pitch = -out;
      break;
    case 6:
      k[2].pitch = out;
      k[1].pitch = -out;
      break;
    default:
      break;
  }
  // The fade waits until 1.8 and is complete at 2.4. At 2.1 f is 0.5, so the second value returned
  // is 0.7 on its way from 1 to 0.4.
  const double f = smooth(clamp01((t - 1.8) / 0.6));
  return {f32(0.25 * f * wild_species(kind).sink), f32(1.0 - 0.6 * f)};
}

std::array<ov_anim::Mat4, kWildParts> compose_parts(std::uint8_t kind, const WildPose& pose, Vec3 at,
                                                    float heading, float visibility) {
  std::array<ov_anim::Mat4, kWildParts> parts;
  parts.fill(ov_anim::kIdentityMatrix);
  const ov_anim::Quat turn = euler(heading, pose.pitch, pose.roll);
  // Visibility shrinks the root, and through it every part, towards the animal's own place. The
  // lift is added in world units and does not shrink with size.
  const ov_anim::Mat4 root = ov_anim::rotation_scale_translation(turn, wild_species(kind).size * visibility,
                                                                 {at.x, at.y + pose.lift, at.z});
  const std::span<const PartSlot> layout = wild_layout(kind);
  // A parent must come before its children in the layout: its matrix is read here, and a later one
  // would still be the identity. Slots beyond the layout stay the identity.
  for (std::size_t k = 0; k < layout.size(); ++k) {
    const PartSlot& slot = layout[k];
    const PartPose& part = pose.parts[k];
    const ov_anim::Mat4 local =
        ov_anim::rotation_scale_translation(euler(part.yaw, part.pitch, part.roll), part.scale, slot.pivot + part.offset);
    // The product hands a parent's turn, place and scale down to its children, so a part scaled to
    // 0 takes its children with it.
    parts[k] = ov_anim::multiply(slot.parent ? parts[*slot.parent] : root, local);
  }
  return parts;
}

// The same walk as `compose_parts`, with pivots only: no root, turn or size, so the parts stand in
// the model's own space. It needs the same order of parents before children.
std::array<ov_anim::Mat4, kWildParts> rest_parts(std::uint8_t kind) {
  std::array<ov_anim::Mat4, kWildParts> parts;
  parts.fill(ov_anim::kIdentityMatrix);
  const std::span<const PartSlot> layout = wild_layout(kind);
  for (std::size_t k = 0; k < layout.size(); ++k) {
    const ov_anim::Mat4 local = ov_anim::translation(layout[k].pivot);
    parts[k] = layout[k].parent ? ov_anim::multiply(parts[*layout[k].parent], local) : local;
  }
  return parts;
}

}  // namespace ov_app::animals
