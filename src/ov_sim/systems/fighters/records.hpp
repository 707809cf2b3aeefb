// This file defines the records the blows, the swing and the kills share with the fighters: `Fights` (who fights as
// whom and what the player's running strike handed over), `Strikes` (players' strikes on persons not yet fighting),
// `PersonBlows` (blows and kills that fighters suffered, emptied by the fighters each tick) and the fighter
// component `PersonFight`, of which the blows read only `work_class`. The fighters' own code completes
// `Fights` and `PersonFight`; the blows, the swing and the kills only write what is declared here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::fighters {

// The fighter standing in for a person while it fights.
struct PersonFight {
  std::uint32_t person = 0;
  std::uint8_t work_class = 0;  // 0 a guard or watchman (takes 0.75 of a blow), 1, 2
  friend bool operator==(const PersonFight&, const PersonFight&) = default;
};

// A fighter that died and whose body still lies, or lay.
struct Fallen {
  std::uint64_t found = 0;     // 1 once a person has found the body
  std::uint64_t found_at = 0;  // tick of the finding
  std::optional<std::string> note{};
  std::uint64_t died_at = 0;  // tick of death
  double x = 0.0;             // where the body lies, world metres
  double z = 0.0;
  std::uint32_t person = 0;
  std::uint32_t town = 0;
  std::uint32_t household = 0;
  std::uint32_t killer = 0;
  std::uint32_t fighter = 0;  // 0 once the body is removed
  std::uint8_t done = 0;      // 1 once the body was removed
  friend bool operator==(const Fallen&, const Fallen&) = default;
};

// A mourner called to a body at (x, z) until a tick.
struct Mourner {
  double x = 0.0;
  double z = 0.0;
  std::uint64_t until = 0;
  friend bool operator==(const Mourner&, const Mourner&) = default;
};

// Who fights as whom, who fell, who avenges and mourns whom, and the persons each player's running strike has
// handed to the fighters. Maps are walked in ascending id.
struct Fights {
  std::vector<std::uint32_t> cleared{};               // dead persons whose bodies were removed; the graves drain it
  std::map<std::uint32_t, std::uint32_t> fighters{};  // person id -> fighter id, while it fights
  std::map<std::uint32_t, Fallen> fallen{};           // person id -> its body
  std::map<std::uint32_t, std::uint32_t> avengers{};  // person id -> the killer it hunts
  std::map<std::uint32_t, Mourner> mourning{};        // person id -> the body it mourns at
  std::map<std::uint32_t, std::vector<std::uint32_t>> swing_struck{};  // player id -> person ids

  // Whether `person` is a key of any of the four person maps: someone a fight has taken up.
  bool in_fight(std::uint32_t person) const {
    return fighters.contains(person) || fallen.contains(person) || avengers.contains(person) ||
           mourning.contains(person);
  }
  friend bool operator==(const Fights&, const Fights&) = default;
};

// A player's strike that reached a person who does not fight yet; the fighters turn it into a blow.
struct Strike {
  std::uint64_t heavy = 0;    // 1 for the charged attack
  double stagger_time = 0.0;  // meaningful only when heavy
  double damage = 0.0;
  double push = 0.0;
  std::uint32_t striker = 0;  // the player's id
  std::uint32_t person = 0;   // the person's id
  friend bool operator==(const Strike&, const Strike&) = default;
};

// The strikes of this tick, in the order the swing found them.
struct Strikes {
  std::vector<Strike> list{};
  friend bool operator==(const Strikes&, const Strikes&) = default;
};

// What a fighter suffered: a blow landed (kind 0) or its fall (kind 1).
enum class PersonBlowKind : std::uint8_t { Hit = 0, Felled = 1 };

// One record of `PersonBlows`. A hit fills `heavy`, `struck`, `attacker` and `harm`; a fall fills `attacker`,
// `struck` (the felled fighter) and the direction of the killing blow.
struct PersonBlow {
  PersonBlowKind kind = PersonBlowKind::Hit;
  std::uint8_t heavy = 0;
  std::uint32_t struck = 0;
  std::uint32_t attacker = 0;  // 0 when none
  double harm = 0.0;
  double dir_x = 0.0;
  double dir_z = 0.0;
  friend bool operator==(const PersonBlow&, const PersonBlow&) = default;
};

// The blows and falls of fighters this tick, in the order dealt.
struct PersonBlows {
  std::vector<PersonBlow> list{};
  friend bool operator==(const PersonBlows&, const PersonBlows&) = default;
};

}  // namespace ov_sim::systems::fighters
