// This file defines what a player's projectile does on a hit: `projectile_hit_foe` turns the projectile's kind
// and power into a `Blow` for `apply_blow` and adds what the kind does beyond damage (the fire bolt burns, the
// ice shard chills and may freeze, lightning leaps to a second foe, brambles root); `projectile_damage` is the
// harm the same projectile deals a player or an animal; `set_burning` and `set_rooted` are the after-effects
// the bursts and the brambles' landing use too. The shooter's skills (`ranged` and `spell` factors of
// ov_rules::progress::combat_stats) and worn gear scale all of them; an owner who is no player deals the base
// numbers.
#pragma once

#include "ov_sim/fighting.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"

#include <cstdint>
#include <span>

namespace ov_sim::systems::combat {

// A body near a hit, for lightning's leap.
struct NearbyBody {
  std::uint32_t id = 0;
  ov_ecs::Entity entity{};
};

// A player's projectile struck the foe `target`.
void projectile_hit_foe(FightParam& fight, double precipitation, std::span<const NearbyBody> nearby,
                        ov_ecs::Entity owner, ov_ecs::Entity target, const ov_sim::fighting::Projectile& projectile);

// The harm a projectile of `kind` and `power` from `owner` deals a player or an animal.
double projectile_damage(const FightParam& fight, double precipitation, double power,
                         ov_sim::fighting::ProjectileKind kind, ov_ecs::Entity owner);

// Sets a living foe burning for ((power − 1) / 2 + 1) × the burn time × the owner's burning gear; only for a
// player owner.
void set_burning(FightParam& fight, ov_ecs::Entity target, ov_ecs::Entity owner, double power);

// Roots a living foe for ((power − 1) / 2 + 1) × the root time with harm `power` (scaled by the owner's spell
// power); only for a player owner. Sends `FoeRooted`.
void set_rooted(FightParam& fight, ov_ecs::Entity owner, ov_ecs::Entity target, double power);

// The shooter's skill factors: ranged and spell damage, 1 each for an owner who is no player.
struct ShotFactors {
  double ranged = 1.0;
  double spell = 1.0;
  double ranged_gear = 1.0;  // worn effect 2
  double spell_gear = 1.0;   // worn effect 4
};
ShotFactors shot_factors(const FightParam& fight, ov_ecs::Entity owner);

}  // namespace ov_sim::systems::combat
