/*
 * Decides one jump press: jump_or_climb filters out presses that do nothing, lets try_climb look
 * for something to climb, and falls back to jump. try_climb goes from ladder to vault to ledge to
 * wall and changes the player only through the start call it settles on, so a false return leaves
 * the player as it was. jump may still refuse, and then the press has no effect.
 */
#include "ov_sim/systems/player/jump.hpp"

#include "ov_base/numeric.hpp"
#include "ov_sim/rules/solid_probes.hpp"

#include <cmath>

namespace ov_sim::systems::player {

namespace {

using fighting::ActState;

// Tuning entries under the knight's acts' words.
double climb_reach(const Tuning& t) { return t.climb_reach; }
double climb_up_max_height(const Tuning& t) { return t.climb_up_max_height; }

constexpr std::uint8_t kStaggered = 8;

// The states from which a jump press may start a climb: idle, switching hands, a slowed move, charging and
// casting, as the climbing's own starts allow.
bool jump_may_climb(std::uint8_t state) {
  return state == code(ActState::Idle) || (state >= code(ActState::Switch) && state <= code(ActState::Cast));
}

bool try_climb(const climb::ClimbContext& context, climb::PlayerRefs& p, const resources::PlayerInput& input) {
  const components::Body& body = p.body;
  const auto [dx, dz] = climb::wish_direction(body.heading, input.move_x, input.move_y);
  const double reach = climb_reach(context.tuning) + body.radius;
  const climb::EdgeFlags flags =
      climb::edge_flags_near(context.edges, body.x, body.z, std::fmax(reach, 2.1) + body.radius + 0.5);
  // A ladder is taken before the border margin is checked, so that margin does not bar ladders.
  if (flags.ladder != 0) {
    if (const auto ladder = climb::find_ladder(context.lookups(), body, dx, dz, 1.1)) {
      climb::start_ladder(context, p, *ladder, input.crouch);
      return true;
    }
  }
  const climb::ClimbTarget ledge = climb::climb_target(context.lookups(), body, dx, dz, reach, flags);
  if (ledge.kind == climb::kNothingAhead || ledge.refused != 0) return false;
  if (!climb::within_bounds_margin(context.world, body.x, body.z, 0.0, false, dx, dz)) return false;
  const bool solid_ledge = !ledge.terrain;
  law::SolidProbe probe{context.world, context.open_doors.ids, context.solids};
  // Tests the body's place at the obstacle's near side with 0.8 of its radius, so a slight overlap
  // at the rim does not count as blocked. Terrain skips this.
  if (solid_ledge &&
      law::solid_hit_near(probe, body.x + dx * ledge.near, body.z + dz * ledge.near, body.y, 0.8 * body.radius)) {
    return false;
  }
  const double h = ledge.top - body.y;
  const Tuning& t = context.tuning;
  if (h < climb::vault_min_height(t)) return false;
  if (h <= climb::vault_max_height(t)) {
    // Only terrain is vaulted. The depth leaves out one body width: far 2.0, near 0.5 and radius
    // 0.4 make 0.7.
    if (!solid_ledge && ledge.landing_found && ledge.far - ledge.near - 2.0 * body.radius <= climb::vault_max_depth(t)) {
      climb::start_vault(context, p, ledge, dx, dz, std::hypot(body.vx, body.vz) > 1.05 * t.run_speed, input.crouch);
      return true;
    }
    if (ledge.kind == climb::kLedge) {
      climb::start_mantle(context, p, ledge, dx, dz, input.crouch);
      return true;
    }
    // A low obstacle that can be neither vaulted nor stood on never becomes a wall climb; the
    // press goes on to jump.
    return false;
  }
  if (h <= climb_up_max_height(t) && ledge.kind == climb::kLedge) {
    climb::start_mantle(context, p, ledge, dx, dz, input.crouch);
    return true;
  }
  // Higher than a climb up, or nowhere to stand: the wall climb, on a wall that can be climbed (a plain solid,
  // or terrain whose foot is not open water) within arm's reach.
  if (ledge.plain != 0 && ledge.near <= 0.6) return start_wall_from_jump(context, p, ledge, dx, dz, input.crouch);
  return false;
}

void jump(const climb::ClimbContext& context, climb::PlayerRefs& p, const collision::Footing& footing) {
  components::Body& body = p.body;
  const double floor = context.world.floor_height(body.x, body.z, body.y);
  if (p.combat.state == kStaggered || p.combat.state == fighting::kCombatDodge) return;
  // Steepness counts only with the feet no more than 0.2 m over the floor, so a knight on a deck
  // above a slope can jump.
  if (body.y <= floor + 0.2 && context.world.too_steep(body.x, body.z, body.y).first) return;
  const Tuning& t = context.tuning;
  // Same smoothstep as in the walking speed: at w = 0.5 with a factor of 0.6 the jump keeps 0.8,
  // so 5.2 m/s becomes 4.16.
  const double w = ov_base::clamp((footing.water_depth - t.wade_start) / (t.wade_full - t.wade_start), 0.0, 1.0);
  body.vy = (1.0 - (3.0 - 2.0 * w) * w * w * (1.0 - t.wade_jump_factor)) * t.jump_speed;
  // While this is 0, jump_or_climb ignores further presses.
  body.on_ground = 0;
  events::send(context.events, Jumped{p.id});
}

}  // namespace

bool start_wall_from_jump(const climb::ClimbContext& context, climb::PlayerRefs& p, const climb::ClimbTarget& ledge,
                          double dx, double dz, bool crouch) {
  const components::Body& body = p.body;
  const double y0 = body.y + 0.35;
  climb::WallHit wall;
  if (!ledge.terrain) {
    wall = climb::wall_ahead(context.world, context.open_doors, context.solids, body.x + dx * ledge.near,
                             body.z + dz * ledge.near, y0, body.radius);
    law::SolidProbe probe{context.world, context.open_doors.ids, context.solids};
    // The wall counts only if the body also fits at the contact point; otherwise nothing starts.
    if (wall.found && law::solid_hit_near(probe, wall.contact_x, wall.contact_z, y0, 0.8 * body.radius)) {
      wall.found = false;
    }
  } else {
    wall = climb::floor_edge_ahead(context.world, body.x, body.z, y0, dx, dz);
  }
  if (!wall.found) return false;
  climb::start_wall_climb(context, p, wall, ledge.terrain ? 1 : 0, crouch);
  return true;
}

void jump_or_climb(const climb::ClimbContext& context, climb::PlayerRefs& p, const resources::PlayerInput* input,
                   bool busy) {
  if (input == nullptr || busy || !input->jump || p.body.on_ground == 0) return;
  // Swimming or a barred state only rules out the climb; the press still reaches jump, which has
  // its own refusals.
  const bool may_climb = !p.footing.swimming && p.combat.state <= fighting::kCombatKnockedDown &&
                         jump_may_climb(p.combat.state);
  if (may_climb && try_climb(context, p, *input)) return;
  jump(context, p, p.footing);
}

}  // namespace ov_sim::systems::player
