// This file defines the events of a fighter falling, of foes spawning and of the attack waves, each with its
// log kind and channel name, so that the presentation reads them without the systems that raise them. Fields
// are in log order.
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

namespace ov_sim::systems::foes::waves {

// A wave began with `foes` foes to spawn.
struct WaveStarted {
  static constexpr std::uint8_t kKind = 0x18;
  static constexpr std::string_view kName = "waveStarted";
  std::uint32_t wave = 0;
  std::uint32_t foes = 0;
  friend bool operator==(const WaveStarted&, const WaveStarted&) = default;
};

// Every foe of the wave has fallen; the reward chest is placed. The travelling trader restocks on it.
struct WaveCleared {
  static constexpr std::uint8_t kKind = 0x19;
  static constexpr std::string_view kName = "waveCleared";
  std::uint32_t wave = 0;
  friend bool operator==(const WaveCleared&, const WaveCleared&) = default;
};

// The run's last wave was cleared (sent after `WaveCleared`); the run director turns it into a victory. Its
// channel is opened under the name "victory".
struct FinalWaveCleared {
  static constexpr std::uint8_t kKind = 0x56;
  static constexpr std::string_view kName = "victory";
  std::uint32_t wave = 0;
  friend bool operator==(const FinalWaveCleared&, const FinalWaveCleared&) = default;
};

}  // namespace ov_sim::systems::foes::waves
