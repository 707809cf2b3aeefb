#include "ov_sim/systems/collision/movement.hpp"

#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/rules/solid_probes.hpp"
#include "ov_sim/rules/walkable_step.hpp"
#include "ov_sim/systems/collision/solids.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace ov_sim::systems::collision {

namespace {

constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
constexpr double kNoRoof = std::numeric_limits<double>::infinity();  // what `roof_above` gives in the open
constexpr std::uint8_t kMudGround = 2;

// The water surface at (x, z), none where there is no open water.
std::optional<double> open_water_level(const ground::WorldAccess& world, double x, double z) {
  if (!world.open_water(x, z)) return std::nullopt;
  return world.water_level_at(x, z);
}

// Step 7: the wished step (x0, z0) → (x1, z1) checked, and slid along what blocks it. `probe` holds the
// wished step from (x0, z0) and the plain ground around it.
void check_step(const ground::WorldAccess& world, const Tuning& tuning, components::Body& body,
                const StepProbe& probe) {
  const double x0 = probe.x0;
  const double z0 = probe.z0;
  const double y0 = probe.y0;
  const double height = probe.height;
  const bool is_horse = probe.is_horse;
  const double dx = probe.dx;
  const double dz = probe.dz;
  const bool still = dx * dx + dz * dz <= 1e-10;
  if (still &&
      people::walkable_step(world, probe.plain ? &*probe.plain : nullptr, tuning.step_slope, tuning.step_allowance,
                            x0, z0, body.x, body.z, y0, height, body.radius) &&
      !ramp_edge_blocks(world, x0, z0, body.x, body.z, y0, is_horse)) {
    return;
  }
  if (move_is_free(probe, 0.0)) return;
  auto put_back = [&] {
    body.x = x0;
    body.z = z0;
    body.vx = 0.0;
    body.vz = 0.0;
  };
  if (still) return put_back();
  // The smallest free deflection, positive angle first, then its size refined between the last blocked and
  // the first free step of 0.15 rad.
  double sign = 0.0;
  double hi = 0.0;
  for (int k = 1; k <= 10 && sign == 0.0; ++k) {
    const double a = k * 0.15;
    if (move_is_free(probe, a)) {
      sign = 1.0;
      hi = a;
    } else if (move_is_free(probe, -a)) {
      sign = -1.0;
      hi = a;
    }
  }
  if (sign == 0.0) return put_back();
  double lo = hi - 0.15;
  for (int i = 0; i < 6; ++i) {
    const double m = (lo + hi) / 2.0;
    if (m > 0.0 && move_is_free(probe, sign * m)) {
      hi = m;
    } else {
      lo = m;
    }
  }
  const double theta = sign * hi;
  const double c = ov_base::cos(theta);
  const double n = ov_base::sin(theta);
  body.x = x0 + c * (c * dx - n * dz);
  body.z = z0 + c * (n * dx + c * dz);
  const double vx = body.vx;
  const double vz = body.vz;
  body.vx = c * (c * vx - n * vz);
  body.vz = c * (n * vx + c * vz);
}

// Step 8: a body that shuns deep water gives up the axis that takes it deeper.
void keep_out_of_deep_water(const ground::WorldAccess& world, const Tuning& tuning, components::Body& body,
                            double x0, double z0, double y0) {
  const double d0 = world.water_depth(x0, z0, y0);
  const double d1 = world.water_depth(body.x, body.z, y0);
  if (!(d1 > tuning.deep_water_limit && d1 > d0)) return;
  auto acceptable = [&](double d) { return d <= tuning.deep_water_limit || d <= d0; };
  if (acceptable(world.water_depth(body.x, z0, y0))) {
    body.z = z0;
    body.vz = 0.0;
  } else if (acceptable(world.water_depth(x0, body.z, y0))) {
    body.x = x0;
    body.vx = 0.0;
  } else {
    body.x = x0;
    body.z = z0;
    body.vx = 0.0;
    body.vz = 0.0;
  }
}

// A shut gate holds a body this far beyond its own side of the gate line, besides its radius.
constexpr double kGateClearance = 0.12;
// The gate line lies this far along the gate's axis from its centre.
constexpr double kGateLine = 2.1;

// Step 12: every shut gate near the body keeps it on the side of the line it stood on before the step, and
// takes away the part of its velocity that runs toward the line. Each gate sees the position the last left.
void hold_at_gates(const ground::OpenDoors& open_doors, const law::Gatehouses& gates, components::Body& body,
                   double x0, double z0) {
  const double r = body.radius;
  for (const law::GateEntry& gate : *gates.list) {
    // The set of open doors holds a gate's id while the gate is shut: a gate stands open at rest, a door shut.
    if (!(std::fabs(body.x - gate.x) <= 9.0 && std::fabs(body.z - gate.z) <= 9.0)) continue;
    if (!open_doors.ids.contains(gate.door)) continue;
    const double c = gate.cos;
    const double s = gate.sin;
    const double lat = (body.x - gate.x) * c - (body.z - gate.z) * s;
    if (std::fabs(lat) > r + 2.7) continue;
    const double along = (body.x - gate.x) * s + (body.z - gate.z) * c;
    if (std::fabs(along - kGateLine) > 3.0) continue;
    const double side = (x0 - gate.x) * s + (z0 - gate.z) * c < kGateLine ? -1.0 : 1.0;
    const double target = side * (r + kGateClearance) + kGateLine;
    if ((along - target) * side >= 0.0) continue;
    body.x = gate.x + c * lat + s * target;
    body.z = gate.z - s * lat + c * target;
    const double nx = side * s;
    const double nz = side * c;
    const double toward = nx * body.vx + nz * body.vz;
    if (toward < 0.0) {
      body.vx -= nx * toward;
      body.vz -= nz * toward;
    }
  }
}

struct BodyRow {
  ov_ecs::Entity entity;
  const components::Id& id;
  const components::Kind& kind;
  components::Body& body;
  Footing& footing;
  bool stationary;
  bool refuses_deep_water;
  const fighting::Combat* combat;
  riding::Horse* horse;
};

void move_one(const Tuning& tuning, const ground::WorldAccess& world, const ground::OpenDoors& open_doors,
              const law::Gatehouses& gates, const ov_world::waves::WaveState* waves, events::Events& events,
              FallHurts& hurts, MoveScratch& scratch, const BodyRow& row) {
  components::Body& body = row.body;
  Footing& footing = row.footing;
  const std::uint8_t kind = row.kind.code;
  const bool person = kind == components::kKindPlayer;
  const bool horse_kind = kind == components::kKindHorse;

  // Preparation.
  const bool swam_before = person && footing.swimming;
  // A loose horse keeps out of deep water, but not one called to its owner, who may stand across it.
  const bool refuses = row.refuses_deep_water ||
                       (row.horse != nullptr && row.horse->rider == 0 && row.horse->mode != riding::kModeCome);
  const bool ridden = row.horse != nullptr && row.horse->rider != 0;
  const double h = body_height(tuning, row.kind, ridden);
  const double x0 = body.x;
  const double y0 = body.y;
  const double z0 = body.z;
  const double vx0 = body.vx;
  const double vz0 = body.vz;

  // Horizontal integration.
  body.x = x0 + body.vx * kTickSeconds;
  body.z = z0 + body.vz * kTickSeconds;
  const double above = (!person && body.on_ground != 0) ? 0.0 : y0 - world.support_height(x0, z0, y0);
  const bool on_solid = person && above > 0.05;

  // Solids; a large push starts over from the aimed position with a wider list.
  const double aim_x = body.x;
  const double aim_z = body.z;
  const SolidsBody info{y0, h, above, on_solid, horse_kind};
  world.solids_near(aim_x, aim_z, body.radius + 0.5, scratch.solids);
  const double vx1 = body.vx;
  const double vz1 = body.vz;
  if (resolve_solids({world, open_doors, tuning, SolidsMode::First, aim_x, aim_z}, body, scratch.solids, info)) {
    body.x = aim_x;
    body.z = aim_z;
    body.vx = vx1;
    body.vz = vz1;
    world.solids_near(aim_x, aim_z, body.radius + 2.5, scratch.solids);
    resolve_solids({world, open_doors, tuning, SolidsMode::Second, aim_x, aim_z}, body, scratch.solids, info);
  }
  keep_in_bounds(world, body);

  // One look at the ground around the start serves the step's probes and the floor queries below: where the
  // patch holds a point and the feet are clear of its caves, the floor there is the terrain, nothing raised
  // stands on it and no roof is overhead.
  StepProbe probe{world, tuning, body.x - x0, body.z - z0, 2.5 * body.radius, x0, z0, y0, h, body.radius,
                  horse_kind, {}, {}};
  probe.plain = step_probe_patch(probe);
  const ground::PlainPatch* plain = probe.plain ? &*probe.plain : nullptr;
  const auto on_plain = [plain](double x, double z, double y) {
    return plain != nullptr && plain->covers(x, z, x, z, 1.0) && plain->clear_at(y);
  };
  const auto floor_at = [&](double x, double z, double y) {
    return on_plain(x, z, y) ? world.height_at(x, z) : world.floor_height(x, z, y);
  };
  const auto support_at = [&](double x, double z, double y) {
    return on_plain(x, z, y) ? world.height_at(x, z) : world.support_height(x, z, y);
  };
  const auto roof_at = [&](double x, double z, double y) {
    return on_plain(x, z, y) ? kNoRoof : world.roof_above(x, z, y);
  };

  // Escapes from the step test: a body already in a bad place may move out of it.
  const bool start_plain = on_plain(x0, z0, y0);
  const double f0 = floor_at(x0, z0, y0);
  const double s0 = start_plain ? f0 : world.raise_by_deck(x0, z0, f0, y0);
  const bool sunk = s0 == f0 && f0 - y0 > tuning.step_allowance;
  const bool on_steep = s0 == f0 && f0 - y0 > 0.01 && !(start_plain ? plain->caves : world.caves_near(x0, z0, 1.0)) &&
                        world.slope(x0, z0, y0) > tuning.step_slope;
  const bool did_not_fit = std::fmax(s0, y0) + h > roof_at(x0, z0, s0) + 0.05;
  if (!sunk && !on_steep && !did_not_fit) check_step(world, tuning, body, probe);

  if (refuses) keep_out_of_deep_water(world, tuning, body, x0, z0, y0);

  // Floor, water and swimming at the new position.
  const double x1 = body.x;
  const double z1 = body.z;
  const double g1 = support_at(x1, z1, y0);
  const std::optional<double> w = open_water_level(world, x1, z1);
  const double depth = w ? std::fmax(*w - g1, 0.0) : 0.0;
  footing.water_depth = depth;
  footing.in_mud = depth > tuning.water_flag_depth && world.ground_class_at(x1, z1) == kMudGround;
  double floor = g1;
  law::SolidProbe solid_probe{world, open_doors.ids, scratch.solids};
  // A swimmer floats on the waves that rock the boats beside him, not on the still level.
  double surface = g1;
  if (w) surface = waves != nullptr ? *w + ov_world::waves::wave_at(*waves, x1, z1, *w, *w - g1) : *w;
  if (horse_kind) {
    footing.swimming = depth > tuning.horse_swim_depth;
    if (footing.swimming) floor = std::fmax(g1, surface - tuning.horse_float_depth);
  } else if (person) {
    const double top = above > 0.05 ? law::solid_top_near(solid_probe, x1, z1, y0, g1) : kMinusInf;
    footing.swimming = depth > tuning.wade_full && top == kMinusInf;
    if (footing.swimming) floor = std::fmax(g1, surface - tuning.swim_float_depth);
    floor = std::fmax(floor, top);
  }

  // Vertical step.
  double landing = 0.0;
  const double dist = std::sqrt((x1 - x0) * (x1 - x0) + (z1 - z0) * (z1 - z0));
  const double drop = y0 - floor;
  const double gravity = horse_kind ? tuning.horse_gravity : tuning.gravity;
  bool airborne = body.on_ground == 0;
  if (!airborne) {
    const bool off_solid =
        on_solid && y0 - 0.3 > floor && law::solid_top_near(solid_probe, x0, z0, y0, kMinusInf) >= y0 - 0.05;
    bool falls = false;
    if (person && footing.slipping && dist * 12.0 + tuning.step_allowance >= drop) {
      falls = off_solid;
    } else {
      falls = off_solid || (floor == g1 && drop > tuning.step_allowance + dist * tuning.step_slope &&
                            floor_at(x1, z1, y0) == g1 && support_at(x0, z0, y0) == floor_at(x0, z0, y0));
    }
    if (falls) {
      body.on_ground = 0;
      body.vy = std::fmin(body.vy, 0.0);
      airborne = true;
    } else {
      body.y = floor;
      body.vy = 0.0;
    }
  }
  if (airborne) {
    body.vy -= gravity * kTickSeconds;
    body.y += body.vy * kTickSeconds;
    const double roof = roof_at(x1, z1, g1);
    if (body.y + h > roof) {
      body.y = std::fmax(floor, roof - h);
      body.vy = 0.0;
    }
    if (floor >= body.y) {
      landing = -body.vy;
      body.y = floor;
      body.vy = 0.0;
      body.on_ground = 1;
    }
  }

  footing.in_cave = !on_plain(x1, z1, body.y) && world.under_roof(x1, z1, body.y) ? 1 : 0;

  hold_at_gates(open_doors, gates, body, x0, z0);

  if (row.horse != nullptr) {
    if ((vx0 != 0.0 || vz0 != 0.0) && body.vx == 0.0 && body.vz == 0.0) row.horse->speed = 0.0;
    if (landing > 0.0 && row.horse->rider != 0 && !footing.swimming) {
      events::send(events, Landed{.speed = landing * 0.6, .id = row.horse->rider});
    }
  }

  if (!person) return;
  if (landing > 0.0 && footing.water_depth <= tuning.wade_start) {
    events::send(events, Landed{.speed = landing, .id = row.id.value});
  } else if (landing > 0.0 || (!swam_before && footing.swimming)) {
    const std::optional<double> level = open_water_level(world, body.x, body.z);
    events::send(events, Splashed{.x = body.x,
                                  .y = level.value_or(body.y),
                                  .z = body.z,
                                  .strength = std::fmin(landing / 10.0 + 0.3, 1.0),
                                  .id = row.id.value});
  }
  const bool down = row.combat != nullptr && row.combat->state >= fighting::kCombatDown;
  const double harm = measure_fall(world, tuning, body, footing, down);
  if (harm > 0.0) hurts.list.push_back(FallHurt{row.entity, harm});
}

}  // namespace

double body_height(const Tuning& tuning, components::Kind kind, bool ridden_horse) {
  // The standing heights are stored kind 0, 2, 1, 3, ridden 3, 4, 5, 6.
  switch (kind.code) {
    case 0: return tuning.player_height;
    case 2: return tuning.skeleton_height;
    case 1: return tuning.person_height;
    case 3: return ridden_horse ? tuning.ridden_horse_height : tuning.horse_height;
    case 4: return tuning.fighter_height;
    case 5: return tuning.wolf_height;
    case 6: return tuning.bear_height;
    default: break;
  }
  ov_base::fatal("body height of kind {}", kind.code);
}

double slip_slope(const Tuning& tuning) { return tuning.g10_24; }

double measure_fall(const ground::WorldAccess& world, const Tuning& tuning, const components::Body& body,
                    Footing& footing, bool combat_down) {
  const double x = body.x;
  const double y = body.y;
  const double z = body.z;
  const bool goes_on = footing.fall.has_value() && !combat_down &&
                       std::fabs(z - footing.fall->z) + std::fabs(x - footing.fall->x) <= 4.0 &&
                       !footing.swimming && footing.water_depth <= tuning.wade_start;
  if (!goes_on) {
    footing.fall = FallRecord{y, x, z};
    return 0.0;
  }
  const double peak = ov_base::max_num(footing.fall->peak, y);
  if (body.on_ground == 0) {
    footing.fall = FallRecord{peak, x, z};
    return 0.0;
  }
  const double f = world.floor_height(x, z, y);
  if (std::fabs(y - f) < 0.05 && world.support_height(x, z, y) == f && world.slope(x, z, y) > slip_slope(tuning)) {
    footing.fall = FallRecord{peak, x, z};  // too steep to stand: the fall goes on down the slope
    return 0.0;
  }
  const double fallen = footing.fall->peak - y;
  footing.fall = FallRecord{y, x, z};
  const double speed = fallen > 0.0 ? std::sqrt(2.0 * tuning.gravity * fallen) : 0.0;
  return speed > tuning.safe_fall_speed ? (speed - tuning.safe_fall_speed) * tuning.fall_damage : 0.0;
}

void move_all(const Tuning& tuning, const ground::WorldAccess& world, const ground::OpenDoors& open_doors,
              const law::Gatehouses& gates, const boating::WaterWaves* waves, const ids::Ids& ids,
              events::Events& events, FallHurts& hurts, const MovedBodies& bodies, MoveScratch& scratch) {
  hurts.list.clear();
  std::optional<ov_world::waves::WaveState> wave_state;
  if (waves != nullptr) wave_state = boating::wave_state(*waves, scratch.lakes);
  for (const auto& [id, entity] : ids.map) {
    auto item = bodies.get(entity);
    if (!item) continue;
    auto [e, sim_id, kind, body, footing, stationary, refuses, combat, rider, aboard, horse, climber, own_motion] =
        *item;
    if (own_motion) continue;                                         // a vaulting fighter moves itself
    if (climber != nullptr && climber->climb.has_value()) continue;  // the climbing system places it
    if (rider != nullptr && rider->horse != 0) continue;
    if (aboard != nullptr && aboard->aboard != 0) continue;
    if (!world.area_loaded(body.x - 4.0, body.z - 4.0, body.x + 4.0, body.z + 4.0)) continue;
    if (stationary) {
      body.y = world.support_height(body.x, body.z, body.y);
      footing.water_depth = world.water_depth(body.x, body.z, body.y);
      footing.in_cave = world.under_roof(body.x, body.z, body.y) ? 1 : 0;
      continue;
    }
    move_one(tuning, world, open_doors, gates, wave_state ? &*wave_state : nullptr, events, hurts, scratch,
             BodyRow{e, sim_id, kind, body, footing, stationary, refuses, combat, horse});
  }
}

void move_bodies(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ground::Ground> ground,
                 ov_ecs::Res<ground::OpenDoors> open_doors, ov_ecs::Res<ids::Ids> ids,
                 ov_ecs::Res<law::Gatehouses> gates, ov_ecs::Option<ov_ecs::Res<boating::WaterWaves>> waves,
                 ov_ecs::ResMut<events::Events> events, ov_ecs::ResMut<FallHurts> hurts, MovedBodies bodies,
                 ov_ecs::Local<MoveScratch> scratch) {
  move_all(*tuning, **ground, *open_doors, *gates, waves ? &*waves : nullptr, *ids, *events, *hurts, bodies,
           *scratch);
}

}  // namespace ov_sim::systems::collision
