// This file defines how the attacks of persons' fighters, beasts and foes end: the two attack events
// (`AttackWindUp` as an attacker winds up, `AttackStrike` just before its blow is resolved), `blow_reaches`,
// which resolves any attacker's blow on a target (parried, blocked or hit; a parried attacker flinches and
// becomes the defender's marked foe), `fighter_blow`, a fighter's blow on a player with its weapon's reach,
// cave and facing tests and the watch knocking down a player in custody instead of killing him, and
// `call_the_watch`, a person's shout for the watch. A player's guard and the harm done are `guard_blow` and
// `hurt` (combat/blows.hpp).
// The events named here are declared in records/blow_events.hpp, below the systems, where the presentation reads them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/records/blow_events.hpp"
#include "ov_sim/records/fights.hpp"
#include "ov_sim/systems/combat/fight_param.hpp"
#include "ov_sim/systems/fighters/param.hpp"

#include <array>
#include <cstdint>

namespace ov_sim::systems::fighters {

// How `blow_reaches` ended.
inline constexpr std::uint8_t kBlowParried = 0;
inline constexpr std::uint8_t kBlowBlocked = 1;
inline constexpr std::uint8_t kBlowHit = 2;  // also: nothing to do

// The reach (metres, from the target's edge) and the facing limit (radians either side) of a fighter's blow,
// by weapon class.
struct BlowReach {
  double reach = 0.0;
  double facing = 0.0;
};
extern const std::array<BlowReach, 7> kBlowReach;

// Sends the wind-up and strike events of `attacker`.
void send_fighting_event_14(events::Events& events, std::uint32_t attacker);
void send_fighting_event_15(events::Events& events, std::uint32_t attacker);

// A fighter's blow of `damage` on the player of `target`; `players` is the number of player views. Nothing
// when the target is out of reach, in another cave level or not faced.
void fighter_blow(std::uint64_t players, FightersParam& fp, combat::FightParam& fight, ov_ecs::Entity fighter,
                  const PersonFight& pf, const PlayerView& target, double damage);

// Resolves a blow of `damage` by a foe or fighter `attacker` on `target` (a player, or any other being, which
// nothing happens to): kBlowParried, kBlowBlocked, or kBlowHit (also when there was nothing to do).
std::uint8_t blow_reaches(combat::FightParam& fight, ov_ecs::Entity attacker, ov_ecs::Entity target, double damage);

// Person `person` shouts for the watch about `subject`; `seed` (its low 32 bits) picks the words with the
// person's own id. A person past the realm's list stops the program.
void call_the_watch(events::Events& events, const ov_realm::Realm& realm, std::uint64_t seed, std::uint32_t person,
                    std::uint32_t subject);

}  // namespace ov_sim::systems::fighters
