// The wild animals' senses, steps, wounds and death (the second half of "wildlife.hpp").
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/rules/beast_motion.hpp"
#include "ov_sim/rules/walkable_step.hpp"
#include "ov_sim/systems/combat/animals.hpp"
#include "ov_sim/systems/life/wildlife.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ov_sim::systems::life {

namespace {

// clang-format off
// weight, health, run, walk, wander, foot, mount, calm, fly-off climb, body height; one row per kind.
constexpr WildKindRow kWildKinds[] = {
    {1.0, 10, 6.5, 1.2, 4,  10, 15, 2, 0,   0.4},  // rabbit
    {1.0, 40, 9,   1.2, 10, 18, 28, 3, 0,   1.5},  // deer
    {1.0, 1,  8,   0.6, 4,  6,  9,  2, 4,   0.5},  // song bird
    {1.0, 1,  8,   0.7, 4,  7,  10, 2, 4,   0.5},  // crow
    {1.0, 1,  7,   0,   4,  8,  12, 2, 2.5, 0.5},  // owl
    {0.5, 1,  4,   0.8, 8,  4,  4,  2, 0,   0.5},  // fish (its body height is never tested)
    {0.5, 1,  3,   0,   4,  4,  6,  2, 0,   0.5},  // frog
    {1.0, 1,  4,   1.5, 3,  7,  10, 2, 0,   0.5},  // squirrel
};
// clang-format on

// The experience skill bleeding credits: nature.
constexpr std::uint8_t kBleedSkill = 3;

// Both comparisons are strict, so at a light of exactly 0.3 neither the day birds nor the owl are
// awake.
bool awake(WildKind kind, double light) {
  switch (kind) {
    case WildKind::Songbird:
    case WildKind::Crow:
      return light > 0.3;
    case WildKind::Owl:
      return light < 0.3;
    default:
      return true;
  }
}

// The state clock restarts only on a real change. Setting the current state again leaves it
// running, which callers rely on when they repeat a state each tick, as `climb` does under a
// lasting threat.
void set_state(WildAnimal& a, WildState state) {
  if (a.state != state) a.state_time = 0;
  a.state = state;
}

// Null when the animal's cell has no roster any more or its slot lies past the end. The pointer
// leads into the roster's own storage, so use it before the rosters change.
WildSlot* slot_of(Wildlife& wildlife, const WildAnimal& a) {
  const auto roster = wildlife.rosters.find(a.cell);
  if (roster == wildlife.rosters.end() || a.slot >= roster->second.size()) return nullptr;
  return &roster->second[a.slot];
}

// Frees the slot from its animal by clearing `live_id` and lets it rest for `seconds`; without a
// slot nothing happens. The callers return false straight after, which gives the animal up.
void rest_slot(Wildlife& wildlife, const WildAnimal& a, double seconds) {
  if (WildSlot* slot = slot_of(wildlife, a)) {
    slot->resting = 1;
    slot->rest_left = seconds;
    slot->live_id = 0;
  }
}

// Takes no height of the body, for use at the home of an owl or squirrel: the animal itself may be
// metres up its perch.
double ground_height(const ground::WorldAccess& g, double x, double z) {
  return g.raise_by_deck(x, z, g.floor_height(x, z, std::nullopt), std::nullopt);
}
double stand_height(const ground::WorldAccess& g, double x, double z, double y) {
  return g.raise_by_deck(x, z, g.floor_height(x, z, y), std::nullopt);
}
// As `stand_height`, but a deck lifts the body only when its feet are near the deck's top: a leaping frog
// passes under a jetty instead of landing on its boards.
double stand_height_at(const ground::WorldAccess& g, double x, double z, double y) {
  return g.raise_by_deck(x, z, g.floor_height(x, z, y), y);
}
// A fish swims at half depth but at most 0.6 m under the surface, and at least 0.15 m above the
// bed. With the bed at 0, water at 2 gives 1.4, at 0.8 gives 0.4 and at 0.2 gives 0.15. Without
// water it is the terrain height.
double swim_height(const ground::WorldAccess& g, double x, double z) {
  const double h = g.height_at(x, z);
  const auto w = g.water_level_at(x, z);
  return w ? std::max(h + 0.15, *w - std::min((*w - h) * 0.5, 0.6)) : h;
}
// The depth of water over the terrain at (x, z); 0 without water.
double water_depth(const ground::WorldAccess& g, double x, double z) {
  const auto w = g.water_level_at(x, z);
  return w ? std::max(*w - g.height_at(x, z), 0.0) : 0.0;
}

// Drives an animal off from the point (fx, fz). The event goes out first because it must carry the
// place where the animal was: a squirrel is moved to its home at once and climbs from there, while
// the others get their running speed directly away from the point.
void startle(WildAnimal& a, double fx, double fz, events::Events& events) {
  events::send(events, WildStartled{.x = a.x, .y = a.y, .z = a.z, .life_id = a.life_id, .kind = a.kind});
  if (a.kind == WildKind::Squirrel) {
    a.x = a.home_x;
    a.z = a.home_z;
    a.calm_time = 0;
    set_state(a, WildState::Climbing);
    return;
  }
  double ex = a.x - fx;
  double ez = a.z - fz;
  const double len = std::hypot(ex, ez);
  // An animal exactly on the point has no direction to flee in; it keeps a zero direction, and the
  // division by zero is avoided.
  if (len > 0) {
    ex /= len;
    ez /= len;
  }
  const double run = wild_kind(a.kind).run;
  a.vel_x = run * ex;
  a.vel_z = run * ez;
  a.heading = ov_base::atan2(-a.vel_x, -a.vel_z);
  set_state(a, WildState::FlyingOff);
}

// Tries eight points on a circle of 1.5 m, starting at +x, and takes the first with water, not the
// nearest or deepest. If none has any, the frog leaps 1 m along +x.
void leap_to_water(WildAnimal& a, const ground::WorldAccess& g) {
  double tx = a.x + 1;
  double tz = a.z;
  for (int i = 0; i < 8; ++i) {
    const double theta = i * kPi / 4;
    const double x = a.x + 1.5 * ov_base::cos(theta);
    const double z = a.z + 1.5 * ov_base::sin(theta);
    if (g.water_level_at(x, z)) {
      tx = x;
      tz = z;
      break;
    }
  }
  // The 0.7 s is the length of the jump in `leap`, so the frog lands on the chosen point; 1.5 m
  // makes about 2.14 m/s. Change both together.
  a.vel_x = (tx - a.x) / 0.7;
  a.vel_z = (tz - a.z) / 0.7;
  a.heading = ov_base::atan2(-a.vel_x, -a.vel_z);
  set_state(a, WildState::Leaping);
}

// The end of a step: the animal's height by kind, and whether it stands in a cave.
void settle_height(WildAnimal& a, const ground::WorldAccess& g, events::Events& events) {
  switch (a.kind) {
    case WildKind::Deer: {
      double h = stand_height(g, a.x, a.z, a.y);
      const auto w = g.water_level_at(a.x, a.z);
      const bool deep = w && *w - g.height_at(a.x, a.z) > 1;
      // A swimming deer floats with its origin 0.7 m below the surface. `deep_water` remembers the
      // last step, so the splash is sent once on entering and not on each step in the water.
      if (deep) h = std::max(h, *w - 0.7);
      if (deep && !a.deep_water) events::send(events, WildSplash{.x = a.x, .y = h + 0.7, .z = a.z, .kind = a.kind});
      a.deep_water = deep;
      a.y = h;
      break;
    }
    case WildKind::Owl:
      // Measured at the owl's home and not where it is, with `extra` as the height of its perch.
      a.y = ground_height(g, a.home_x, a.home_z) + a.extra;
      break;
    case WildKind::Fish:
      a.y = swim_height(g, a.x, a.z);
      break;
    default:
      a.y = stand_height(g, a.x, a.z, a.y);
      break;
  }
  // Comes after the height is set, because the roof test depends on `a.y`.
  a.in_cave = g.under_roof(a.x, a.z, a.y);
}

// One tick of a jump, for frogs and fish. Returns false when the animal is to be removed: a frog
// vanishes into its landing and its slot rests 60 s, while a fish swims on.
bool leap(WildAnimal& a, WildStepContext& ctx) {
  const ground::WorldAccess& g = **ctx.fight.ground;
  a.x += a.vel_x / 30;
  a.z += a.vel_z / 30;
  const double s = a.state_time / 0.7;
  const bool fish = a.kind == WildKind::Fish;
  const double base = fish ? swim_height(g, a.x, a.z) : stand_height_at(g, a.x, a.z, a.y);
  // The curve 4s(1 - s) is 0 at both ends and 1 halfway, so a fish rises 1.2 m and a frog 0.6 m.
  // On the last tick s can pass 1, where the curve turns negative; the lower limit of 0 keeps the
  // animal from dipping below its base.
  a.y = base + std::max(4 * s * (1 - s), 0.0) * (fish ? 1.2 : 0.6);
  if (a.state_time < 0.7) return true;
  const auto level = g.water_level_at(a.x, a.z);
  events::send(*ctx.fight.events, WildSplash{.x = a.x, .y = level.value_or(a.y), .z = a.z, .kind = a.kind});
  if (!fish) {
    rest_slot(ctx.wildlife, a, 60);
    return false;
  }
  a.vel_x = a.vel_z = 0;
  set_state(a, WildState::Swimming);
  return true;
}

// Moves a squirrel up or down at its home. The reach is 1.4 times the usual one, 9.8 m instead of
// 7 m for someone on foot, so that it does not come down to a threat that would drive it straight
// back up.
void climb(WildAnimal& a, WildStepContext& ctx) {
  const double h = ground_height(**ctx.fight.ground, a.home_x, a.home_z);
  const auto threat = nearest_threat(a, ctx.threats, 1.4, kWildStealthFactor);
  if (!threat) {
    a.calm_time += kTickSeconds;
    if (a.state == WildState::Descending) {
      a.y = std::max(a.y - 1.1 / 30, h);
      if (a.y <= h) {
        set_state(a, WildState::Idle);
        a.timer = 1 + 2 * ov_base::mulberry32_draw(ctx.wildlife.rng);
        a.vel_x = a.vel_z = 0;
      }
      return;
    }
  } else {
    a.calm_time = 0;
    set_state(a, WildState::Climbing);
  }
  a.y = std::min(a.y + 1.6 / 30, h + a.extra);
  // It comes down only from the top and after more than 3 s of calm. The 0.01 allows for rounding
  // in the climb. Any threat on the way down sets the calm time to 0 and turns it round.
  if (a.calm_time > 3 && a.y >= h + a.extra - 0.01) set_state(a, WildState::Descending);
}

// One tick on the ground or in water: sleep, then threats, then the choice of a speed and
// direction, then the move and the height. `limp_before` is the limp time before this tick's share
// was taken off, so the last tick of a limp still slows the animal. The random draws all advance
// the one shared `rng`, so adding or reordering a draw changes what follows for the other animals
// too.
void general_step(WildAnimal& a, WildStepContext& ctx, double limp_before) {
  const ground::WorldAccess& g = **ctx.fight.ground;
  const Tuning& tuning = *ctx.fight.tuning;
  std::uint32_t& rng = ctx.wildlife.rng;
  const WildKindRow& row = wild_kind(a.kind);
  // Only birds can fail this test. The point 1 m along +x stands in for a threat, so a bird going
  // to sleep flies off towards -x and its slot later rests.
  if (!awake(a.kind, ctx.daylight) && a.state != WildState::Fleeing) {
    startle(a, a.x + 1, a.z, *ctx.fight.events);
    return;
  }
  const double f = limp_before > 0 ? kLimpSpeedFactor : 1.0;
  const auto threat = nearest_threat(a, ctx.threats, 1.0, kWildStealthFactor);
  bool fleeing = false;
  if (threat) {
    // The position is kept, because the animal goes on running from it after the threat has left
    // its reach.
    a.threat_x = threat->x;
    a.threat_z = threat->z;
    a.calm_time = 0;
    if (a.state != WildState::Fleeing) {
      switch (a.kind) {
        case WildKind::Songbird:
        case WildKind::Crow:
        case WildKind::Owl:
        case WildKind::Squirrel:
          startle(a, threat->x, threat->z, *ctx.fight.events);
          return;
        case WildKind::Frog:
          leap_to_water(a, g);
          return;
        case WildKind::Rabbit:
        case WildKind::Deer:
        case WildKind::Fish:
          break;
      }
      a.state = WildState::Fleeing;
      a.state_time = 0;
      // One animal's alarm sets the whole group running from the same point, whether or not the
      // others noticed it. Group 0 means no group.
      if (a.group != 0) {
        for (auto& [id, other] : ctx.wildlife.animals) {
          if (other.group != a.group || other.state == WildState::Dead) continue;
          other.threat_x = a.threat_x;
          other.threat_z = a.threat_z;
          other.calm_time = 0;
          set_state(other, WildState::Fleeing);
        }
      }
    }
    fleeing = true;
  } else if (a.state == WildState::Fleeing) {
    a.calm_time += kTickSeconds;
    // The flight lasts until the calm has gone on longer than the kind's own time, 3 s for a deer
    // and 2 s for the others.
    if (a.calm_time <= row.calm) {
      fleeing = true;
    } else {
      a.state = a.kind == WildKind::Fish ? WildState::Swimming : WildState::Idle;
      a.state_time = 0;
      a.timer = random_between(rng, 2, 5);
      a.vel_x = a.vel_z = 0;
    }
  }
  double speed = 0.0;
  double dx = 0.0;
  double dz = 0.0;
  if (fleeing) {
    double cx = a.x;
    double cz = a.z;
    // The direction runs from the threat through the middle of the group and not through the
    // single animal, so the members keep much the same course and do not scatter.
    if (a.group != 0) {
      int n = 1;
      for (const auto& [id, other] : ctx.wildlife.animals) {
        if (other.group != a.group) continue;
        cx += other.x;
        cz += other.z;
        ++n;
      }
      cx /= n;
      cz /= n;
    }
    dx = cx - a.threat_x;
    dz = cz - a.threat_z;
    const double len = std::hypot(dx, dz);
    if (len > 0) {
      dx /= len;
      dz /= len;
    }
    // A fish darts for 1.5 s and then flees at its slow speed. The limp factor does not apply to
    // it.
    speed = a.kind == WildKind::Fish ? (a.state_time < 1.5 ? row.run : row.walk) : row.run * f;
  } else {
    a.timer -= kTickSeconds;
    if (!(a.timer > 0)) {
      const double u = ov_base::mulberry32_draw(rng);
      WildState next = a.state;
      // Below 0.45 the animal wanders, up to 0.8 it feeds and above that it idles. A frog never
      // wanders, so it feeds in 80 % of the choices; an owl keeps its state, as does a fish that
      // draws 0.45 or more.
      if (u < 0.45 && a.kind != WildKind::Owl && a.kind != WildKind::Frog) {
        const double d = random_between(rng, 1, row.wander);
        const double theta = random_between(rng, -kPi, kPi);
        // The target lies around the home and not around the present position, so repeated walks
        // cannot carry the animal away: a deer's lies 1 to 10 m from home.
        a.target_x = a.home_x + ov_base::cos(theta) * d;
        a.target_z = a.home_z + ov_base::sin(theta) * d;
        next = a.kind == WildKind::Fish ? WildState::Swimming : WildState::Wandering;
      } else if (a.kind != WildKind::Owl && a.kind != WildKind::Fish) {
        next = u < 0.8 ? WildState::Feeding : WildState::Idle;
      }
      set_state(a, next);
      const bool twilight = ctx.daylight > 0.05 && ctx.daylight < 0.95;
      // Deer hold each choice longer at dusk and dawn, 3.2 to 9.6 s instead of 2 to 6 s.
      a.timer = random_between(rng, 2, 6) * (a.kind == WildKind::Deer && twilight ? 1.6 : 1.0);
      // The kind is tested first, so the extra number is drawn for fish alone. At 1.5 m/s a jump
      // of 0.7 s carries the fish about 1 m.
      if (a.kind == WildKind::Fish && ov_base::mulberry32_draw(rng) < 0.08) {
        const double theta = random_between(rng, -kPi, kPi);
        a.vel_x = ov_base::cos(theta) * 1.5;
        a.vel_z = ov_base::sin(theta) * 1.5;
        set_state(a, WildState::Leaping);
        return;
      }
    }
    if (a.state == WildState::Wandering || a.state == WildState::Swimming) {
      const double ex = a.target_x - a.x;
      const double ez = a.target_z - a.z;
      const double l = std::hypot(ex, ez);
      // Within 0.3 m counts as arrived, which keeps the animal from circling its target. A fish
      // stays in its swimming state and waits there for its timer.
      if (l < 0.3) {
        if (a.state == WildState::Wandering) set_state(a, WildState::Idle);
        a.vel_x = a.vel_z = 0;
      } else {
        // A rabbit moves in hops: for half of each 0.7 s period it goes at 1.8 times its walk and
        // for the other half it stands, 0.9 times the walk on average.
        const double hop = a.kind == WildKind::Rabbit ? (ov_base::sin(9 * a.state_time) > 0 ? 1.8 : 0.0) : 1.0;
        speed = row.walk * f * hop;
        dx = ex / l;
        dz = ez / l;
      }
    } else {
      a.vel_x = a.vel_z = 0;
    }
  }
  if (speed > 0) {
    double vx = speed * dx;
    double vz = speed * dz;
    if (a.kind == WildKind::Deer) {
      const double w = water_depth(g, a.x, a.z);
      // Over 1 m of water the deer swims at 1.7 m/s at most. Below that, wading slows it from full
      // speed at 0.25 m to 0.45 of it at 1 m; at 0.625 m the factor is 0.725.
      const double scale = w > 1 ? std::min(1.7 / std::max(std::hypot(vx, vz), 0.000001), 1.0)
                                 : 1 - 0.55 * ov_base::clamp((w - 0.25) / 0.75, 0.0, 1.0);
      vx *= scale;
      vz *= scale;
    }
    const double px = a.x + vx / 30;
    const double pz = a.z + vz / 30;
    bool allowed = false;
    if (a.kind == WildKind::Fish) {
      const auto level = g.water_level_at(px, pz);
      // A fish needs more than 0.6 m of water where it is going. Of the others only the deer may
      // step into water of 0.25 m or more.
      allowed = level && *level - g.height_at(px, pz) > 0.6;
    } else if (a.kind == WildKind::Deer || water_depth(g, px, pz) < 0.25) {
      allowed = people::walkable_step(g, tuning.step_slope, tuning.step_allowance, a.x, a.z, px, pz, a.y,
                                      row.body_height, 0.3);
    }
    allowed = allowed && !g.outside_bounds(px, pz, -1);
    if (allowed) {
      a.x = px;
      a.z = pz;
      if (a.kind != WildKind::Fish) {
        g.solids_near(a.x, a.z, 0.6, ctx.solids);
        for (const ground::Solid& s : ctx.solids) {
          // Pushes the animal out to 0.3 m from the edge of each round solid: with a radius of 0.5
          // m it ends 0.8 m from the middle. At the very middle there is no direction to push in,
          // and the division would fail.
          const double d = std::hypot(a.x - s.x, a.z - s.z);
          if (d > 0.000001 && d < s.radius + 0.3) {
            a.x = s.x + (s.radius + 0.3) * (a.x - s.x) / d;
            a.z = s.z + (s.radius + 0.3) * (a.z - s.z) / d;
          }
        }
      }
      a.vel_x = vx;
      a.vel_z = vz;
      if (std::fabs(vx) + std::fabs(vz) > 0.0001) a.heading = ov_base::atan2(-vx, -vz);
    } else {
      a.vel_x = a.vel_z = 0;
      if (fleeing) {
        const double u1 = ov_base::mulberry32_draw(rng);
        const double u2 = ov_base::mulberry32_draw(rng);
        // A blocked runner gets a made-up threat point near itself, up to 3 m off on each axis, so
        // that it tries another direction next tick. With a threat 10 m away on the minus side,
        // the new point lies between -2 and +4 from the animal. A real threat still in reach
        // overwrites it. Two named draws fix which number goes to which axis.
        a.threat_x = a.x + 0.1 * (a.x - a.threat_x) + 6 * u1 - 3;
        a.threat_z = a.z + 0.1 * (a.z - a.threat_z) + 6 * u2 - 3;
      } else {
        // A blocked walker makes a new choice on the next tick and does not push on against the
        // obstacle.
        a.timer = 0;
      }
    }
  } else {
    a.vel_x = a.vel_z = 0;
  }
  settle_height(a, g, *ctx.fight.events);
}

}  // namespace

// The enum value is the row index, so the table's order must match the enum. A value past the end
// is fatal.
const WildKindRow& wild_kind(WildKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  if (i >= std::size(kWildKinds)) ov_base::fatal("wild kind {} past the table", i);
  return kWildKinds[i];
}

// Collects everything the animals may flee from, once for many calls of `nearest_threat`. The old
// contents of `out` are dropped. A player whom neither query finds still counts, as neither
// sheathed nor wading.
void build_threats(const spatial::Nearby& nearby, const combat::FightParam& fight, const ThreatPlayers& players,
                   std::vector<Threat>& out) {
  out.clear();
  for (const spatial::NearbyEntry& e : nearby.entries) {
    const double x = e.position[0];
    const double z = e.position[2];
    switch (e.kind) {
      case components::kKindPlayer: {
        bool sheathed = false;
        bool wading = false;
        if (const auto p = fight.players.get(e.entity)) {
          const fighting::Combat& combat = std::get<3>(*p);
          if (combat.state == 12) continue;
          sheathed = combat.sheathed;
        }
        if (const auto p = players.get(e.entity)) {
          const auto& [rider, footing] = *p;
          // A rider adds no threat himself; horses have entries of their own, with the wider mount
          // reach.
          if (rider != nullptr && rider->horse != 0) continue;
          wading = footing != nullptr && footing->water_depth > 0.3;
        }
        out.push_back(Threat{.x = x, .z = z, .wading = wading, .sheathed = sheathed});
        break;
      }
      case components::kKindHorse:
        out.push_back(Threat{.x = x, .z = z, .mount = true});
        break;
      case components::kKindSkeleton:
      case components::kKindWolf:
      case components::kKindBear: {
        const auto foe = fight.foes.get(e.entity);
        // A killed foe frightens nothing, and neither does an entry that the fight query does not
        // find.
        if (!foe || std::get<4>(*foe).state == fighting::kFoeKilled) continue;
        out.push_back(Threat{.x = x, .z = z});
        break;
      }
      default:
        break;
    }
  }
}

// Picks the threat deepest inside its own reach and not the closest in metres. For a deer, a
// walker at 9 m has 9/18 = 0.5 and a horse at 12 m has 12/28 = 0.43, so the horse wins. On a tie
// the earlier entry stays. Nothing in reach gives no value.
std::optional<Threat> nearest_threat(const WildAnimal& animal, std::span<const Threat> threats, double scale,
                                     double stealth) {
  const WildKindRow& row = wild_kind(animal.kind);
  std::optional<Threat> best;
  double best_ratio = 0.0;
  for (const Threat& t : threats) {
    // Fish heed only threats standing in water, a flag that is set for players alone.
    if (animal.kind == WildKind::Fish && !t.wading) continue;
    const double r = std::hypot(t.x - animal.x, t.z - animal.z);
    const double reach = scale * (t.mount ? row.mount : t.sheathed ? stealth * row.foot : row.foot);
    if (!(r <= reach)) continue;
    const double ratio = r / reach;
    if (!best || ratio < best_ratio) {
      best = t;
      best_ratio = ratio;
    }
  }
  return best;
}

// Advances one animal by a tick and returns false when it is to be removed. The clocks and the
// bleeding come before the states, since the states read `state_time` and a wound may kill first.
bool step_animal(WildAnimal& a, WildStepContext& ctx) {
  const ground::WorldAccess& g = **ctx.fight.ground;
  // With the ground 4 m around not loaded, the animal stands still in time as well: no clock runs
  // and no wound bleeds.
  if (!g.area_loaded(a.x - 4, a.z - 4, a.x + 4, a.z + 4)) return true;
  a.state_time += kTickSeconds;
  const double limp_before = a.limp_left;
  a.limp_left = std::max(limp_before - kTickSeconds, 0.0);
  if (a.state != WildState::Dead && a.bleed_left > 0) {
    // Rain shortens the bleeding but not its damage per tick: at rain 1 a wound of 6 s closes in 3
    // s and costs half the health.
    a.bleed_left = std::max(a.bleed_left - (1 + ctx.rain) / 30, 0.0);
    a.health -= bleed_rate(*ctx.fight.tuning) / 30;
    // Credited before the death check, so that the last drop of health is counted when the kill is
    // settled.
    combat::credit_wild_damage(ctx.fight, a, a.attacker, kBleedSkill);
    if (a.health <= 0) {
      combat::kill_wild_animal(ctx.fight, ctx.wildlife, a, a.attacker);
      return true;
    }
  }
  // A dead animal is kept until its state clock passes 0.2 s and takes no further steps.
  if (a.state == WildState::Dead) return a.state_time <= 0.2;
  if (a.state == WildState::FlyingOff && a.state_time > 4) {
    // After 4 s in the air the bird is given up; an owl's slot then rests 120 s and another bird's
    // 45 s.
    rest_slot(ctx.wildlife, a, a.kind == WildKind::Owl ? 120 : 45);
    return false;
  }
  switch (a.state) {
    case WildState::FlyingOff:
      a.x += a.vel_x / 30;
      a.z += a.vel_z / 30;
      a.y += wild_kind(a.kind).climb / 30;
      return true;
    case WildState::Leaping:
      return leap(a, ctx);
    case WildState::Climbing:
    case WildState::Descending:
      climb(a, ctx);
      return true;
    default:
      general_step(a, ctx, limp_before);
      return true;
  }
}

}  // namespace ov_sim::systems::life
