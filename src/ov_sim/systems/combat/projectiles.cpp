/*
 * Moves projectiles one tick on and settles what they meet. step_projectiles lists the bodies
 * shots may hit, indexes them by x, then flies the projectiles one after another through shared
 * scratch lists. A flight takes the earliest meeting with a body, solid or ground inside the step,
 * sends a ProjectileHit when it ends, and applies harm after that. A player's shot with a history
 * slot is tested against its own rewound list instead. List and index must be built before the
 * first flight, and blows from one projectile can change what later ones may hit.
 */
#include "ov_sim/systems/combat/projectiles.hpp"

#include "ov_base/numeric.hpp"
#include "ov_rules/progress.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/combat/animals.hpp"
#include "ov_sim/systems/combat/blows.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>

namespace ov_sim::systems::combat {

namespace {

using ov_rules::items::EffectKind;
using ov_sim::fighting::Projectile;
using ov_sim::fighting::ProjectileKind;

// Every body and solid is a little wider for a projectile than for a walker.
constexpr double kShotMargin = 0.06;
// Beasts farther than this from a projectile (on either axis) are not tested.
constexpr double kBeastReach = 40.0;

// Everything one tick of one projectile needs besides the projectile.
struct ShotContext {
  FightParam& fight;
  const status::PlayWeather& weather;
  Wildlife& wildlife;
  Beasts& beasts;
  const world_data::Realm& realm;
  const history::History& history;
  const resources::Inputs& inputs;
  // Lists reused through the tick: ids, bodies and the x index are filled once, while targets,
  // near, solids and animals are refilled as single shots need them, so nothing in those outlives
  // its shot.
  ShotScratch& scratch;
};

// Waiting and killed foes are passed over by shots and bursts alike; a foe that is down can still
// be struck.
bool skipped_foe_state(std::uint8_t state) { return state == fighting::kFoeWaiting || state == fighting::kFoeKilled; }

// Codes 0 to 6 index the height table; the bound keeps any other code from reading past it and
// gives it the player's height.
double foe_height(std::uint8_t kind) { return kind < 7 ? kFoeHeights[kind] : kPlayerHeight; }

// Builds the target list for one rewound shot. The filters for owner, friendly fire, state and
// beast reach are applied here, so first_meeting is told not to check these targets again.
void gather_player_shot_targets(ShotContext& c, const Projectile& p, const history::HistorySlot* slot) {
  const bool friendly_fire = c.fight.options->friendlyFire;
  for (const NearbyBody& n : c.scratch.ids) {
    const components::Body* body = nullptr;
    double height = 0.0;
    if (const auto foe = c.fight.foes.get(n.entity)) {
      if (skipped_foe_state(std::get<4>(*foe).state)) continue;
      body = &std::get<2>(*foe);
      height = foe_height(std::get<1>(*foe).code);
    } else if (const auto player = c.fight.players.get(n.entity)) {
      // The owner is left out before friendly fire is asked about, so a shot never strikes its own
      // shooter. States past kCombatKnockedDown cannot be struck either.
      if (n.id == p.owner || !friendly_fire || std::get<3>(*player).state > ov_sim::fighting::kCombatKnockedDown) {
        continue;
      }
      body = &std::get<1>(*player);
      height = kPlayerHeight;
    } else {
      continue;
    }
    double x = body->x;
    double y = body->y;
    double z = body->z;
    // Only the place is rewound: radius, height and state stay those of the present. A body the
    // slot has no position for keeps its present place.
    if (slot != nullptr) {
      if (const auto at = slot->position_of(n.id)) {
        x = (*at)[0];
        y = (*at)[1];
        z = (*at)[2];
      }
    }
    c.scratch.targets.push_back({n.entity, x, z, body->radius, y, y + height, n.id});
  }
  for (const auto& [id, a] : c.wildlife.animals) {
    if (!strikable(a)) continue;
    // Animals and beasts have no entity, so they are known by id alone. Their places are the
    // present ones even in a rewound list.
    c.scratch.targets.push_back({std::nullopt, a.x, a.z, a.kind == life::WildKind::Rabbit ? 0.25 : 0.55, a.y,
                                 a.y + (a.kind == life::WildKind::Rabbit ? 0.4 : 1.5), id});
  }
  for (const auto& [id, b] : c.beasts.beasts) {
    if (b.state == life::BeastState::Dead) continue;
    // Measured from the beast's from_x and from_z, before its pose is worked out: 41 off on one
    // axis is enough to leave it out.
    if (std::fabs(b.from_x - p.x) > kBeastReach || std::fabs(b.from_z - p.z) > kBeastReach) continue;
    const BeastPose pose = beast_pose(**c.fight.ground, b, c.fight.clock->ticks);
    c.scratch.targets.push_back({std::nullopt, pose.x, pose.z, pose.radius, pose.y, pose.y + pose.height, id});
  }
}

// Every body any shot may hit, where it stands this tick. Nothing in this system moves a body, so positions hold
// for the whole tick; states can change with earlier hits and are checked again when a body is met.
void take_bodies(ShotContext& c) {
  // Foes and players come first in id order, then animals, then beasts. That order matters later,
  // because the earlier body wins when two are met at the same fraction.
  c.scratch.bodies.clear();
  for (const NearbyBody& n : c.scratch.ids) {
    if (const auto foe = c.fight.foes.get(n.entity)) {
      if (skipped_foe_state(std::get<4>(*foe).state)) continue;
      const components::Body& b = std::get<2>(*foe);
      c.scratch.bodies.push_back({n.entity, b.x, b.z, b.radius, b.y, b.y + foe_height(std::get<1>(*foe).code), n.id,
                                  ShotGroup::Foe});
    } else if (const auto player = c.fight.players.get(n.entity)) {
      // Players go in whatever their state, since who may be struck depends on the single shot;
      // may_hit decides that when one is met.
      const components::Body& b = std::get<1>(*player);
      c.scratch.bodies.push_back({n.entity, b.x, b.z, b.radius, b.y, b.y + kPlayerHeight, n.id, ShotGroup::Player});
    }
  }
  for (const auto& [id, a] : c.wildlife.animals) {
    if (!strikable(a)) continue;
    c.scratch.bodies.push_back({std::nullopt, a.x, a.z, a.kind == life::WildKind::Rabbit ? 0.25 : 0.55, a.y,
                                a.y + (a.kind == life::WildKind::Rabbit ? 0.4 : 1.5), id, ShotGroup::Animal});
  }
  for (const auto& [id, b] : c.beasts.beasts) {
    if (b.state == life::BeastState::Dead) continue;
    const BeastPose pose = beast_pose(**c.fight.ground, b, c.fight.clock->ticks);
    // from_x and from_z are kept beside the pose so that may_hit can make the same reach test for
    // each projectile without working out the pose again.
    c.scratch.bodies.push_back({std::nullopt, pose.x, pose.z, pose.radius, pose.y, pose.y + pose.height, id,
                                ShotGroup::Beast, b.from_x, b.from_z});
  }
}

}  // namespace

// Must run after the bodies are listed and before near_shot_bodies searches them. It stores
// indices, so adding or reordering bodies afterwards would make by_x, sorted_x and loose point at
// the wrong ones.
void index_shot_bodies(ShotScratch& s) {
  s.by_x.clear();
  s.loose.clear();
  s.widest = 0.0;
  for (std::uint32_t i = 0; i < s.bodies.size(); ++i) {
    const ShotTarget& t = s.bodies[i];
    // A NaN x would break the ordering that the sort and the binary searches rely on. Bodies with
    // such values, or with a negative radius, go to the loose list, which is handed to every
    // search unfiltered.
    if (std::isfinite(t.x) && std::isfinite(t.z) && std::isfinite(t.radius) && t.radius >= 0.0) {
      s.by_x.push_back(i);
      s.widest = ov_base::max_num(s.widest, t.radius);
    } else {
      s.loose.push_back(i);
    }
  }
  std::sort(s.by_x.begin(), s.by_x.end(), [&s](std::uint32_t a, std::uint32_t b) {
    // Equal x falls back on the index, which makes the order total and the result the same on each
    // run.
    return s.bodies[a].x < s.bodies[b].x || (s.bodies[a].x == s.bodies[b].x && a < b);
  });
  // A plain copy of the x values in by_x order, so that position k in one is position k in the
  // other and the binary searches need not go through the bodies.
  s.sorted_x.clear();
  for (const std::uint32_t i : s.by_x) s.sorted_x.push_back(s.bodies[i].x);
}

// Fills s.near with the bodies whose box, widened by the shot margin, touches the box of the step.
// It may let through bodies that cylinder_hit then refuses, but must not drop one it would accept.
// False means that the step has no usable box and s.near was not refilled, so the caller has to
// walk the whole list.
bool near_shot_bodies(ShotScratch& s, double x, double y, double z, double dx, double dy, double dz) {
  if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(dx) || !std::isfinite(dz) || !std::isfinite(y) ||
      !std::isfinite(dy)) {
    return false;
  }
  // Rounding room that grows with the coordinates, so a body that just touches the box is not
  // lost: at x = 1000 with the rest near zero it is about 0.001001.
  const double slack = 1e-3 + 1e-9 * (std::fabs(x) + std::fabs(z) + std::fabs(dx) + std::fabs(dz));
  const double slack_y = 1e-3 + 1e-9 * (std::fabs(y) + std::fabs(dy));
  const double x0 = ov_base::min_num(x, x + dx) - slack;
  const double x1 = ov_base::max_num(x, x + dx) + slack;
  const double z0 = ov_base::min_num(z, z + dz) - slack;
  const double z1 = ov_base::max_num(z, z + dz) + slack;
  const double y0 = ov_base::min_num(y, y + dy) - slack_y;
  const double y1 = ov_base::max_num(y, y + dy) + slack_y;
  const double widest = s.widest + kShotMargin;
  s.near.clear();
  // The index holds centres only, so the range is widened by the largest radius of all. With x
  // from 10 to 12, a widest radius of 0.94 and the margin of 0.06, centres from about 9 to 13 are
  // looked at; the loop then uses each body's own radius.
  const auto first = std::lower_bound(s.sorted_x.begin(), s.sorted_x.end(), x0 - widest);
  const auto last = std::upper_bound(first, s.sorted_x.end(), x1 + widest);
  for (auto it = first; it != last; ++it) {
    const std::uint32_t i = s.by_x[static_cast<std::size_t>(it - s.sorted_x.begin())];
    const ShotTarget& t = s.bodies[i];
    const double r = t.radius + kShotMargin;
    if (t.x + r < x0 || t.x - r > x1 || t.z + r < z0 || t.z - r > z1 || t.top < y0 || t.bottom > y1) continue;
    s.near.push_back(i);
  }
  s.near.insert(s.near.end(), s.loose.begin(), s.loose.end());
  // Back to list order, because first_meeting keeps the earlier of two equal fractions. Without
  // this sort a tie could fall differently than in a walk of the whole list.
  std::sort(s.near.begin(), s.near.end());
  return true;
}

namespace {

// Whether a body of the tick's list may be hit by `p` now: the tests the per-projectile list would have made.
bool may_hit(const ShotContext& c, const Projectile& p, const ShotTarget& t) {
  // The list was taken at the start of the tick, and an earlier projectile may have killed or
  // removed the body since. Hence foes, players, animals and beasts are looked up afresh here.
  switch (t.group) {
    case ShotGroup::Foe: {
      if (p.foe_shot == 1) return false;
      const auto foe = c.fight.foes.get(*t.entity);
      return foe && !skipped_foe_state(std::get<4>(*foe).state);
    }
    case ShotGroup::Player: {
      const auto player = c.fight.players.get(*t.entity);
      if (!player || std::get<3>(*player).state > ov_sim::fighting::kCombatKnockedDown) return false;
      // A foe's shot may strike a player without regard to friendly fire; a player's shot needs
      // the option and a target other than its owner.
      return p.foe_shot == 1 || (t.id != p.owner && c.fight.options->friendlyFire);
    }
    case ShotGroup::Animal: {
      if (p.foe_shot == 1) return false;
      const auto a = c.wildlife.animals.find(t.id);
      return a != c.wildlife.animals.end() && a->second.state != life::WildState::Dead;
    }
    case ShotGroup::Beast: {
      if (p.foe_shot == 1) return false;
      if (std::fabs(t.from_x - p.x) > kBeastReach || std::fabs(t.from_z - p.z) > kBeastReach) return false;
      const auto b = c.beasts.beasts.find(t.id);
      return b != c.beasts.beasts.end() && b->second.state != life::BeastState::Dead;
    }
  }
  ov_base::fatal("a shot group past the four");
}

// Water counts from its surface down, the level itself included; where there is no water only the
// ground blocks.
bool blocked(const ground::WorldAccess& ground, double x, double y, double z) {
  if (ground.in_ground(x, y, z)) return true;
  const std::optional<double> water = ground.water_level_at(x, z);
  return water && y <= *water;
}

// Where the step first meets the ground or water, when it does within the step: two samples, then halving.
std::optional<double> ground_contact(const ground::WorldAccess& ground, double x, double y, double z, double dx,
                                     double dy, double dz) {
  const auto at = [&](double t) { return blocked(ground, x + t * dx, y + t * dy, z + t * dz); };
  const bool mid = at(0.5);
  // With both the middle and the end clear, the step counts as free of ground. Otherwise hi is set
  // to a sample that is known to be blocked, and it stays a blocked one through the halving.
  if (!at(1.0) && !mid) return std::nullopt;
  double hi = mid ? 0.5 : 1.0;
  double lo = 0.0;
  if (at(hi * 0.5)) {
    hi = hi * 0.5;
  } else {
    lo = hi * 0.5;
  }
  // Ten halvings shrink the bracket 1024 times. A step blocked at 0.5 but clear at 0.25 starts
  // with a width of 0.25 and ends within about 0.00024 of the step.
  for (int i = 0; i < 10; ++i) {
    const double m = (lo + hi) * 0.5;
    if (at(m)) {
      hi = m;
    } else {
      lo = m;
    }
  }
  const double last = (lo + hi) * 0.5;
  // The last midpoint is returned only if it is blocked itself, so the contact is always a blocked
  // point and surface_at is asked there, not in the air just before.
  return at(last) ? last : hi;
}

// What a flight met: the fraction of the step, the hit code, and the body when one was hit.
struct Meeting {
  // The defaults describe a step that met nothing: the whole step is flown and the code is kNoHit.
  double t = 1.0;
  std::uint8_t code = kNoHit;
  // Set for any body, while entity is set for foes and players only; a body hit without an entity
  // is therefore an animal or a beast.
  std::uint32_t id = 0;
  std::optional<ov_ecs::Entity> entity{};
};

// `checked`: the targets are the tick's list, whose states are looked at again for the bodies met.
Meeting first_meeting(ShotContext& c, const Projectile& p, double dx, double dy, double dz,
                      const std::vector<ShotTarget>& targets, bool checked) {
  // Bodies, then solids, then ground are compared, and a later one must be strictly nearer. On
  // equal fractions a body wins over a solid and a solid over the ground.
  Meeting best;
  // Needed because best.t starts at 1.0: without it a body met exactly at the end of the step
  // would not be less than 1.0 and would be lost.
  bool have = false;
  const auto meet = [&](const ShotTarget& target) {
    const std::optional<double> t =
        cylinder_hit(p.x, p.y, p.z, dx, dy, dz, target.x, target.z, target.radius, target.bottom, target.top);
    // The state check comes last, so its lookups are made just for bodies that lie on the path and
    // nearer than the best so far.
    if (t && (!have || *t < best.t) && (!checked || may_hit(c, p, target))) {
      best = {*t, kHitBody, target.id, target.entity};
      have = true;
    }
  };
  // The tick's list is ordered by x; a list rebuilt for one shot is walked whole.
  if (checked && near_shot_bodies(c.scratch, p.x, p.y, p.z, dx, dy, dz)) {
    for (const std::uint32_t i : c.scratch.near) meet(targets[i]);
  } else {
    for (const ShotTarget& target : targets) meet(target);
  }
  const double h = dx * dx + dz * dz;
  const ground::WorldAccess& ground = **c.fight.ground;
  // A circle around the middle of the step, half its level length plus 1 in radius: a step of 3
  // along the ground asks for solids within 2.5.
  ground.solids_near(p.x + dx * 0.5, p.z + dz * 0.5, std::sqrt(h) / 2.0 + 1.0, c.scratch.solids);
  for (const ground::Solid& solid : c.scratch.solids) {
    const std::optional<double> t =
        cylinder_hit(p.x, p.y, p.z, dx, dy, dz, solid.x, solid.z, solid.radius, solid.base - 0.5, solid.top);
    if (t && (!have || *t < best.t)) {
      best = {*t, static_cast<std::uint8_t>(solid.material), 0, std::nullopt};
      have = true;
    }
  }
  if (const std::optional<double> contact = ground_contact(ground, p.x, p.y, p.z, dx, dy, dz)) {
    if (!have || *contact < best.t) {
      const auto code = static_cast<std::uint8_t>(
          ground.surface_at(p.x + *contact * dx, p.y + *contact * dy, p.z + *contact * dz));
      best = code == kNoHit ? Meeting{} : Meeting{*contact, code, 0, std::nullopt};
    }
  }
  return best;
}

void foe_shot_hits(ShotContext& c, const Projectile& p, ov_ecs::Entity struck) {
  FightParam& fight = c.fight;
  double harm = p.damage;
  const auto player = fight.players.get(struck);
  // Level 0 marks a shot without level scaling. The top level is worked out from the player's
  // record, and the state is looked at after that, before any harm is dealt.
  if (p.level != 0 && tune::level_scaling(*fight.options)) {
    const double level = player ? static_cast<double>(top_level(*fight.curve, std::get<5>(*player))) : 0.0;
    harm *= level_gap_power(*fight.tuning, static_cast<double>(p.level), level);
  }
  if (!player || std::get<3>(*player).state > ov_sim::fighting::kCombatKnockedDown) return;
  double ux = p.vx;
  double uz = p.vz;
  const double length = std::sqrt(ux * ux + uz * uz);
  // A shot falling straight down has no level direction; the test avoids dividing by zero and
  // leaves ux and uz at zero.
  if (length > 0.0) {
    ux /= length;
    uz /= length;
  }
  const components::Body& body = std::get<1>(*player);
  // The blow is given a source 10 units back along the level flight, so the guard is judged
  // against where the shot came from and not where the shooter stands now. Harm goes through only
  // when the guard is open.
  const GuardResult guard = guard_blow(fight, struck, body.x - 10.0 * ux, body.z - 10.0 * uz, p.owner, harm, false);
  if (guard == GuardResult::Open) hurt(fight, struck, harm, p.owner, false);
}

std::uint32_t wild_flags_of(ProjectileKind kind) {
  // Skill 1 stands for arrows, 2 for brambles and 3 for the other kinds; burst passes 3 for its
  // blows on foes as well.
  const std::uint8_t skill = kind == ProjectileKind::Arrow ? 1 : (kind == ProjectileKind::Brambles ? 2 : 3);
  return wild_flags(1, kind == ProjectileKind::FireBolt, kind == ProjectileKind::IceShard, skill);
}

// Brambles that landed without striking a foe take hold of the nearest foe within reach of the landing point.
void root_nearest(ShotContext& c, ov_ecs::Entity shooter, const Projectile& p) {
  FightParam& fight = c.fight;
  std::optional<ov_ecs::Entity> best;
  double best_distance = 0.0;
  for (const NearbyBody& n : c.scratch.ids) {
    const auto foe = fight.foes.get(n.entity);
    if (!foe || std::get<1>(*foe).code == components::kKindFighter) continue;
    const std::uint8_t state = std::get<4>(*foe).state;
    if (state == fighting::kFoeWaiting || state == fighting::kFoeKilled || state == fighting::kFoeDown) continue;
    const components::Body& b = std::get<2>(*foe);
    if (!(b.y - 1.5 <= p.y && p.y <= b.y + 3.0)) continue;
    // Measured to the edge of the body, so it is negative when the brambles land inside it.
    const double distance = std::hypot(b.x - p.x, b.z - p.z) - b.radius;
    if (distance > tune::brambles_reach(*fight.tuning)) continue;
    // The first candidate is taken through !best, since best_distance starts at 0 and no positive
    // distance would pass the comparison. On equal distances the later foe in the id list wins.
    if (!best || distance <= best_distance) {
      best = n.entity;
      best_distance = distance;
    }
  }
  if (best) set_rooted(fight, shooter, *best, p.power);
}

// The band runs from 1 below the feet to 3 above. For a body at height 10, a landing at exactly 9
// is inside when strict is false and outside when it is true.
bool within_band(double y, double land_y, bool strict) {
  return strict ? (y - 1.0 < land_y && land_y < y + 3.0) : (y - 1.0 <= land_y && land_y <= y + 3.0);
}

void burst(ShotContext& c, ov_ecs::Entity shooter, const Projectile& p, std::optional<ov_ecs::Entity> direct) {
  FightParam& fight = c.fight;
  const Tuning& t = *fight.tuning;
  // Power widens the burst half as fast as it strengthens it: at power 2 the radius is 1.5 times
  // the base and the harm, before gear, is doubled.
  const double radius = tune::burst_radius(t) * ((p.power - 1.0) * 0.5 + 1.0);
  double harm = tune::burst_harm(t) * p.power;
  const auto owner = fight.players.get(shooter);
  if (owner) harm *= gear_factor(std::get<5>(*owner), EffectKind::SpellDamage) * shot_factors(fight, shooter).spell;
  const double precipitation = c.weather.rain;
  const auto reach = [&](const components::Body& b, bool with_radius) {
    return std::hypot(b.x - p.x, b.z - p.z) - (with_radius ? b.radius : 0.0) <= radius;
  };
  for (const NearbyBody& n : c.scratch.ids) {
    if (direct && n.entity == *direct) continue;
    const auto foe = fight.foes.get(n.entity);
    if (!foe || skipped_foe_state(std::get<4>(*foe).state)) continue;
    const components::Body b = std::get<2>(*foe);
    if (!reach(b, true) || !within_band(b.y, p.y, false)) continue;
    // Rain weakens the burst against foes only: at 1.0 they take 70 percent of the harm. The
    // direction points from the burst to the foe, that is, outwards.
    apply_blow(fight, shooter, n.entity, (1.0 - 0.3 * precipitation) * harm, 0.5 * p.power,
               {.has_direction = true, .direction_x = b.x - p.x, .direction_z = b.z - p.z, .ranged = true,
                .unblockable = true, .fire = true, .skill = 3});
    set_burning(fight, n.entity, shooter, p.power);
  }
  // Without a player record for the shooter only the foes are affected; harm to the shooter, other
  // players and animals is left out.
  if (!owner) return;
  {
    const components::Body b = std::get<1>(*fight.players.get(shooter));
    if (reach(b, true) && within_band(b.y, p.y, true)) {
      // The shooter takes a share of its own burst whether or not friendly fire is on. Harm
      // already includes the shooter's spell gear here.
      hurt(fight, shooter, tune::burst_self_harm(t) * harm, p.owner, false);
    }
  }
  if (fight.options->friendlyFire) {
    for (const NearbyBody& n : c.scratch.ids) {
      // The shooter was dealt with above, so it is skipped here and not hurt twice. Others take
      // half the harm.
      if (n.entity == shooter || (direct && n.entity == *direct)) continue;
      const auto player = fight.players.get(n.entity);
      if (!player || std::get<3>(*player).state > ov_sim::fighting::kCombatKnockedDown) continue;
      const components::Body b = std::get<1>(*player);
      if (reach(b, true) && within_band(b.y, p.y, true)) hurt(fight, n.entity, 0.5 * harm, p.owner, false);
    }
  }
  // The ids are collected first and struck in a second loop, so the animal map is not being walked
  // while hit_wild_animal works on the wildlife.
  c.scratch.animals.clear();
  for (const auto& [id, a] : c.wildlife.animals) {
    if (!strikable(a)) continue;
    if (std::hypot(a.x - p.x, a.z - p.z) <= radius) c.scratch.animals.push_back(id);
  }
  for (const std::uint32_t id : c.scratch.animals) {
    hit_wild_animal(fight, c.wildlife, p.owner, id, harm, wild_flags_of(ProjectileKind::FireBolt));
  }
}

void player_shot_hits(ShotContext& c, const Projectile& p, const Meeting& met) {
  FightParam& fight = c.fight;
  // When the owner's id no longer leads to an entity, the shot lands without effect; fly has sent
  // its ProjectileHit by then.
  const std::optional<ov_ecs::Entity> shooter = entity_of_id(fight, p.owner);
  if (!shooter) return;
  const double precipitation = c.weather.rain;
  bool hit_foe = false;
  if (met.entity) {
    if (fight.foes.get(*met.entity)) {
      hit_foe = true;
      projectile_hit_foe(fight, precipitation, c.scratch.ids, *shooter, *met.entity, p);
    } else if (fight.players.get(*met.entity)) {
      player_blow_on_player(fight, *shooter, *met.entity,
                            projectile_damage(fight, precipitation, p.power, p.kind, *shooter), false);
    }
  }
  if (met.code == kHitBody && !met.entity) {
    if (c.wildlife.animals.contains(met.id)) {
      hit_wild_animal(fight, c.wildlife, p.owner, met.id, projectile_damage(fight, precipitation, p.power, p.kind, *shooter),
                      wild_flags_of(p.kind));
    } else if (c.beasts.beasts.contains(met.id)) {
      hit_beast(fight, c.beasts, c.realm, p.owner, met.id,
                projectile_damage(fight, precipitation, p.power, p.kind, *shooter));
    }
  }
  // A shot that ends in water, or that runs out of lifetime or leaves the bounds, neither roots
  // nor bursts.
  const bool landed_well = met.code != kHitWater && met.code != kHitGone;
  if (p.kind == ProjectileKind::Brambles && !hit_foe && landed_well) root_nearest(c, *shooter, p);
  // The body struck, foe or player, has had its blow: the burst leaves it out.
  if (p.kind == ProjectileKind::FireBolt && landed_well) burst(c, *shooter, p, met.entity);
}

// Flies one projectile over the tick. True when it flies on.
bool fly(ShotContext& c, Projectile& p) {
  FightParam& fight = c.fight;
  // A player who saw an older world shoots at the bodies where it saw them; everyone else at the tick's list.
  const history::HistorySlot* slot =
      p.foe_shot == 1 ? nullptr : rewind_slot(c.history, seen_tick(c.inputs, p.owner), fight.clock->ticks);
  if (slot != nullptr) {
    c.scratch.targets.clear();
    gather_player_shot_targets(c, p, slot);
  }
  if (p.kind == ProjectileKind::Arrow) {
    // Gravity and wind change the speed before the step is taken, so they already bend this tick's
    // path. Other kinds of projectile fly straight.
    p.vy -= tune::arrow_gravity(*fight.tuning) * kTickSeconds;
    p.vx += c.weather.wind_x * kTickSeconds;
    p.vz += c.weather.wind_z * kTickSeconds;
  }
  p.age += kTickSeconds;
  const double dx = p.vx * kTickSeconds;
  const double dy = p.vy * kTickSeconds;
  const double dz = p.vz * kTickSeconds;
  Meeting met = slot != nullptr ? first_meeting(c, p, dx, dy, dz, c.scratch.targets, false)
                                : first_meeting(c, p, dx, dy, dz, c.scratch.bodies, true);
  // With nothing met, t is 1 and the projectile goes the full step; otherwise it stops at the
  // point of contact, which the event, the burst and the rooting then use.
  p.x += met.t * dx;
  p.y += met.t * dy;
  p.z += met.t * dz;
  const ground::WorldAccess& ground = **fight.ground;
  p.roofed = ground.under_roof(p.x, p.z, p.y) ? 1 : 0;
  if (met.code == kNoHit) {
    // The edge is 40 units beyond the bounds. A projectile past it, or past its lifetime, ends as
    // kHitGone and still sends its event.
    if (p.age < p.lifetime && !ground.outside_bounds(p.x, p.z, kBeastReach)) return true;
    met.code = kHitGone;
  }
  double ux = p.vx;
  double uy = p.vy;
  double uz = p.vz;
  const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
  if (length > 0.0) {
    ux /= length;
    uy /= length;
    uz /= length;
  }
  // Sent before any blow is dealt, so this event precedes those the blows may send. The target is
  // 0 unless a body was struck.
  events::send(*fight.events, ProjectileHit{.x = p.x, .y = p.y, .z = p.z, .dir_x = ux, .dir_y = uy, .dir_z = uz,
                                            .shot = p.shot, .target = met.code == kHitBody ? met.id : 0,
                                            .owner = p.owner, .code = met.code,
                                            .kind = static_cast<std::uint8_t>(p.kind)});
  if (p.foe_shot == 1) {
    if (met.code == kHitBody && met.entity) foe_shot_hits(c, p, *met.entity);
  } else {
    player_shot_hits(c, p, met);
  }
  return false;
}

}  // namespace

std::optional<std::uint64_t> seen_tick(const resources::Inputs& inputs, std::uint32_t player) {
  // The binary search relies on the inputs being in rising order of player id. A player without an
  // input this tick gives no tick.
  const auto at = std::lower_bound(inputs.list.begin(), inputs.list.end(), player,
                                   [](const resources::PlayerInput& in, std::uint32_t id) { return in.player < id; });
  if (at == inputs.list.end() || at->player != player) return std::nullopt;
  return at->seen_tick;
}

// A null result means no rewinding: the shot is tested against the bodies where they stand this
// tick.
const history::HistorySlot* rewind_slot(const history::History& history, std::optional<std::uint64_t> seen,
                                        std::uint64_t now) {
  if (!seen) return nullptr;
  return history.slot_for(*seen, now);
}

// Finds the fraction of the step at which the path enters the widened circle, then checks the
// height there. From x = 0 with dx = 10, a body at x = 5 with radius 0.44 has r = 0.5, c = 24.75,
// b = -100 and disc = 100, so t = 90 / 200 = 0.45, which is x = 4.5.
std::optional<double> cylinder_hit(double x, double y, double z, double dx, double dy, double dz, double cx,
                                   double cz, double radius, double bottom, double top) {
  const double r = radius + kShotMargin;
  const double ox = x - cx;
  const double oz = z - cz;
  const double c = ox * ox + oz * oz - r * r;
  const double h = dx * dx + dz * dz;
  double t = 0.0;
  // A start that is not a number apart from the circle counts as outside, so that a body or step with no
  // place is never met (its fraction would be no number).
  if (!(c <= 0.0)) {
    // A step that goes straight up or down cannot enter the circle from outside, and h is the
    // divisor below.
    if (h < 1e-12) return std::nullopt;
    const double b = 2.0 * (dx * ox + dz * oz);
    // Starting outside and moving away: both roots lie before the step.
    if (b >= 0.0) return std::nullopt;
    const double disc = b * b - 4.0 * h * c;
    if (disc < 0.0) return std::nullopt;
    // The smaller root is the way in. The larger one is the way out on the far side.
    t = (-b - std::sqrt(disc)) / (2.0 * h);
    if (!(t >= 0.0 && t <= 1.0)) return std::nullopt;
  }
  // A start inside the circle keeps t = 0, so its height is judged where the projectile stands
  // now.
  const double at = y + t * dy;
  if (!(at >= bottom && at <= top)) return std::nullopt;
  return t;
}

void step_projectiles(FightParam fight, ov_ecs::Res<status::PlayWeather> weather,
                      ov_ecs::ResMut<ov_sim::fighting::Projectiles> projectiles, ov_ecs::ResMut<Wildlife> wildlife,
                      ov_ecs::ResMut<Beasts> beasts, ov_ecs::Res<world_data::Realm> realm,
                      ov_ecs::Res<history::History> history, ov_ecs::Res<resources::Inputs> inputs,
                      ov_ecs::Local<ShotScratch> scratch) {
  if (projectiles.read().list.empty()) return;
  ShotScratch& lists = *scratch;
  lists.ids.clear();
  for (const auto& [id, entity] : fight.ids.read().map) lists.ids.push_back({id, entity});
  ShotContext c{fight, *weather, *wildlife, *beasts, *realm, *history, *inputs, lists};
  // The order is fixed: the bodies are read from the ids gathered above, and the index is built
  // from the bodies.
  take_bodies(c);
  index_shot_bodies(lists);
  std::vector<Projectile>& list = projectiles->list;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Projectile p = list[i];
    // Projectiles that fly on are packed to the front in their old order. kept never passes i, so
    // no unread entry is overwritten: if the second of three lands, the third moves to place 1 and
    // the list shrinks to two.
    if (fly(c, p)) list[kept++] = p;
  }
  list.resize(kept);
}

}  // namespace ov_sim::systems::combat
