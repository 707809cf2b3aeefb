/*
 * Works out what a shot does to its target, from the shooter's factors to the blow and its
 * after-effects. On a foe the path is fixed: pick damage, knock and blow flags by kind, note the
 * foe's chill and freeze, call `apply_blow`, then add burning, chill, freeze, leap or root. The
 * blow can kill, so the after-effects look the foe up again instead of trusting what was read
 * before it. All state sits in the components and resources reached through `FightParam`; nothing
 * is kept between calls.
 */
#include "ov_sim/systems/combat/hits.hpp"

#include "ov_rules/progress.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/combat/blows.hpp"

#include <cmath>
#include <optional>

namespace ov_sim::systems::combat {

namespace {

using ov_rules::items::EffectKind;
using ov_sim::fighting::Foe;
using ov_sim::fighting::ProjectileKind;

// Spells treat this power and above as a full charge.
constexpr double kFullCharge = 1.95;

// Linear in the power and not clamped: power 0 gives the minimum, 1 the maximum, and more goes
// beyond it. With a minimum of 12 and a maximum of 45, power 0.5 gives 28.5.
double arrow_damage(const Tuning& t, double power) {
  return tune::arrow_damage_min(t) + power * (tune::arrow_damage_max(t) - tune::arrow_damage_min(t));
}

// Grows an effect's length with the power: half of what power adds above 1.
double power_scale(double power) { return (power - 1.0) * 0.5 + 1.0; }

// A killed foe can still be found by the query, because the kill changes its state and leaves the
// entity in place. Finding the entity is therefore not enough, and the state is checked too.
bool alive_foe(const FightParam& fight, ov_ecs::Entity target) {
  const auto foe = fight.foes.get(target);
  return foe && std::get<4>(*foe).state != ov_sim::fighting::kFoeKilled;
}

// Lightning's second foe: the nearest foe of the leaping kinds within range of the first, by the edge of its
// body, the later one of equal distances.
std::optional<ov_ecs::Entity> leap_target(const FightParam& fight, std::span<const NearbyBody> nearby,
                                          ov_ecs::Entity target, double range) {
  // `target` must be in the foes query, since the result is used unchecked here;
  // `projectile_hit_foe` tests that before it calls.
  const auto first = fight.foes.get(target);
  const components::Body& from = std::get<2>(*first);
  std::optional<ov_ecs::Entity> best;
  double best_distance = 0.0;
  for (const NearbyBody& n : nearby) {
    // The list may hold the struck foe itself, which would otherwise win as the nearest.
    if (n.entity == target) continue;
    const auto foe = fight.foes.get(n.entity);
    if (!foe) continue;
    const std::uint8_t kind = std::get<1>(*foe).code;
    if (kind != components::kKindPerson && kind != components::kKindSkeleton && kind != components::kKindWolf &&
        kind != components::kKindBear) {
      continue;
    }
    const std::uint8_t state = std::get<4>(*foe).state;
    if (state == fighting::kFoeWaiting || state == fighting::kFoeKilled || state == fighting::kFoeDown) continue;
    const components::Body& body = std::get<2>(*foe);
    // The point 1 m above the first foe's position must lie from 1.5 m below to 3 m above the
    // second's. Solved for the second foe, it may stand up to 2.5 m higher or 2 m lower, both
    // limits included.
    if (!(body.y - 1.5 <= from.y + 1.0 && from.y + 1.0 <= body.y + 3.0)) continue;
    const double dx = body.x - from.x;
    const double dz = body.z - from.z;
    // Horizontal distance only, as height was settled above. It is negative when the first foe's
    // centre lies inside the other's radius, which still counts as in range.
    const double distance = std::sqrt(dx * dx + dz * dz) - body.radius;
    if (distance > range) continue;
    // Because equal distances go to the later entry, the order of `nearby` is part of the result
    // and has to be the same in each run of a replay.
    if (!best || distance <= best_distance) {
      best = n.entity;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace

// Skill and gear factors stay separate here and the callers multiply them: the arrow uses the
// ranged pair, the four spells the spell pair.
ShotFactors shot_factors(const FightParam& fight, ov_ecs::Entity owner) {
  const auto player = fight.players.get(owner);
  if (!player) return {};
  const ov_sim::fighting::Gear& gear = std::get<5>(*player);
  const ov_rules::progress::CombatStats stats = ov_rules::progress::combat_stats(
      *fight.curve, gear.experience, tune::base_health(*fight.tuning), tune::base_mana(*fight.tuning));
  return {.ranged = stats.arrow_damage, .spell = stats.spell_damage,
          .ranged_gear = gear_factor(gear, EffectKind::ArrowDamage),
          .spell_gear = gear_factor(gear, EffectKind::SpellDamage)};
}

// Repeats the damage formulas of `projectile_hit_foe`, so a change to one kind's damage belongs in
// both switches.
double projectile_damage(const FightParam& fight, double precipitation, double power, ProjectileKind kind,
                         ov_ecs::Entity owner) {
  const Tuning& t = *fight.tuning;
  const ShotFactors f = shot_factors(fight, owner);
  double base = 0.0;
  switch (kind) {
    // The arrow returns early because its power already went into `arrow_damage`; the common line
    // at the end would multiply by it a second time.
    case ProjectileKind::Arrow: return arrow_damage(t, power) * f.ranged_gear * f.ranged;
    // Full precipitation (1.0) leaves 0.7 of the damage, so a bolt of 20 deals 14.
    case ProjectileKind::FireBolt: base = (1.0 - 0.3 * precipitation) * tune::fire_bolt_damage(t); break;
    case ProjectileKind::IceShard: base = tune::ice_shard_damage(t); break;
    case ProjectileKind::Lightning: base = tune::lightning_damage(t); break;
    case ProjectileKind::Brambles: base = tune::brambles_damage(t) * 0.5; break;
    default: ov_base::fatal("a projectile kind past the five");
  }
  return base * power * f.spell_gear * f.spell;
}

void set_burning(FightParam& fight, ov_ecs::Entity target, ov_ecs::Entity owner, double power) {
  const auto player = fight.players.get(owner);
  // `alive_foe` also proves that the query finds the target, which the unchecked access on the
  // next line relies on.
  if (!player || !alive_foe(fight, target)) return;
  Foe& foe = std::get<4>(*fight.foes.get(target));
  // The new time replaces what is left of an earlier burn, even a longer one. Power 2 burns 1.5
  // times as long as power 1.
  foe.burn_time = power_scale(power) * tune::burn_time(*fight.tuning) *
                  gear_factor(std::get<5>(*player), EffectKind::FireDuration);
  foe.burner = std::get<0>(*player).value;
}

// The owner comes before the target here, the reverse of `set_burning`. Both have the same type,
// so the compiler accepts swapped arguments.
void set_rooted(FightParam& fight, ov_ecs::Entity owner, ov_ecs::Entity target, double power) {
  const auto player = fight.players.get(owner);
  if (!player || !alive_foe(fight, target)) return;
  const ShotFactors f = shot_factors(fight, owner);
  const double root = power_scale(power) * tune::root_time_base(*fight.tuning);
  auto found = fight.foes.get(target);
  Foe& foe = std::get<4>(*found);
  const components::Body& body = std::get<2>(*found);
  foe.root_time = root;
  // The harm takes the full power while the time takes only half of what lies above 1: power 2
  // doubles the harm but lengthens the root from 4 to 6 seconds when the base is 4.
  foe.root_harm = power * f.spell_gear * f.spell;
  foe.rooter = std::get<0>(*player).value;
  foe.root_held = 0.0;
  events::send(*fight.events, FoeRooted{.seconds = root, .x = body.x, .y = body.y, .z = body.z,
                                        .foe = std::get<0>(*found).value, .owner = foe.rooter});
}

void projectile_hit_foe(FightParam& fight, double precipitation, std::span<const NearbyBody> nearby,
                        ov_ecs::Entity owner, ov_ecs::Entity target, const ov_sim::fighting::Projectile& projectile) {
  const Tuning& t = *fight.tuning;
  const ShotFactors f = shot_factors(fight, owner);
  const double power = projectile.power;
  const double spell = f.spell_gear * f.spell;
  // The direction is the shot's horizontal velocity as it stands, not brought to unit length here.
  Blow blow{.has_direction = true, .direction_x = projectile.vx, .direction_z = projectile.vz, .ranged = true};
  double damage = 0.0;
  double knock = 0.0;
  switch (projectile.kind) {
    case ProjectileKind::Arrow:
      damage = arrow_damage(t, power) * f.ranged_gear * f.ranged;
      knock = tune::arrow_knock(t) * power;
      // The limit itself still lets the foe flinch; only a power below it sets the flag.
      blow.no_flinch = power < tune::arrow_weak_power(t);
      blow.skill = 1;
      break;
    case ProjectileKind::FireBolt:
      damage = (1.0 - 0.3 * precipitation) * tune::fire_bolt_damage(t) * power * spell;
      knock = 0.3 * power;
      blow.fire = true;
      blow.skill = 3;
      break;
    case ProjectileKind::IceShard:
      damage = tune::ice_shard_damage(t) * power * spell;
      knock = 0.2;
      blow.no_flinch = true;
      blow.skill = 3;
      break;
    case ProjectileKind::Lightning:
      damage = tune::lightning_damage(t) * power * spell;
      knock = 0.15;
      blow.unblockable = true;
      // Lightning ignores a block at any power, but makes the foe flinch only from 1.95 upwards.
      blow.no_flinch = power < kFullCharge;
      blow.skill = 3;
      break;
    case ProjectileKind::Brambles:
      damage = tune::brambles_damage(t) * 0.5 * power * spell;
      blow.no_flinch = true;
      blow.skill = 2;
      break;
    default: ov_base::fatal("a projectile kind past the five");
  }

  // The ice shard's freeze depends on the foe before the blow.
  double chilled_before = 0.0;
  // These must be read ahead of `apply_blow`, because the blow itself can end a freeze. Read
  // afterwards, a frozen foe would look unfrozen and the same shard would freeze it again.
  double frozen_before = 0.0;
  if (const auto foe = fight.foes.get(target)) {
    chilled_before = std::get<4>(*foe).slow_time;
    frozen_before = std::get<4>(*foe).hold_time;
  }
  const bool landed = apply_blow(fight, owner, target, damage, knock, blow);

  if (landed && projectile.kind == ProjectileKind::FireBolt) set_burning(fight, target, owner, power);
  if (landed && projectile.kind == ProjectileKind::IceShard && alive_foe(fight, target)) {
    const auto player = fight.players.get(owner);
    const double chill_gear = player ? gear_factor(std::get<5>(*player), EffectKind::ChillDuration) : 1.0;
    auto found = fight.foes.get(target);
    Foe& foe = std::get<4>(*found);
    // The chill is set anew, not added to, so repeated shards do not pile up its length.
    foe.slow_time = chill_gear * tune::chill_per_power(t) * power;
    // Three shards at power 1 show the cases: the first finds no chill and only chills, the second
    // finds the chill and freezes, the third finds the foe frozen and adds no new freeze.
    if (frozen_before <= 0.0 && (power >= kFullCharge || chilled_before > 0.0)) {
      foe.hold_time = tune::freeze_time(t);
      const components::Body& body = std::get<2>(*found);
      events::send(*fight.events,
                   FoeFrozen{.x = body.x, .y = body.y + 1.0, .z = body.z, .foe = std::get<0>(*found).value});
    }
  }
  // The leap does not ask whether the first blow landed or whether the foe survived it; the foe
  // only has to be found by the query still, as the leap starts from its body.
  if (projectile.kind == ProjectileKind::Lightning && !nearby.empty() && fight.foes.get(target)) {
    // Range grows by a quarter of the power above 1: a base of 7 m becomes 8.75 m at power 2.
    const double range = tune::leap_range(t) * ((power - 1.0) * 0.25 + 1.0);
    if (const std::optional<ov_ecs::Entity> second = leap_target(fight, nearby, target, range)) {
      const components::Body from = std::get<2>(*fight.foes.get(target));
      const components::Body to = std::get<2>(*fight.foes.get(*second));
      // Without a player owner the event is left out, but the second blow is still dealt.
      if (const auto player = fight.players.get(owner)) {
        events::send(*fight.events,
                     LightningLeap{.from_x = from.x, .from_y = from.y + 1.2, .from_z = from.z, .to_x = to.x,
                                   .to_y = to.y + 1.2, .to_z = to.z, .owner = std::get<0>(*player).value,
                                   .first = std::get<0>(*fight.foes.get(target)).value,
                                   .second = std::get<0>(*fight.foes.get(*second)).value});
      }
      // The share is taken from the damage handed to the first blow, not from the health the first
      // foe lost. Calling `apply_blow` directly keeps the leap to one step; it cannot leap on from
      // the second foe.
      apply_blow(fight, owner, *second, tune::leap_share(t) * damage, 0.1,
                 {.has_direction = true, .direction_x = to.x - from.x, .direction_z = to.z - from.z, .ranged = true,
                  .no_flinch = true, .unblockable = true, .skill = 3});
    }
  }
  if (landed && projectile.kind == ProjectileKind::Brambles) set_rooted(fight, owner, target, power);
}

}  // namespace ov_sim::systems::combat
