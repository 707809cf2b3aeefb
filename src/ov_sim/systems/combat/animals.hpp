// This file defines the blows on targets other than foes: `player_blow_on_player` (where the world allows
// friendly fire), `hit_wild_animal` on the rabbits and deer of `Wildlife` with the damage credit and the kill
// they share with the animals' own bleeding, and `hit_beast` on the herd beasts of `Beasts`, with `beast_pose`,
// where a walking beast stands at a tick. Wild animals and beasts are plain records keyed by life id, not
// entities; their records are the life systems' own ("ov_sim/records/wild.hpp", "herd.hpp").
#pragma once

#include "ov_sim/records/herd.hpp"
#include "ov_sim/records/wild.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/world_data.hpp"

#include <cstdint>

namespace ov_sim::systems::combat {

// Flag word of `hit_wild_animal`: the low byte goes into `AnimalHit` as `ranged`; bit 8 makes the animal bleed,
// bit 16 makes it limp; the top byte is the skill trained (255 none).
inline constexpr std::uint32_t kWildBleeds = 1u << 8;
inline constexpr std::uint32_t kWildLimps = 1u << 16;
constexpr std::uint32_t wild_flags(std::uint8_t ranged, bool bleeds, bool limps, std::uint8_t skill) {
  return ranged | (bleeds ? kWildBleeds : 0u) | (limps ? kWildLimps : 0u) | (std::uint32_t{skill} << 24);
}

// Where a beast stands and how big it is.
struct BeastPose {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  double height = 0.0;
};

// A player's blow on another player: half the damage through `hurt` when the target does not guard; a parry
// staggers the attacker for the guard-break time.
void player_blow_on_player(FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target, double damage,
                           bool heavy);

// A blow on a wild animal by `attacker_id`; only rabbits and deer that are not dead are hurt.
void hit_wild_animal(FightParam& fight, Wildlife& wildlife, std::uint32_t attacker_id, std::uint32_t animal_id,
                     double damage, std::uint32_t flags);

// Whether blows may hurt `animal`: a rabbit or deer that is not dead.
bool strikable(const life::WildAnimal& animal);

// Credits the health lost since the last credit to `attacker` under `skill` (255 none), with the kill award's
// share kept back.
void credit_wild_damage(FightParam& fight, life::WildAnimal& animal, std::uint32_t attacker, std::uint8_t skill);

// The death of a wild animal: the kill award of its shares, `WildKilled`, its meat, and 300 s of rest for its
// slot in `wildlife`'s rosters. `animal` may be out of `wildlife.animals` while it is stepped.
void kill_wild_animal(FightParam& fight, Wildlife& wildlife, life::WildAnimal& animal, std::uint32_t killer);

// A blow on a herd beast by `attacker_id`: harm, death with its meat, and the herd's alarm.
void hit_beast(FightParam& fight, Beasts& beasts, const world_data::Realm& realm, std::uint32_t attacker_id,
               std::uint32_t beast_id, double damage);

// Where `beast` stands at tick `now`, walked along its move, on the ground there.
BeastPose beast_pose(const ground::WorldAccess& ground, const life::Beast& beast, std::uint64_t now);

}  // namespace ov_sim::systems::combat
