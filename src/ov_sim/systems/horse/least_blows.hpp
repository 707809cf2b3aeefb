// This file holds the least of the fighting and wildlife services that the trampling and the thrown riders
// need while those subsystems are built elsewhere: the blows
// `strike_player` and `apply_blow`, and the wild animals' `StandInWildlife` (named apart from the
// wildlife system's own `Wildlife`, which trampling does not reach yet), `animals_near` and `hurt_animal`. Each
// keeps its owner's name and arguments; the behaviour is the plainest that the owner's Part allows (no gear,
// no guard arc, no revive rule, no wounds). The owners' own versions replace this file.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/systems/combat/fight_events.hpp"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace ov_sim::fighting {

// The harm events are the blows' own.
using Hurt = systems::combat::PlayerHurt;
using Died = systems::combat::PlayerDied;
using Downed = systems::combat::PlayerDowned;

// The beings a blow may land on.
using BlowTargets = ov_ecs::Query<const components::Id&, components::Health&, ov_ecs::Option<Combat&>,
                                  ov_ecs::Has<components::Player>>;

// Harms `target` by `harm` in the name of `attacker` (0 for none): its health drops (not below 0), `Hurt` is
// sent, and at 0 it dies (state 13, `Died`). Nothing for a target without health or with state above 10.
void hurt(events::Events& events, const BlowTargets& targets, ov_ecs::Entity target, double harm,
          std::uint32_t attacker);

// A strike of one player on another: nothing when both are one entity, when the attacker is not a player or
// when the target's state is above 10; otherwise a plain `hurt`.
void strike_player(events::Events& events, const BlowTargets& targets, ov_ecs::Entity attacker,
                   ov_ecs::Entity target, double harm, std::uint32_t flags);

// A blow on a foe or player target; the push is left to the fighting subsystem.
void apply_blow(events::Events& events, const BlowTargets& targets, ov_ecs::Entity attacker, ov_ecs::Entity target,
                double harm, double push);

// One wild animal.
struct WildAnimal {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double health = 0.0;
  std::uint8_t state = 0;  // below 2 while alive
  std::uint8_t mode = 0;   // 3 fleeing; 9 cannot be struck
  friend bool operator==(const WildAnimal&, const WildAnimal&) = default;
};

// The wild animals of the world, by id.
struct StandInWildlife {
  std::map<std::uint32_t, WildAnimal> animals{};
  friend bool operator==(const StandInWildlife&, const StandInWildlife&) = default;
};

// The wild-animal hurt event.
struct AnimalHurt {
  static constexpr std::uint8_t kKind = 0x3a;
  double harm = 0.0;
  double x = 0.0;
  double y = 0.0;  // the animal's height + 0.5
  double z = 0.0;
  std::uint32_t animal = 0;
  std::uint32_t attacker = 0;
  std::uint8_t state = 0;
  std::uint8_t flags = 0;  // the low byte of the flags
  friend bool operator==(const AnimalHurt&, const AnimalHurt&) = default;
};

// Fills `out` with the ids, ascending, of the living, strikable animals within `radius` of (x, z).
void animals_near(const StandInWildlife& wildlife, double x, double z, double radius,
                  std::vector<std::uint32_t>& out);

// Harms one animal: its health drops, `AnimalHurt` is sent; it dies at 0 (state 2), else flees (mode 3).
void hurt_animal(StandInWildlife& wildlife, events::Events& events, std::uint32_t attacker, std::uint32_t animal,
                 double harm, std::uint32_t flags);

}  // namespace ov_sim::fighting
