/*
 * Steers a player on foot: the tick's stick, look and sprint key become a heading and a horizontal
 * velocity that closes in on a target at a limited rate. player_controls finds the input by player
 * id and reads the footing for water and mud. player_slipping then works on the same velocity,
 * adding a push down steep ground or roofs and setting the slipping flag. Players who climb, ride
 * or are aboard are steered by neither. Positions are not touched here.
 */
#include "ov_sim/systems/player/controls.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/solids.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace ov_sim::systems::player {

namespace {

using fighting::ActState;

constexpr double kMaxPitch = 1.45;

bool taken_elsewhere(const climb::Climber* climber, const riding::Rider* rider, const boating::Aboard* aboard) {
  return (climber != nullptr && climber->active) || (rider != nullptr && rider->horse != 0) ||
         (aboard != nullptr && aboard->aboard != 0);
}

// Binary search, so the list must be sorted by player id in ascending order; an id without a
// record gives null, which control_one treats as a released stick.
const resources::PlayerInput* find_input(const resources::Inputs& inputs, std::uint32_t id) {
  const auto it = std::lower_bound(inputs.list.begin(), inputs.list.end(), id,
                                   [](const resources::PlayerInput& in, std::uint32_t key) { return in.player < key; });
  return it != inputs.list.end() && it->player == id ? &*it : nullptr;
}

// The speed the stick asks for at full tilt, before water and gear.
double base_speed(const Tuning& tuning, const fighting::Combat& combat) {
  // The order sets which state wins: a blocking player who also crouches gets the block speed, and
  // sprinting counts only when nothing above it applies.
  if (combat.blocking) return tuning.block_speed;
  if (combat.crouching) return tuning.crouch_speed;
  if (combat.state == code(ActState::BowDraw)) return tuning.bow_draw_speed;
  if (combat.state == code(ActState::Charge)) return tuning.run_speed * tuning.charge_speed_factor;
  if (combat.sprinting) return tuning.sprint_speed;
  return tuning.run_speed;
}

void control_one(const Tuning& tuning, const resources::Inputs& inputs, std::uint32_t id, components::Body& body,
                 components::Player& player, fighting::Combat& combat, const fighting::Gear& gear,
                 const collision::Footing& footing) {
  double sx = 0.0;
  double fy = 0.0;
  bool sprint_key = false;
  const resources::PlayerInput* input = find_input(inputs, id);
  // States past the dodge, such as knocked down, ignore the input: heading and pitch stay and the
  // stick counts as zero, so the body brakes. A dodging player can still look around.
  if (input != nullptr && combat.state <= fighting::kCombatDodge) {
    body.heading = input->yaw;
    player.pitch = ov_base::clamp(input->pitch, -kMaxPitch, kMaxPitch);
    sx = input->move_x;
    fy = input->move_y;
    sprint_key = input->sprint;
  }
  // Cleared before the dodge returns, so a dodge never carries an earlier sprint along.
  combat.sprinting = false;
  if (combat.state == fighting::kCombatDodge) {
    const double speed = tuning.dodge_distance / tuning.dodge_time;
    body.vx = combat.dodge_x * speed;
    body.vz = combat.dodge_z * speed;
    return;
  }
  const double length = std::sqrt(sx * sx + fy * fy);
  // Only longer sticks are scaled, so a half-tilted stick keeps its slower speed. length itself
  // keeps the raw value for the tests below.
  if (length > 1.0) {
    sx /= length;
    fy /= length;
  }
  // Must be settled before base_speed and the swim branch read it. fy is already scaled here, so
  // the forward tilt is measured on the shortened stick.
  combat.sprinting = length > 0.01 && sprint_key && fy > 0.3 && combat.state == code(ActState::Idle) &&
                     !combat.blocking && !combat.crouching && body.on_ground != 0;
  double speed = base_speed(tuning, combat);
  double gear_factor = 1.0;
  if (footing.swimming) {
    speed = combat.sprinting ? tuning.swim_sprint_speed : tuning.swim_speed;
  } else {
    // Smoothstep from no slowing at wade_start to wade_factor at wade_full. With 0.25 m, 1.3 m and
    // a factor of 0.55, a depth of 0.775 m gives q = 0.5, s = 0.5 and 0.775 of the speed.
    const double q =
        ov_base::clamp((footing.water_depth - tuning.wade_start) / (tuning.wade_full - tuning.wade_start), 0.0, 1.0);
    const double s = q * q * (3.0 - 2.0 * q);
    speed = speed * (1.0 - s * (1.0 - tuning.wade_factor)) * (footing.in_mud ? tuning.footing_factor : 1.0);
    gear_factor = ov_rules::items::gear_bonuses(std::span(gear.worn)).foot_speed;
  }
  sx *= gear_factor;
  fy *= gear_factor;
  const double sin_h = ov_base::sin(body.heading);
  const double cos_h = ov_base::cos(body.heading);
  // At heading 0 this is (sx, -fy), so forward is -z and a positive sx goes to +x.
  const double target_vx = (sx * cos_h - fy * sin_h) * speed;
  const double target_vz = (-sx * sin_h - fy * cos_h) * speed;
  const double rate = (body.on_ground != 0 ? 1.0 : tuning.air_control) *
                      (length > 0.01 ? tuning.move_accel : tuning.stop_accel) * kTickSeconds;
  const double dx = target_vx - body.vx;
  const double dz = target_vz - body.vz;
  const double distance = std::sqrt(dx * dx + dz * dz);
  // Landing exactly on the target avoids overshoot, and with a rate of zero or more a distance of
  // zero never reaches the division below.
  if (rate >= distance) {
    body.vx = target_vx;
    body.vz = target_vz;
  } else {
    body.vx += dx * rate / distance;
    body.vz += dz * rate / distance;
  }
}

// Raises the velocity's part along the unit direction (ux, uz) toward 5 m/s, by at most 2 m/s a tick.
void push_downhill(components::Body& body, double ux, double uz) {
  const double along = ux * body.vx + uz * body.vz;
  // From 3.5 m/s downhill the push adds 1.5, from 6 m/s nothing, so it never brakes; speed across
  // the slope is untouched.
  if (along >= 5.0) return;
  const double add = std::min(5.0 - along, 2.0);
  body.vx += ux * add;
  body.vz += uz * add;
}

void slip_one(const Tuning& tuning, const ground::WorldAccess& world, std::vector<ground::Solid>& scratch,
              components::Body& body, collision::Footing& footing, const fighting::Combat& combat) {
  if (body.on_ground == 0 || footing.swimming || combat.state > fighting::kCombatKnockedDown) return;
  if (!world.area_loaded(body.x - 4.0, body.z - 4.0, body.x + 4.0, body.z + 4.0)) return;
  const double floor = world.floor_height(body.x, body.z, body.y);
  // Feet more than 0.05 m over the floor are taken to stand on a solid, so only a roof can make
  // them slip and the ground's slope is not asked.
  if (body.y > floor + 0.05) {
    if (const auto down = roof_under(world, scratch, body.x, body.z, body.y, tuning.roof_slip_pitch)) {
      footing.slipping = true;
      push_downhill(body, down->first, down->second);
    }
    return;
  }
  if (std::fabs(body.y - floor) > 0.05) return;
  if (world.support_height(body.x, body.z, body.y) != floor) return;
  if (!(world.slope(body.x, body.z, body.y) > collision::slip_slope(tuning))) return;
  if (world.caves_near(body.x, body.z, 2.0)) return;
  footing.slipping = true;
  // Central differences over 0.4 m; only their direction is used. Ground rising 2.5 m per metre
  // along x gives gx = 1 and gz = 0, so the push goes to -x.
  const double gx = world.floor_height(body.x + 0.2, body.z, body.y) - world.floor_height(body.x - 0.2, body.z, body.y);
  const double gz = world.floor_height(body.x, body.z + 0.2, body.y) - world.floor_height(body.x, body.z - 0.2, body.y);
  const double g = std::sqrt(gx * gx + gz * gz);
  if (g < 0.000001) return;
  push_downhill(body, -gx / g, -gz / g);
}

}  // namespace

void player_controls(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<resources::Inputs> inputs, ControlledPlayers players) {
  players.each([&](const components::Id& id, components::Body& body, components::Player& player,
                   fighting::Combat& combat, const fighting::Gear& gear, const collision::Footing& footing,
                   const climb::Climber* climber, const riding::Rider* rider, const boating::Aboard* aboard) {
    if (taken_elsewhere(climber, rider, aboard)) return;
    control_one(*tuning, *inputs, id.value, body, player, combat, gear, footing);
  });
}

std::optional<std::pair<double, double>> roof_under(const ground::WorldAccess& world,
                                                    std::vector<ground::Solid>& scratch, double x, double z,
                                                    double y, double threshold) {
  world.solids_near(x, z, 1.5, scratch);
  for (const ground::Solid& solid : scratch) {
    if (auto down = roof_slide(as_roof(solid), x, z, y, threshold)) return down;
  }
  return std::nullopt;
}

Roof as_roof(const ground::Solid& solid) {
  return Roof{.x = solid.x,
              .z = solid.z,
              .radius = solid.radius,
              .height = collision::solid_height(solid),
              .base = solid.base,
              .unstandable = collision::is_unstandable(solid)};
}

std::optional<std::pair<double, double>> roof_slide(const Roof& roof, double x, double z, double y, double threshold) {
  constexpr std::uint8_t kRidged = 1;
  constexpr std::uint8_t kFlat = 2;
  if (roof.shape == kFlat || !(roof.pitch > threshold) || !std::isfinite(roof.height) || roof.radius < 0.25 ||
      roof.unstandable) {
    return std::nullopt;
  }
  const double ox = x - roof.x;
  const double oz = z - roof.z;
  if (!(std::sqrt(ox * ox + oz * oz) <= roof.radius + 0.12)) return std::nullopt;
  const double r = ox * roof.axis_x + oz * roof.axis_z;
  const double u = ov_base::clamp(r, -roof.radius, roof.radius);
  // Drop measured from the highest line: the middle of a ridged roof, the -radius end of a
  // one-sided one. With a base of 0, height 3, radius 2 and pitch 1, r = 1 gives a top of 2 when
  // ridged and 0 when one-sided.
  const double fall = roof.shape == kRidged ? std::fabs(u) : u + roof.radius;
  const double top = roof.base + roof.height - roof.pitch * fall;
  if (!(std::fabs(top - y) <= 0.06)) return std::nullopt;
  if (roof.shape != kRidged) return std::pair{roof.axis_x, roof.axis_z};
  if (std::fabs(r) < 0.1) return std::nullopt;  // on the ridge line
  const double side = r < 0.0 ? -1.0 : 1.0;
  return std::pair{roof.axis_x * side, roof.axis_z * side};
}

void player_slipping(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground, SlippingPlayers players,
                     ov_ecs::Local<SlipScratch> scratch) {
  players.each([&](components::Body& body, collision::Footing& footing, const fighting::Combat& combat,
                   const climb::Climber* climber, const riding::Rider* rider, const boating::Aboard* aboard) {
    // Reset before any early return, so a player who mounts or starts climbing loses the flag from
    // an earlier tick.
    footing.slipping = false;
    // Stricter than taken_elsewhere: a climb that is held but not active also stops the slipping.
    if (climber != nullptr && (climber->active || climber->climb.has_value())) return;
    if ((rider != nullptr && rider->horse != 0) || (aboard != nullptr && aboard->aboard != 0)) return;
    slip_one(*tuning, **ground, scratch->solids, body, footing, combat);
  });
}

}  // namespace ov_sim::systems::player
