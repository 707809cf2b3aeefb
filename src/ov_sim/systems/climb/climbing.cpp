/*
 * Moves climbing players through vaults, mantles, ladders and wall climbs, one tick at a time.
 * `player_climbing` collects the players, orders them by id and hands each to `climb_step`, which
 * tries to start a move if there is none and then advances the one under way. The move lives in
 * `climber.climb`; starts store it through `begin_move`, and a wall climb can replace its own move
 * with a mantle or a vault at the top. Vault, mantle and ladder steps are called from here, while
 * the wall climb is stepped in `wall_climb_step`.
 */
#include "ov_sim/systems/climb/climbing.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/sorting.hpp"
#include "ov_sim/systems/climb/probe.hpp"
#include "ov_sim/systems/collision/movement.hpp"
#include "ov_sim/systems/collision/solids.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ov_sim::systems::climb {

namespace {

constexpr double kClimbMaxPitch = 1.45;

// The binary search needs the input list sorted by player. A player without an input gets null,
// which the callers take as no keys held.
const resources::PlayerInput* climb_input_of(const resources::Inputs& inputs, std::uint32_t id) {
  const auto it = std::lower_bound(inputs.list.begin(), inputs.list.end(), id,
                                   [](const resources::PlayerInput& in, std::uint32_t key) { return in.player < key; });
  return it != inputs.list.end() && it->player == id ? &*it : nullptr;
}

// What every start shares: the combat action is cut short, the wait and the body's motion end, the event
// goes out and the move is stored fresh.
void begin_move(const ClimbContext& context, PlayerRefs& p, ClimbMove move, ClimbEventKind kind, bool crouch) {
  fighting::Combat& c = p.combat;
  // A weapon change under way is completed at once rather than lost: the next weapon and its
  // sheathed state become the current ones before the action is dropped.
  if (c.state != fighting::code(fighting::ActState::Idle)) {
    c.weapon = c.next_weapon;
    c.sheathed = c.next_sheathed;
    c.state = 0;
    c.state_time = 0.0;
    c.state_duration = 0.0;
  }
  c.charge = 0.0;
  c.queued = false;
  c.blocking = false;
  c.drawing = false;
  c.crouching = false;
  c.sprinting = false;
  p.climber.wait = 0.0;
  // The speed is gone after this, so a start that needs it, as `start_vault` does, has to read it
  // before calling here.
  p.body.vx = 0.0;
  p.body.vy = 0.0;
  p.body.vz = 0.0;
  p.body.on_ground = 0;
  send_climb_event(context.events, p.id, kind);
  // Time and distance start from zero whatever the caller put into `move`. `crouch_held` remembers
  // a crouch key that was already down, so that it does not end a wall climb on its first tick.
  move.time = 0.0;
  move.travelled = 0.0;
  move.crouch_held = crouch;
  p.climber.climb = move;
}

bool combat_allows_climb(const fighting::Combat& combat) {
  using fighting::ActState;
  const std::uint8_t state = combat.state;
  // The range test relies on the order of the `ActState` values: whatever lies from `Switch` to
  // `Cast` may be cut short by a climb.
  return (state == code(ActState::Idle) || (state >= code(ActState::Switch) && state <= code(ActState::Cast))) &&
         !combat.crouching;
}

// Not climbing this tick, with the vault wait started over.
bool no_climb(Climber& climber) {
  climber.wait = 0.0;
  return false;
}

// A ladder is tried before a vault. Refusals go through `no_climb`, which clears the wait, so a
// walking player has to keep facing a fitting obstacle without a break until the wait is over.
bool start_on_ground(const ClimbContext& context, PlayerRefs& p, const resources::PlayerInput& input, double dx,
                     double dz) {
  const components::Body& body = p.body;
  // For a body of radius 0.3 this looks for edges within 0.3 + 1.75 + 0.5 = 2.55 m.
  const EdgeFlags flags = edge_flags_near(context.edges, body.x, body.z, body.radius + 1.75 + 0.5);
  if (flags.ladder != 0) {
    if (const auto ladder = find_ladder(context.lookups(), body, dx, dz, 0.75)) {
      start_ladder(context, p, *ladder, input.crouch);
      return true;
    }
  }
  if (flags.vaultable == 0) return no_climb(p.climber);
  const ClimbTarget target = climb_target(context.lookups(), body, dx, dz, 0.15, flags);
  if (target.kind == kNothingAhead || target.open_ground_check != 0) return no_climb(p.climber);
  const double rise = target.top - body.y;
  // The last test takes both body radii off the obstacle's depth: with near 0.5, far 2.0 and
  // radius 0.3 it compares 2.0 - 0.5 - 0.6 = 0.9 with the greatest depth. `start_vault` is fatal
  // without a landing, so that has to be ruled out here.
  if (!target.landing_found || target.refused != 0 ||
      !within_bounds_margin(context.world, body.x, body.z, 0.0, false, dx, dz) ||
      rise < vault_min_height(context.tuning) || rise > vault_max_height(context.tuning) ||
      target.far - target.near - 2.0 * body.radius > vault_max_depth(context.tuning)) {
    return no_climb(p.climber);
  }
  // A sprinting player vaults at once. A walking one adds a tick to the wait and returns false
  // directly, not through `no_climb`, which would throw the gathered time away.
  if (!p.combat.sprinting) {
    p.climber.wait += kTickSeconds;
    if (p.climber.wait < vault_wait(context.tuning)) return false;
  }
  start_vault(context, p, target, dx, dz, p.combat.sprinting, input.crouch);
  return true;
}

bool start_in_air(const ClimbContext& context, PlayerRefs& p, const resources::PlayerInput& input, double dx,
                  double dz) {
  const components::Body& body = p.body;
  // The body has to move at 0.5 m/s or more in the wished direction. Written as a negated
  // comparison, the test also refuses a speed that is not a number.
  if (!(body.vx * dx + body.vz * dz >= 0.5)) return false;
  const EdgeFlags flags = edge_flags_near(context.edges, body.x, body.z, body.radius + 1.0);
  if (flags.terrain_edge == 0 && flags.solid_edge == 0) return false;
  const ClimbTarget target = climb_target(context.lookups(), body, dx, dz, 0.5, flags);
  const double rise = target.top - body.y;
  // `start_mantle` is fatal for anything but a ledge, so the kind is tested first. The ledge must
  // also lie at least 0.35 above the feet and no higher than the mantle limit.
  if (target.kind != kLedge || target.refused != 0 ||
      !within_bounds_margin(context.world, body.x, body.z, 0.5, target.open_ground_check != 0, dx, dz) ||
      rise < 0.35 || rise > mantle_max_height(context.tuning)) {
    return false;
  }
  start_mantle(context, p, target, dx, dz, input.crouch);
  return true;
}

bool try_start(const ClimbContext& context, PlayerRefs& p, const resources::PlayerInput* input) {
  if (input == nullptr || input->move_y < 0.5 || p.footing.swimming) return no_climb(p.climber);
  if (!combat_allows_climb(p.combat)) return no_climb(p.climber);
  // The direction comes from the heading the body already has, since `climb_step` takes over this
  // tick's yaw only after the start has been tried.
  const auto [dx, dz] = wish_direction(p.body.heading, input->move_x, input->move_y);
  if (p.body.on_ground != 0) return start_on_ground(context, p, *input, dx, dz);
  return start_in_air(context, p, *input, dx, dz);
}

// Resetting the climb destroys the stored move. `wall_climb_step` holds references into it and
// must return right after this call or after `stand_off_wall`.
void leave_wall(PlayerRefs& p, double vx, double vy, double vz) {
  p.climber.climb.reset();
  p.body.vx = vx;
  p.body.vy = vy;
  p.body.vz = vz;
  p.body.on_ground = 0;
}

void stand_off_wall(PlayerRefs& p, double x, double y, double z) {
  p.climber.climb.reset();
  p.body.x = x;
  p.body.y = y;
  p.body.z = z;
  p.body.vx = 0.0;
  p.body.vy = 0.0;
  p.body.vz = 0.0;
  p.body.on_ground = 1;
}

// Where the wall climber reaches the top: a mantle onto a standing spot, or a vault over a solid wall to a
// landing beyond. Returns whether the climb turned into one of them.
bool top_out(const ClimbContext& context, PlayerRefs& p, const WallClimb& wall, double y_to) {
  // On success the stored move has been replaced, so `wall` refers to nothing usable afterwards.
  // `body.y` is raised to `y_to` only once a way up is found, and before the start, which records
  // it as the height the new move begins at.
  components::Body& body = p.body;
  const Tuning& t = context.tuning;
  if (wall.terrain_wall != 0) {
    const ClimbTarget spot = sample_vault_path(context.lookups(), body.x, body.z, y_to, body.radius, wall.normal_x,
                                               wall.normal_z, 1.12, 0.05, collision::slip_slope(t));
    if (spot.kind != kLedge || spot.top - y_to > vault_max_height(t) + 0.3) return false;
    body.y = y_to;
    start_mantle_from_wall(context, p, spot.stand_x, spot.stand_y, spot.stand_z, spot.near, wall.normal_x,
                           wall.normal_z, wall.terrain_wall);
    return true;
  }
  if (wall.wall_top - y_to > vault_max_height(t)) return false;
  const ClimbTarget probed =
      probe::ground_under(probe::ProbeContext{context.world, context.open_doors, context.solids}, body.x, body.z, y_to,
                          body.radius, wall.normal_x, wall.normal_z, 0.6);
  if (probed.kind == kLedge) {
    body.y = y_to;
    start_mantle_from_wall(context, p, probed.stand_x, probed.stand_y, probed.stand_z, probed.near, wall.normal_x,
                           wall.normal_z, wall.terrain_wall);
    return true;
  }
  // With no place to stand on top, the wall can still be vaulted, but only if its top is finite
  // and a landing was found beyond it.
  if (probed.kind != kObstacle || !std::isfinite(probed.top) || !probed.landing_found) return false;
  body.y = y_to;
  ClimbMove move;
  // This vault uses the walking duration and a fixed exit speed of 1.0, because a wall climber
  // brings no running speed with him.
  move.kind = Vault{.start_x = body.x,
                    .start_y = body.y,
                    .start_z = body.z,
                    .landing_x = probed.landing_x,
                    .landing_y = std::fmax(probed.landing_y, probed.top - 1.1),
                    .landing_z = probed.landing_z,
                    .top = probed.top,
                    .dir_x = wall.normal_x,
                    .dir_z = wall.normal_z,
                    .duration = vault_time(t),
                    .near = probed.near,
                    .far = probed.far,
                    .exit_speed = 1.0};
  start_prepared(context, p, move);
  return true;
}

// The wall beside a climber at (x, z) and height y, or none.
WallHit wall_beside(const ClimbContext& context, const WallClimb& wall, double x, double z, double y, double radius) {
  if (wall.terrain_wall != 0) {
    // On terrain the hit counts only where the ground at the surface point is open.
    WallHit hit = floor_edge_ahead(context.world, x, z, y, wall.normal_x, wall.normal_z);
    if (hit.found && !open_ground(context.world, hit.surface_x, hit.surface_z)) hit.found = false;
    return hit;
  }
  WallHit hit = wall_ahead(context.world, context.open_doors, context.solids, x, z, y, radius);
  // A solid wall has to rise at least 0.3 above the height asked for: at y = 2.0 a top of 2.2 is
  // no longer a hold, while 2.4 is.
  if (hit.found && !(hit.top >= y + 0.3)) hit.found = false;
  return hit;
}

}  // namespace

double vault_min_height(const Tuning& t) { return t.vault_min; }
double vault_max_height(const Tuning& t) { return t.vault_max; }
double vault_max_depth(const Tuning& t) { return t.vault_depth; }
// The landed `vault_time` field is the wait before a walking vault starts.
double vault_wait(const Tuning& t) { return t.vault_time; }
double vault_time_sprint(const Tuning& t) { return t.vault_time_sprint; }
// This reads the walking duration; the field named `vault_time` belongs to `vault_wait`.
double vault_time(const Tuning& t) { return t.vault_time_walk; }
double mantle_max_height(const Tuning& t) { return t.climb_ledge_height; }
double mantle_time(const Tuning& t) { return t.mantle_time; }
double mantle_time_per_metre(const Tuning& t) { return t.mantle_time_per_metre; }
double wall_up_speed(const Tuning& t) { return t.wall_up_speed; }
double wall_down_speed(const Tuning& t) { return t.wall_down_speed; }
double wall_side_speed(const Tuning& t) { return t.wall_side_speed; }
double boost_rise(const Tuning& t) { return t.boost_rise; }
double boost_time(const Tuning& t) { return t.boost_time; }
double boost_rest(const Tuning& t) { return t.boost_rest; }

void send_climb_event(events::Events& events, std::uint32_t player, ClimbEventKind kind) {
  events::send(events, ClimbEvent{.player = static_cast<std::int32_t>(player), .kind = static_cast<std::int32_t>(kind)});
}

void start_vault(const ClimbContext& context, PlayerRefs& p, const ClimbTarget& target, double dx, double dz,
                 bool sprinting, bool crouch) {
  if (!target.landing_found) ov_base::fatal("a vault lands");
  const Tuning& t = context.tuning;
  // Taken before `begin_move` sets the velocity to zero; the exit speed of a sprinting vault is
  // built from it.
  const double speed = std::hypot(p.body.vx, p.body.vz);
  ClimbMove move;
  // The landing is never more than 1.1 below the top: a top at 3.0 with ground at 1.0 gives 1.9. A
  // sprinter leaves with his own speed or the run speed, whichever is greater, and a walker with
  // 1.2.
  move.kind = Vault{.start_x = p.body.x,
                    .start_y = p.body.y,
                    .start_z = p.body.z,
                    .landing_x = target.landing_x,
                    .landing_y = std::fmax(target.landing_y, target.top - 1.1),
                    .landing_z = target.landing_z,
                    .top = target.top,
                    .dir_x = dx,
                    .dir_z = dz,
                    .duration = sprinting ? vault_time_sprint(t) : vault_time(t),
                    .near = target.near,
                    .far = target.far,
                    .exit_speed = sprinting ? std::fmax(speed, t.run_speed) : 1.2,
                    .open_ground_check = target.open_ground_check};
  begin_move(context, p, move, ClimbEventKind::VaultStarts, crouch);
}

void start_mantle(const ClimbContext& context, PlayerRefs& p, const ClimbTarget& target, double dx, double dz,
                  bool crouch) {
  if (target.kind != kLedge) ov_base::fatal("a mantle stands");
  const Tuning& t = context.tuning;
  ClimbMove move;
  // The duration grows with the rise: a ledge 1.2 m up adds 1.2 times the time per metre, and one
  // below the feet adds nothing. `reach` is `near`, less 0.1 on open ground, and stops at 0, so a
  // near of 0.05 there gives 0.
  move.kind = Mantle{.start_x = p.body.x,
                     .start_y = p.body.y,
                     .start_z = p.body.z,
                     .stand_x = target.stand_x,
                     .stand_y = target.stand_y,
                     .stand_z = target.stand_z,
                     .top = target.stand_y,
                     .dir_x = dx,
                     .dir_z = dz,
                     .duration = mantle_time(t) + std::fmax(target.stand_y - p.body.y, 0.0) * mantle_time_per_metre(t),
                     .reach = std::fmax(target.near - (target.open_ground_check != 0 ? 0.1 : 0.0), 0.0),
                     .open_ground_check = target.open_ground_check};
  begin_move(context, p, move, ClimbEventKind::MantleStarts, crouch);
}

void start_ladder(const ClimbContext& context, PlayerRefs& p, const LadderEntry& ladder, bool crouch) {
  const WallSegment& s = ladder.segment;
  const double progress = ladder.at_top != 0.0 ? 1.0 : 0.0;
  ClimbMove move;
  move.kind = Ladder{.bottom_x = s.bottom_x,
                     .bottom_y = s.bottom_y,
                     .bottom_z = s.bottom_z,
                     .top_x = s.top_x,
                     .top_y = s.top_y,
                     .top_z = s.top_z,
                     .normal_x = s.normal_x,
                     .normal_z = s.normal_z,
                     .width = s.width,
                     .progress = progress};
  begin_move(context, p, move, ClimbEventKind::OntoLadder, crouch);
  // `begin_move` leaves the position alone, so the body is put on the ladder here. The normal
  // points from the climber into the ladder: with the bottom at x = 10 and normal_x = 1 he hangs
  // at x = 9.7.
  p.body.x = s.bottom_x + (s.top_x - s.bottom_x) * progress - 0.3 * s.normal_x;
  p.body.z = s.bottom_z + (s.top_z - s.bottom_z) * progress - 0.3 * s.normal_z;
  p.body.y = s.bottom_y + (s.top_y - s.bottom_y) * progress;
}

void start_mantle_from_wall(const ClimbContext& context, PlayerRefs& p, double stand_x, double stand_y, double stand_z,
                            double near, double dx, double dz, std::uint8_t terrain_wall) {
  const Tuning& t = context.tuning;
  ClimbMove move;
  // Taken from the body as it hangs, so `top_out` must have raised it first. The reach drops 0.32
  // from `near`: 0.5 gives 0.18, and anything up to 0.32 gives 0.
  move.kind = Mantle{.start_x = p.body.x,
                     .start_y = p.body.y,
                     .start_z = p.body.z,
                     .stand_x = stand_x,
                     .stand_y = stand_y,
                     .stand_z = stand_z,
                     .top = stand_y,
                     .dir_x = dx,
                     .dir_z = dz,
                     .duration = mantle_time(t) + std::fmax(stand_y - p.body.y, 0.0) * mantle_time_per_metre(t),
                     .reach = std::fmax(near - 0.32, 0.0),
                     .open_ground_check = terrain_wall};
  begin_move(context, p, move, ClimbEventKind::MantleStarts, false);
}

void start_prepared(const ClimbContext& context, PlayerRefs& p, const ClimbMove& move) {
  // The event is picked by the position of the move in the variant, so the first `ClimbEventKind`
  // values have to stay in the same order as the variant's types.
  begin_move(context, p, move, static_cast<ClimbEventKind>(move.kind.index()), move.crouch_held);
}

void start_wall_climb(const ClimbContext& context, PlayerRefs& p, const WallHit& wall, std::uint8_t terrain_wall,
                      bool crouch) {
  ClimbMove move;
  // The boost timer starts fully rested, so a boost is open as soon as jumps are taken. The start
  // point is stored before the body is moved to the wall and lifted below.
  move.kind = WallClimb{.normal_x = wall.normal_x,
                        .normal_z = wall.normal_z,
                        .terrain_wall = terrain_wall,
                        .wall_top = wall.top,
                        .boost = -boost_rest(context.tuning),
                        .start_x = p.body.x,
                        .start_y = p.body.y,
                        .start_z = p.body.z};
  begin_move(context, p, move, ClimbEventKind::WallClimbStarts, crouch);
  p.body.x = wall.contact_x;
  p.body.z = wall.contact_z;
  p.body.y += 0.35;
}

// Handles letting go and jumping first, then works out the wanted height and sideways step, tries
// to top out, and last looks for wall to hold at the new place. The climb must be present and be a
// `WallClimb`, as it is when `climb_step` calls this.
void wall_climb_step(const ClimbContext& context, PlayerRefs& p, const resources::PlayerInput* input) {
  ClimbMove& move = *p.climber.climb;
  WallClimb& wall = std::get<WallClimb>(move.kind);
  const Tuning& t = context.tuning;
  components::Body& body = p.body;
  const double nx = wall.normal_x;
  const double nz = wall.normal_z;
  // The tangent is the normal turned a quarter: a wall towards +x, normal (1, 0), gives (0, 1),
  // the climber's right hand. Positive `move_x` therefore goes right.
  const double tx = -nz;
  const double tz = nx;
  double stick_x = 0.0;
  double stick_y = 0.0;
  if (input != nullptr) {
    // Crouch lets go only after it has been seen released once since the climb began, while dodge
    // lets go at once.
    if (!input->crouch) move.crouch_held = false;
    if ((input->crouch && !move.crouch_held) || input->dodge) {
      leave_wall(p, -0.8 * nx, 0.0, -0.8 * nz);
      send_climb_event(context.events, p.id, ClimbEventKind::LetsGo);
      return;
    }
    stick_x = ov_base::clamp(input->move_x, -1.0, 1.0);
    stick_y = ov_base::clamp(input->move_y, -1.0, 1.0);
    // Jumps in the first 0.15 s are ignored, so the press that led into the climb does not act on
    // it. Pulling back while jumping leaps off the wall; otherwise the jump asks for a boost.
    if (input->jump && move.time > 0.15) {
      if (stick_y < -0.3) {
        leave_wall(p, 2.0 * stick_x * tx - 3.5 * nx, 4.5, 2.0 * stick_x * tz - 3.5 * nz);
        send_climb_event(context.events, p.id, ClimbEventKind::LetsGo);
        return;
      }
      // One timer covers the boost and its rest: it is set to the boost time, runs down through 0,
      // where the rise ends, and has to reach minus the rest time before another boost is granted.
      if (wall.boost <= -boost_rest(t)) {
        wall.boost = boost_time(t);
        send_climb_event(context.events, p.id, ClimbEventKind::Boost);
      }
    }
  } else {
    move.crouch_held = false;
  }
  double v = 0.0;
  double factor = 1.0;
  // During a boost the climber rises at a fixed speed whatever the stick says up or down, and
  // sideways steps are half as large again.
  if (wall.boost > 0.0) {
    v = boost_rise(t) / boost_time(t);
    factor = 1.5;
  } else {
    v = stick_y * (stick_y >= 0.0 ? wall_up_speed(t) : wall_down_speed(t));
  }
  const double side = stick_x * wall_side_speed(t) * factor;
  const double boost = std::fmax(wall.boost - kTickSeconds, -boost_rest(t));
  const double y_to = body.y + v / kTicksPerSecond;
  if (v < 0.0) {
    // Climbing down ends on ground at most 0.02 below the next height: stepping to 1.00 with
    // ground at 0.99 stands him at 0.99, while ground at 0.97 lets him climb on.
    const double floor = context.world.support_height(body.x, body.z, body.y);
    if (floor >= y_to - 0.02) {
      stand_off_wall(p, body.x, floor, body.z);
      send_climb_event(context.events, p.id, ClimbEventKind::LetsGo);
      return;
    }
  }
  if (v > 0.0) {
    // The top-out starts a new move; the wall's timer no longer matters then.
    wall.boost = boost;
    if (top_out(context, p, wall, y_to)) return;
  }
  const double side_x = body.x + tx * side / kTicksPerSecond;
  const double side_z = body.z + tz * side / kTicksPerSecond;
  // The full step is tried first, then the same height without the sideways part, then the
  // sideways step at the old height. `h` keeps the height that belongs to the hit, so blocked
  // movement in one direction still allows the other.
  WallHit hit = wall_beside(context, wall, side_x, side_z, y_to, body.radius);
  double h = y_to;
  if (!hit.found && side != 0.0) hit = wall_beside(context, wall, body.x, body.z, y_to, body.radius);
  if (!hit.found && v != 0.0) {
    hit = wall_beside(context, wall, side_x, side_z, body.y, body.radius);
    h = body.y;
  }
  // Stored before the return below, so the timer also runs down while the climber finds no hold
  // and stays where he is.
  wall.boost = boost;
  if (!hit.found) return;
  const double g = context.world.support_height(hit.contact_x, hit.contact_z, std::fmax(h, body.y));
  // Ground more than 0.05 above the hold and not too steep to stand on ends the climb on his feet.
  // Steeper ground only lifts him to its height further down.
  if (g > h + 0.05 && context.world.slope(hit.contact_x, hit.contact_z, g) <= collision::slip_slope(t)) {
    stand_off_wall(p, hit.contact_x, g, hit.contact_z);
    send_climb_event(context.events, p.id, ClimbEventKind::StandsUp);
    return;
  }
  const double to_y = std::fmax(h, g);
  // The distance has to be added before the body is moved, since it is measured from the old
  // position.
  move.travelled += hypot3(hit.contact_x - body.x, to_y - body.y, hit.contact_z - body.z);
  body.x = hit.contact_x;
  body.z = hit.contact_z;
  body.y = to_y;
  // Taking the new normal at every step lets the climb follow a wall that bends. The stored top is
  // refreshed for solid walls only.
  wall.normal_x = hit.normal_x;
  wall.normal_z = hit.normal_z;
  if (wall.terrain_wall == 0) wall.wall_top = hit.top;
}

// Returns true while a climb move drives the body this tick. A move that has just started also
// gets its first step in the same tick.
bool climb_step(const ClimbContext& context, PlayerRefs& p, const resources::PlayerInput* input) {
  if (!p.climber.climb && !try_start(context, p, input)) return false;
  // A combat state beyond `kCombatDodge` breaks the climb: the body comes off with no speed and
  // off the ground.
  if (p.combat.state > fighting::kCombatDodge) {
    p.climber.climb.reset();
    p.body.on_ground = 0;
    p.body.vx = 0.0;
    p.body.vy = 0.0;
    p.body.vz = 0.0;
    return false;
  }
  if (input != nullptr) {
    p.body.heading = input->yaw;
    p.player.pitch = ov_base::clamp(input->pitch, -kClimbMaxPitch, kClimbMaxPitch);
  }
  p.climber.climb->time += kTickSeconds;
  const StepContext step{context.world, context.open_doors, context.tuning, input, p.player.pitch, context.solids};
  // The case numbers are positions in the move's variant, so reordering its types sends a move to
  // the wrong step. An index without a case is fatal.
  switch (p.climber.climb->kind.index()) {
    case 0: vault_step(step, p.climber, p.body); return true;
    case 1:
      if (const auto event = mantle_step(p.climber, p.body)) send_climb_event(context.events, p.id, *event);
      return true;
    case 2:
      if (const auto event = ladder_step(step, p.climber, p.body)) send_climb_event(context.events, p.id, *event);
      return true;
    case 3: wall_climb_step(context, p, input); return true;
    default: ov_base::fatal("climbing");
  }
}

namespace {


}  // namespace

void player_climbing(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<resources::Inputs> inputs,
                     ov_ecs::Res<ground::Ground> ground, ov_ecs::Res<ground::OpenDoors> open_doors,
                     ov_ecs::Res<edges::ClimbEdges> edges, ov_ecs::ResMut<events::Events> events,
                     ClimbingPlayers players, ov_ecs::Local<ClimbScratch> scratch) {
  // The rows point straight at the players' components, so they are good for this run only and are
  // cleared before being filled again. The storage itself is kept between ticks.
  std::vector<ClimbRow>& rows = scratch->rows;
  rows.clear();
  if (rows.capacity() < 4) rows.reserve(4);
  players.each([&](const components::Id& id, components::Body& body, components::Player& player,
                   fighting::Combat& combat, Climber& climber, collision::Footing& footing,
                   const riding::Rider* rider) {
    rows.push_back(ClimbRow{id.value, &body, &player, &combat, &climber, &footing, rider});
  });
  // In id order, keeping query order among equal ids.
  ov_base::stable_sort_small(rows, [](const ClimbRow& a, const ClimbRow& b) { return a.id < b.id; });
  const ClimbContext context{**ground, *open_doors, *edges, *tuning, *events, scratch->solids, scratch->segments};
  for (const ClimbRow& row : rows) {
    // A player on a horse loses any climb without an event and is not stepped.
    if (row.rider != nullptr && row.rider->horse != 0) {
      row.climber->climb.reset();
      row.climber->active = false;
      continue;
    }
    PlayerRefs p{row.id, *row.body, *row.player, *row.combat, *row.climber, *row.footing};
    const bool active = climb_step(context, p, climb_input_of(*inputs, row.id));
    row.climber->active = active;
    // For a player who is not climbing the footing is left as it was. For a climber it is brought
    // up to date with the position the step has just set, and he never counts as swimming, even
    // with water at his height.
    if (!active) continue;
    row.footing->water_depth = context.world.water_depth(row.body->x, row.body->z, row.body->y);
    row.footing->swimming = false;
    row.footing->in_cave = context.world.under_roof(row.body->x, row.body->z, row.body->y) ? 1 : 0;
  }
}

}  // namespace ov_sim::systems::climb
