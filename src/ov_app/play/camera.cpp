#include "ov_app/play/camera.hpp"

#include "ov_app/present/figures/bubbles_sight.hpp"
#include "ov_base/angle.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/net/replica/event_wire.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/horse_events.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_app::play {
namespace {

namespace combat = ov_sim::systems::combat;

struct Rumble {
  float a, b, c;
};

void offer(RumbleRequest& request, Rumble r) {
  if (request.on == 0 || r.a * (r.b + r.c) > request.weight()) request = {1, r.a, r.b, r.c};
}

void reset_shake(ShakeValues& s) {
  s.shake = s.shake_b = s.dip = s.lift = 0.0;
  s.death_fall = -1.0;
}

void add_shake(ShakeValues& s, double amount) { s.shake = std::min(s.shake + amount, 1.0); }

double smoothstep(double x) { return x * x * (3.0 - 2.0 * x); }

double ease(double dt, double k) { return 1.0 - ov_base::exp(-k * dt); }

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 scaled(const Vec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
Vec3 between(const Vec3& from, const Vec3& to) { return {to[0] - from[0], to[1] - from[1], to[2] - from[2]}; }

bool solid_at(const ov_sim::ground::WorldAccess& world, const Vec3& p, double radius) {
  return world.in_ground(p[0], p[1] - radius, p[2]) || world.in_ground(p[0], p[1] + radius, p[2]);
}

// The shoulder a boom of `distance` hangs from: out to the side by `side` and up, both by `motion`, and in
// towards the pivot for a short boom.
Vec3 shoulder_point(const Vec3& pivot, double yaw, double distance, double side, double motion) {
  const double k = std::min(0.5 * distance, 1.0);
  const double f = side * 0.6 * k * motion;
  return add(pivot, {ov_base::cos(yaw) * f, 0.35 * k * motion, -ov_base::sin(yaw) * f});
}

// Metres the rider's eye moves to the horse's left and upwards.
constexpr double kSaddleEyeSide = 0.34;
constexpr double kSaddleEyeRise = 0.14;

// The steepest a look may go up or down, as the player's own look.
constexpr double kAimPitchLimit = 1.45;

Vec3 lerp(const Vec3& a, const Vec3& b, double w) {
  return {a[0] + (b[0] - a[0]) * w, a[1] + (b[1] - a[1]) * w, a[2] + (b[2] - a[2]) * w};
}

// The seat's eye as shown, eased from the one shown when the seat's kind last changed.
Vec3 shown_seat_eye(const CameraState& camera) {
  return camera.seat_fade >= 1.0 ? camera.seat.eye : lerp(camera.seat_from, camera.seat.eye, smoothstep(camera.seat_fade));
}

// Moves the seat blend and the seat's eye on by `dt` and returns the seat's eye to show. A seat taken from on
// foot starts at its own eye (the blend brings it in); a seat whose kind changes while the eye is on or near
// it eases from the eye shown a moment ago.
Vec3 ease_seat(CameraState& camera, const std::optional<BoatSeat>& seat, double dt) {
  const double step = dt / kSeatEase;
  if (seat) {
    if (camera.seat_blend <= 0.0) {
      camera.seat_fade = 1.0;
    } else if (seat->kind != camera.seat.kind) {
      camera.seat_from = shown_seat_eye(camera);
      camera.seat_fade = 0.0;
    }
    camera.seat = *seat;
    camera.seat_blend = std::min(camera.seat_blend + step, 1.0);
  } else {
    camera.seat_blend = std::max(camera.seat_blend - step, 0.0);
  }
  camera.seat_fade = std::min(camera.seat_fade + step, 1.0);
  return shown_seat_eye(camera);
}

}  // namespace

std::optional<FeltEvent> felt_event(const ov_sim::events::Event& event) {
  if (const auto* e = event.get<combat::BlowLanded>()) {
    return FeltEvent{.kind = 5, .first = e->attacker, .second = e->target, .amount = e->damage, .flag = e->marked};
  }
  if (const auto* e = event.get<combat::BlowBlocked>()) return FeltEvent{.kind = 16, .first = e->defender, .second = e->attacker};
  if (const auto* e = event.get<combat::BlowParried>()) return FeltEvent{.kind = 17, .first = e->defender, .second = e->attacker};
  if (const auto* e = event.get<combat::GuardBroken>()) return FeltEvent{.kind = 18, .first = e->defender, .second = e->attacker};
  if (const auto* e = event.get<combat::PlayerHurt>()) return FeltEvent{.kind = 19, .first = e->player, .amount = e->damage};
  if (const auto* e = event.get<ov_sim::systems::collision::Landed>()) {
    return FeltEvent{.kind = 28, .first = e->id, .amount = e->speed};
  }
  if (const auto* e = event.get<ov_sim::systems::collision::Splashed>()) {
    return FeltEvent{.kind = 29, .first = e->id, .amount_b = e->strength};
  }
  if (const auto* e = event.get<combat::PlayerDied>()) return FeltEvent{.kind = 31, .first = e->player};
  if (const auto* e = event.get<ov_sim::systems::horse::Dismounted>()) {
    return FeltEvent{.kind = 35,
                     .first = static_cast<std::uint32_t>(e->rider),
                     .second = static_cast<std::uint32_t>(e->horse),
                     .flag_byte = static_cast<std::uint8_t>(e->thrown ? 1 : 0)};
  }
  if (const auto* e = event.get<combat::PlayerDowned>()) return FeltEvent{.kind = 45, .first = e->player};
  if (const auto* e = event.get<ov_sim::systems::acts::Revived>()) return FeltEvent{.kind = 46, .first = e->player};
  if (const auto* e = event.get<ov_sim::net::replica::BackInFight>()) return FeltEvent{.kind = 55, .first = e->player};
  if (const auto* e = event.get<ov_sim::systems::acts::PlayerWoke>()) {
    return FeltEvent{.kind = 103, .first = e->player, .heading = e->heading};
  }
  // A fallen knight who gave up his pack rises where he wakes: the same wake for the view as a sleeper's.
  if (const auto* e = event.get<ov_sim::systems::acts::WokeUp>()) {
    return FeltEvent{.kind = 48, .first = e->player, .heading = e->heading};
  }
  return std::nullopt;
}

void feel_event(const FeltEvent& e, std::uint32_t player, RumbleRequest& rumble, ShakeValues& s, double& look_yaw,
                double& look_pitch) {
  const bool first = e.first == player;
  const bool second = e.second == player;
  switch (e.kind) {
    case 5:
      if (!first) return;
      offer(rumble, e.flag || e.amount >= 40.0 ? Rumble{0.08f, 0.5f, 0.5f} : Rumble{0.08f, 0.2f, 0.5f});
      add_shake(s, e.amount / 250.0 + 0.18);
      return;
    case 16:
      if (second) {
        offer(rumble, {0.08f, 0.4f, 0.2f});
      } else if (first) {
        offer(rumble, {0.12f, 0.5f, 0.3f});
      }
      if (first) {
        add_shake(s, 0.3);
      } else if (second) {
        add_shake(s, 0.22);
      }
      return;
    case 17:
      if (!first) return;
      offer(rumble, {0.18f, 0.7f, 0.6f});
      add_shake(s, 0.35);
      return;
    case 18:
      if (first) {
        offer(rumble, {0.3f, 1.0f, 0.6f});
        add_shake(s, 0.6);
      } else if (second) {
        add_shake(s, 0.4);
      }
      return;
    case 19:
      if (!first) return;
      offer(rumble, {0.25f, 0.9f, 0.5f});
      s.lift = 1.0;
      add_shake(s, 0.5);
      return;
    case 28:
      if (!first) return;
      if (e.amount > 6.0) offer(rumble, {0.1f, 0.4f, 0.2f});
      s.dip += -0.35 * std::min(e.amount, 10.0);
      return;
    case 29:
      if (!first) return;
      offer(rumble, {0.12f, 0.4f, 0.3f});
      s.dip += -0.35 * std::min(2.0 + 4.0 * e.amount_b, 10.0);
      return;
    case 31:
    case 45:
      if (!first) return;
      offer(rumble, e.kind == 31 ? Rumble{0.6f, 1.0f, 1.0f} : Rumble{0.5f, 1.0f, 0.8f});
      if (s.death_fall < 0.0) s.death_fall = 0.0;
      return;
    case 35:
      if (first && e.flag_byte == 1) offer(rumble, {0.35f, 1.0f, 0.6f});
      return;
    case 46:
    case 55:
      if (!first) return;
      reset_shake(s);
      if (e.kind == 55) look_pitch = 0.0;
      return;
    case 48:
    case 103:
      if (!first) return;
      reset_shake(s);
      look_yaw = e.heading;
      look_pitch = 0.0;
      return;
    default:
      return;
  }
}

double sweep_free_fraction(SweepContext& context, const Vec3& from, const Vec3& to, double radius, double step,
                           std::vector<Obstacle>& obstacles) {
  const Vec3 delta = between(from, to);
  const double v = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  if (v < 1e-6) return 1.0;
  obstacles.clear();
  const Vec3 mid = add(from, scaled(delta, 0.5));
  context.world.solids_near(mid[0], mid[2], 0.5 * v + radius + 1.5, context.scratch);
  for (const ov_sim::ground::Solid& solid : context.scratch) {
    if (ov_sim::systems::collision::is_open_door(solid, context.open_doors)) continue;
    const double height = ov_sim::systems::collision::solid_height(solid);
    const double top = std::isfinite(height) ? solid.base + height : solid.base + 10000.0;
    obstacles.push_back({solid.x, solid.z, solid.radius, solid.base, top});
  }
  double best = 1.0;
  for (const Obstacle& o : obstacles) {
    const double t =
        bubbles::segment_cylinder_entry(from, delta, o.x, o.z, o.radius + radius, o.bottom - radius, o.top + radius);
    best = ov_base::min_num(best, t);
  }
  const auto n = std::max<std::int64_t>(ov_base::saturating_cast<std::int64_t>(std::ceil(v / step)), 2);
  if (solid_at(context.world, from, radius)) return best;
  for (std::int64_t j = 1; j <= n; ++j) {
    const double t = static_cast<double>(j) / static_cast<double>(n);
    // The end point is probed too: a path that ends in the ground is not free, and the next leg of a march
    // would start inside it, where only the cylinders count.
    if (t > best) break;
    if (!solid_at(context.world, add(from, scaled(delta, t)), radius)) continue;
    double lo = static_cast<double>(j - 1) / static_cast<double>(n);
    double hi = t;
    for (int k = 0; k < 8; ++k) {
      const double m = 0.5 * (lo + hi);
      (solid_at(context.world, add(from, scaled(delta, m)), radius) ? hi : lo) = m;
    }
    best = std::min(best, lo);
    break;
  }
  return std::max(best, 0.0);
}

double boom_length(const Vec3& pivot, double yaw, double pitch, double distance, double side, SweepContext& context,
                   std::vector<Obstacle>& obstacles, double motion) {
  const Vec3 shoulder = shoulder_point(pivot, yaw, distance, side, motion);
  if (sweep_free_fraction(context, pivot, shoulder, 0.2, 0.25, obstacles) < 1.0) return 0.0;
  const Vec3 dir{ov_base::sin(yaw) * ov_base::cos(pitch), -ov_base::sin(pitch), ov_base::cos(yaw) * ov_base::cos(pitch)};
  const Vec3 end = add(shoulder, scaled(dir, distance));
  return distance * sweep_free_fraction(context, shoulder, end, 0.2, 0.25, obstacles);
}

AimOverride cast_aim(SweepContext* context, const Vec3& camera, double yaw, double pitch, const Vec3& eye,
                     std::vector<Obstacle>& obstacles) {
  const Vec3 forward{-ov_base::sin(yaw) * ov_base::cos(pitch), ov_base::sin(pitch),
                     -ov_base::cos(yaw) * ov_base::cos(pitch)};
  // What lies between the camera and the knight is not what he aims at: the ray starts level with his eye.
  const Vec3 to_eye = between(camera, eye);
  const double first = std::max(0.0, to_eye[0] * forward[0] + to_eye[1] * forward[1] + to_eye[2] * forward[2]);
  const double last = first + kAimRange;
  double reach = last;
  // Fine steps near the knight, where the aim point matters most, coarser ones farther out.
  double from = first;
  double length = 4.0;
  double step = 0.25;
  while (context != nullptr && from < last) {
    const double span = std::min(length, last - from);
    const double free = sweep_free_fraction(*context, add(camera, scaled(forward, from)),
                                            add(camera, scaled(forward, from + span)), 0.0, step, obstacles);
    if (free < 1.0) {
      reach = from + free * span;
      break;
    }
    from += span;
    length = std::min(2.0 * length, 16.0);
    step = 1.0;
  }
  const Vec3 d = between(eye, add(camera, scaled(forward, reach)));
  const double level = std::sqrt(d[0] * d[0] + d[2] * d[2]);
  AimOverride aim{.present = true};
  if (level + std::fabs(d[1]) < 1e-4) {
    // The aim point is the eye itself: the view's own direction.
    aim.yaw = ov_base::atan2(-forward[0], -forward[2]);
    aim.pitch = ov_base::asin(std::clamp(forward[1], -1.0, 1.0));
  } else {
    aim.yaw = ov_base::atan2(-d[0], -d[2]);
    aim.pitch = ov_base::atan2(d[1], level);
  }
  aim.pitch = std::clamp(aim.pitch, -kAimPitchLimit, kAimPitchLimit);
  return aim;
}

std::optional<std::array<double, 2>> aimed_look(const AimOverride& aim, double look_yaw, double look_pitch) {
  if (!aim.present) return std::nullopt;
  const double yaw = look_yaw + ov_base::wrap_angle(aim.yaw - aim.look_yaw);
  const double pitch = std::clamp(aim.pitch + (look_pitch - aim.look_pitch), -kAimPitchLimit, kAimPitchLimit);
  return std::array{yaw, pitch};
}

bool showcase_act(const ov_sim::resources::PlayerInput& r) {
  return r.move_x != 0.0 || r.move_y != 0.0 || r.command != ov_sim::resources::kNoCommand || r.block || r.attack ||
         r.attack_pressed || r.jump || r.dodge || r.interact_pressed || r.call_horse || r.sheathe || r.weapon_chosen;
}

void start_showcase(CameraState& camera, bool third_person) {
  Showcase& show = camera.showcase;
  show.on = true;
  show.time = show.blend = show.yaw = 0.0;
  show.act_seen = false;
  if (!third_person) camera.boom = 0.0;
}

void end_showcase(CameraState& camera, bool third_person) {
  camera.showcase.on = false;
  camera.showcase.blend = 0.0;
  if (!third_person) camera.boom = 0.0;
}

void move_camera(CameraState& camera, const ViewInput& view, double look_yaw, double look_pitch, double dt,
                 SweepContext* context) {
  ViewMotion& m = camera.motion;
  ShakeValues& s = camera.shake;
  camera.aim = {};
  m.time += dt;
  const double t = m.time;
  const Vec3 seat_eye = ease_seat(camera, view.seat, dt);
  const double seated = smoothstep(camera.seat_blend);
  // Walking bob.
  const bool walking = !view.riding && !view.seat && view.on_ground && view.controls && !view.in_water &&
                       !view.staggering;
  const double bob_target = walking ? std::min(view.speed / camera.bob_speed, 1.5) : 0.0;
  m.bob_amp += (bob_target - m.bob_amp) * std::min(10.0 * dt, 1.0);
  if (bob_target > 0.05) {
    const double before = std::floor(m.bob_phase / ov_base::kPi);
    m.bob_phase += dt * (1.2 * view.speed + 4.0);
    m.step = std::floor(m.bob_phase / ov_base::kPi) != before;
  } else {
    m.step = false;
  }
  const double amp = view.view_bob ? m.bob_amp : 0.0;
  // Sprint lean.
  const double lean_target = view.sprinting && view.speed > 6.0 && view.controls ? 1.0 : 0.0;
  m.lean += (lean_target - m.lean) * ease(dt, 6.0);
  // Landing spring, in fixed substeps so that it does not depend on the frame rate.
  for (double left = dt; left > 0.0;) {
    const double h = std::min(left, 1.0 / 60.0);
    s.dip += h * (-160.0 * m.dip_offset - 16.0 * s.dip);
    m.dip_offset += h * s.dip;
    left -= h;
  }
  s.shake = std::max(s.shake - 2.2 * dt, 0.0);
  s.lift = std::max(s.lift - 5.0 * dt, 0.0);
  m.crouch += ((view.crouching ? 1.0 : 0.0) - m.crouch) * ease(dt, 20.0);
  // Offsets.
  const double sn = ov_base::sin(m.bob_phase);
  const double cs = ov_base::cos(m.bob_phase);
  const double strength = s.shake * s.shake * view.camera_shake;
  const double foot_eye =
      view.riding ? camera.ride_eye : camera.stand_eye + (camera.crouch_eye - camera.stand_eye) * m.crouch;
  double eye = foot_eye + amp * (0.06 + 0.04 * m.lean) * std::fabs(sn) + m.dip_offset;
  double roll = amp * 0.012 * cs * m.lean +
                strength * 0.06 * (0.6 * ov_base::sin(29.0 * t + 4.0) + 0.4 * ov_base::sin(66.7 * t + 6.8));
  double pitch_add = 0.0;
  // Without the view bob the boat's tilt and the shoulder's offsets move the view less.
  const double motion = view.view_bob ? 1.0 : 0.3;
  // The boat's tilt, seen along the look; eased in and out with the seat.
  if (seated > 0.0) {
    const double d = look_yaw - camera.seat.heading;
    const double c = ov_base::cos(d);
    const double n = ov_base::sin(d);
    roll += seated * motion * (c * camera.seat.tilt_x - n * camera.seat.tilt_z);
    pitch_add += seated * motion * (c * camera.seat.tilt_z + n * camera.seat.tilt_x);
  }
  m.water += ((view.in_water ? 1.0 : 0.0) - m.water) * std::min(4.0 * dt, 1.0);
  if (m.water > 0.001) {
    eye += m.water * 0.05 * ov_base::sin(1.6 * t);
    roll += m.water * 0.025 * ov_base::sin(1.1 * t);
  }
  const double stagger_target = view.staggering ? 1.0 : 0.0;
  m.stagger += (stagger_target - m.stagger) * ease(dt, stagger_target > m.stagger ? 9.0 : 4.0);
  if (m.stagger > 0.001) {
    roll += m.stagger * (0.04 + 0.07 * (0.7 * ov_base::sin(4.3 * t) + 0.3 * ov_base::sin(7.1 * t + 1.3)));
    eye -= 0.5 * m.stagger;
    pitch_add -= 0.12 * m.stagger;
  }
  const double sway = (0.03 + 0.035 * m.lean) * cs * amp + 0.05 * m.stagger * ov_base::sin(4.3 * t);
  Vec3 eye_point{view.pos[0] + ov_base::cos(look_yaw) * sway, view.pos[1], view.pos[2] - ov_base::sin(look_yaw) * sway};
  if (s.death_fall >= 0.0) {
    s.death_fall += dt;
    const double f = smoothstep(std::clamp(s.death_fall / 0.9, 0.0, 1.0));
    // Fallen in water he sinks a little, from the first frame he is in it, rather than dropping to the bed.
    const double towards = view.in_water ? eye - 0.2 : 0.3;
    eye += (towards - eye) * f;
    roll += 1.1 * f;
    pitch_add -= 0.25 * f;
  }
  eye_point[1] += eye;
  // In the saddle the eye sits up and out to the horse's left, so that its head and neck do not stand in the
  // middle of the view.
  if (view.riding && view.mount_heading) {
    const double h = *view.mount_heading;
    eye_point = add(eye_point, {-kSaddleEyeSide * ov_base::cos(h), kSaddleEyeRise, kSaddleEyeSide * ov_base::sin(h)});
  }
  // Seated, the seat's eye stands in for the height on foot; the bob, spring and blends stay on top of it.
  if (seated > 0.0) {
    eye_point[0] += seated * seat_eye[0];
    eye_point[1] += seated * (seat_eye[1] - foot_eye);
    eye_point[2] += seated * seat_eye[2];
  }
  const double yaw = look_yaw + strength * 0.05 * (0.6 * ov_base::sin(41.0 * t + 2.0) + 0.4 * ov_base::sin(94.3 * t + 3.4));
  const double pitch = look_pitch + strength * 0.05 * (0.6 * ov_base::sin(37.0 * t) + 0.4 * ov_base::sin(85.1 * t)) +
                       0.06 * s.lift + pitch_add;
  // The showcase ends on lost controls, the fall on death, a hit, or an act a tick carried; the act mark and
  // the health are taken every frame, whether it runs or not.
  Showcase& show = camera.showcase;
  if (show.on && (!view.controls || s.death_fall >= 0.0 ||
                  (show.last_health >= 0.0 && view.health < show.last_health - 1e-6) || show.act_seen)) {
    end_showcase(camera, view.third_person);
  }
  show.act_seen = false;
  show.last_health = view.health;
  // First person, third person, the emote view or the showcase turn.
  Vec3 position = eye_point;
  double shown_yaw = yaw;
  double shown_pitch = pitch;
  camera.third_person = false;
  const bool falling = s.death_fall >= 0.0;
  // In first person a social act draws the camera out behind him and its end lets it back in; the fall on death
  // is seen in first person all the same, and the blend waits where it stood.
  const bool emote_view = !show.on && !view.third_person && !falling;
  if (emote_view) {
    camera.emote_blend = view.emoting ? std::min(camera.emote_blend + dt / 0.7, 1.0)
                                      : std::max(camera.emote_blend - dt / 0.35, 0.0);
  }
  const double view_blend = emote_view ? smoothstep(camera.emote_blend) : 1.0;
  if (show.on || view.third_person || (emote_view && view_blend > 0.0)) {
    const double want = view.camera_distance + (view.riding ? 1.6 : 0.0);
    Vec3 pivot = eye_point;
    double distance = want;
    double side = 1.0;
    double free = 0.0;
    if (!show.on && view.third_person && falling) {
      // His fall is watched from above and behind, straight over his body.
      pivot[1] = std::max(pivot[1], view.pos[1] + 1.0);
      side = 0.0;
      shown_pitch = std::min(shown_pitch, -0.6);
    }
    if (show.on) {
      show.time += dt;
      show.blend = smoothstep(std::min(show.time / 1.6, 1.0));
      show.yaw += dt * show.blend * kShowcaseTurn;
      const double b = show.blend;
      pivot[1] += (view.pos[1] + (view.riding ? 2.1 : 1.15) - pivot[1]) * b;
      shown_yaw = yaw + show.yaw;
      shown_pitch = pitch + (-0.22 - pitch) * b;
      distance = want + ((view.riding ? 5.6 : 3.4) - want) * b;
      side = 1.0 - b;
      // The pitch search: a boom too short at this pitch tries the camera lower, keeping the best.
      const auto length = [&](double at) {
        return context != nullptr
                   ? boom_length(pivot, shown_yaw, at, distance, side, *context, camera.obstacles, motion)
                   : distance;
      };
      double best = length(shown_pitch);
      double target = 0.0;
      const double enough = ov_base::min_num(distance, 2.0);
      for (const double lower : {0.35, 0.7, 1.0}) {
        if (best >= enough) break;
        const double r = length(shown_pitch - lower);
        if (r > best) {
          best = r;
          target = lower;
        }
      }
      camera.lowering += (target - camera.lowering) * ease(dt, 3.0);
      shown_pitch -= camera.lowering;
      free = ov_base::min_num(best, length(shown_pitch));
    } else {
      camera.lowering = 0.0;
      free = context != nullptr
                 ? boom_length(pivot, shown_yaw, shown_pitch, distance, side, *context, camera.obstacles, motion)
                 : distance;
    }
    const double target = std::isnan(distance) ? free : std::min(free, distance);
    if (camera.boom > target) {
      camera.boom += (target - camera.boom) * ease(dt, 25.0);
      camera.boom = std::clamp(camera.boom, target, target + 0.08);
    } else {
      camera.boom += (target - camera.boom) * ease(dt, 3.5);
    }
    const double shown = camera.boom * view_blend;
    if (shown >= 0.7) {
      camera.third_person = true;
      const Vec3 shoulder = shoulder_point(pivot, shown_yaw, distance, side, motion);
      const Vec3 dir{ov_base::sin(shown_yaw) * ov_base::cos(shown_pitch), -ov_base::sin(shown_pitch),
                     ov_base::cos(shown_yaw) * ov_base::cos(shown_pitch)};
      position = add(shoulder, scaled(dir, shown));
      // The crosshair aims from the view behind him only where the player chose it: not while the showcase
      // circles him or an emote holds the camera out.
      if (!show.on && view.third_person) {
        camera.aim = cast_aim(context, position, shown_yaw, shown_pitch, eye_point, camera.obstacles);
        camera.aim.look_yaw = look_yaw;
        camera.aim.look_pitch = look_pitch;
      }
    }
  } else {
    // Pure first person: the boom grows from the eye again when a view behind him next opens.
    camera.boom = 0.0;
  }
  if (!show.on) camera.lowering = 0.0;
  camera.pose = {position, shown_yaw, shown_pitch, roll, 6.0 * m.lean};
}

}  // namespace ov_app::play
