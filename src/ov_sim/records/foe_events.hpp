// This file defines two events of the foes that other systems and the presenters read: `FighterFelled`, sent
// by the fighter system ("ov_sim/systems/fighters/fighter.hpp"), and `FoeSpawned`, sent by the foes' spawn
// functions ("ov_sim/systems/foes/spawn.hpp"), each with its log kind and channel name. Fields are in log
// order.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::fighters {

// A fighter fell: killed (`died` 1) or downed (0), with the direction of the killing blow.
struct FighterFelled {
  static constexpr std::uint8_t kKind = 0x54;
  static constexpr std::string_view kName = "fighterFelled";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double dir_x = 0.0;
  double dir_z = 0.0;
  std::uint32_t fighter = 0;   // the fighter's simulation id
  std::uint32_t person = 0;    // its person
  std::uint32_t attacker = 0;  // the kill's attacker, or the fighter's last attacker
  std::uint8_t died = 0;
  friend bool operator==(const FighterFelled&, const FighterFelled&) = default;
};

}  // namespace ov_sim::systems::fighters

namespace ov_sim::systems::foes::spawn {

// A skeleton foe was spawned: where it stands and its id. Hunting beasts send no such event.
struct FoeSpawned {
  static constexpr std::uint8_t kKind = 0x16;
  static constexpr std::string_view kName = "foeSpawned";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t id = 0;
  friend bool operator==(const FoeSpawned&, const FoeSpawned&) = default;
};

}  // namespace ov_sim::systems::foes::spawn
