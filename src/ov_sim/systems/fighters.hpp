// This file defines `Fights`, the fighting systems' shared record of who fights as whom and who fell, in the
// least form the graves system needs: the list of the dead to bury and the four person maps whose keys are
// persons taken up by a fight. The fighting systems own it and will widen it with the rest of their fields
// (grudges, feuds, shouts, wounds, sides, horses).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::fighters {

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
};

// A mourner called to a body at (x, z) until a tick.
struct Mourner {
  double x = 0.0;
  double z = 0.0;
  std::uint64_t until = 0;
};

// The fighting systems' shared record. Maps are walked in ascending person id.
struct Fights {
  std::vector<std::uint32_t> cleared;             // dead persons whose bodies were removed; the graves drain it
  std::map<std::uint32_t, std::uint32_t> fighters;  // person id -> its fighter's id, while it fights
  std::map<std::uint32_t, Fallen> fallen;           // person id -> its body
  std::map<std::uint32_t, std::uint32_t> avengers;  // person id -> the killer it hunts
  std::map<std::uint32_t, Mourner> mourning;        // person id -> the body it mourns at

  // Whether `person` is a key of any of the four person maps: someone a fight has taken up.
  bool in_fight(std::uint32_t person) const {
    return fighters.contains(person) || fallen.contains(person) || avengers.contains(person) ||
           mourning.contains(person);
  }
};

// The kinds of fight order, by the codes the law gives them. The fighter system that carries them out owns
// the type; until it lands nothing drains the list.
enum class FightOrderKind : std::uint8_t {
  LeaveGateLine = 0,   // player, warden
  HoldGatePost = 1,    // x, z, heading, place, building, player, warden
  FightPlayer = 2,     // player, person, style (1 strike, 4 take hold)
  StopFighting = 3,    // person, flag (2: the one who takes the player away)
  StruckDown = 5,      // player
  WatchHunts = 6,      // player, place
  PersonFights = 7,    // player, person
};

// One fight order. Only the fields of its kind mean anything.
struct FightOrder {
  FightOrderKind kind = FightOrderKind::FightPlayer;
  double x = 0.0;
  double z = 0.0;
  double heading = 0.0;  // radians
  std::uint32_t player = 0;
  std::uint32_t person = 0;  // the person, or the warden
  std::uint32_t place = 0;
  std::uint32_t building = 0;  // within the place
  std::uint8_t style = 0;      // `FightPlayer`: the style; `StopFighting`: the flag
  friend bool operator==(const FightOrder&, const FightOrder&) = default;
};

// The fight orders of this tick, in the order the systems appended them.
struct FightOrders {
  std::vector<FightOrder> list;
};

// The component of a person's fighting body, in the least form the law reads and writes.
struct PersonFight {
  std::uint32_t person = 0;  // realm person index
  std::uint32_t target = 0;  // player id, 0 for none
  std::uint32_t engaged = 0;
  std::uint8_t state = 0;      // 0 or 1 count as engaged
  std::uint8_t surrender = 0;  // must be 0 for the fighter to take a surrender
  std::uint8_t robbed = 0;     // set by the law on a robbed body
  friend bool operator==(const PersonFight&, const PersonFight&) = default;
};

}  // namespace ov_sim::systems::fighters
