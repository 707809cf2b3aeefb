// This file defines the blows on targets other than foes: `player_blow_on_player` (where the world allows
// friendly fire), `hit_wild_animal` on the rabbits and deer of `WildState`, and `hit_beast` on the herd beasts
// of `BeastState`, with `beast_pose`, where a walking beast stands at a tick. Wild animals and beasts are plain
// records keyed by life id, not entities.
#pragma once

#include "ov_sim/seed.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/world_data.hpp"

#include <array>
#include <cstdint>

namespace ov_sim::systems::combat {

// A beast kind's hit cylinder and worth.
struct BeastKindShape {
  double radius = 0.0;
  double height = 0.0;
  std::uint32_t worth = 0;
};

// By beast kind 0 to 14.
inline constexpr std::array<BeastKindShape, 15> kBeastShapes{{
    {0.4, 0.72, 8}, {0.65, 1.28, 30}, {0.35, 0.7, 7}, {0.42, 0.66, 10}, {0.75, 1.5, 45},
    {0.7, 1.62, 60}, {0.3, 0.55, 6}, {0.7, 1.48, 50}, {0.18, 0.38, 2}, {0.29, 0.54, 3},
    {0.48, 0.95, 12}, {0.27, 0.5, 3}, {0.19, 0.3, 3}, {0.53, 1.12, 20}, {0.08, 0.11, 1},
}};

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
void hit_wild_animal(FightParam& fight, WildState& wildlife, std::uint32_t attacker_id, std::uint32_t animal_id,
                     double damage, std::uint32_t flags);

// The death of a wild animal: the kill award of its shares, `WildKilled` and its meat.
void kill_wild_animal(FightParam& fight, WildAnimal& animal, std::uint32_t killer);

// A blow on a herd beast by `attacker_id`: harm, death with its meat, and the herd's alarm.
void hit_beast(FightParam& fight, BeastState& beasts, const world_data::Realm& realm, std::uint32_t attacker_id,
               std::uint32_t beast_id, double damage);

// Where `beast` stands at tick `now`, walked along its move, on the ground there.
BeastPose beast_pose(const ground::WorldAccess& ground, const Beast& beast, std::uint64_t now);

}  // namespace ov_sim::systems::combat
