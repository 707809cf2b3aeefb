// This file defines the options record a simulation is built from: the world's 32-bit seed and its 36
// options (`WorldOptions`), the choices a player makes when a world is created. `new_simulation` reads the
// record once; the options become the resource `WorldOptions`, which nothing writes afterwards.
//
// The field names are the keys under which the options travel as JSON between the game and the account
// service; the codes are the numbers the record holds (the JSON words are the readers' business). Where the
// rules library already names a code (day length, joining, density, weather, what follows a defeat,
// respawning), its enumeration is used here.
#pragma once

#include "ov_rules/options.hpp"
#include "ov_rules/weather.hpp"

#include <cstdint>

namespace ov_sim {

// `preset`: the difficulty preset chosen.
enum class Preset : std::uint8_t { Easy = 0, Normal = 1, Hard = 2, Brutal = 3, Custom = 4 };
// `comeback`: the world's comeback setting.
enum class Comeback : std::uint8_t { Slow = 0, Normal = 1, Fast = 2, Never = 3 };
// `waveGrowth`: how fast attack waves grow from one to the next.
enum class WaveGrowth : std::uint8_t { Gentle = 0, Normal = 1, Steep = 2 };
// `pausing`: who may pause.
enum class Pausing : std::uint8_t { Anyone = 0, Host = 1, None = 2 };
// `timeOfDay`: a day-and-night cycle or a fixed time.
enum class TimeOfDay : std::uint8_t { Cycle = 0, Day = 1, Night = 2 };
// `type`: the kind of game.
enum class GameType : std::uint8_t { Waves = 0, Exploration = 1 };
// `kicks`: who decides kicks.
enum class Kicks : std::uint8_t { Host = 0, Vote = 1 };

// The world's options, in record order; the resource systems name "options" (the simulation interface calls
// it `GameOptions`). The member defaults are the values of a new offline game started
// without a world record; `menu_scene` gives those of the simulation behind the main menu. Producers hand
// over only valid codes; the simulation does not check them.
struct WorldOptions {
  std::uint32_t enemyHealth = 100;   // percent: health of wave and camp foes, wolves and bears
  std::uint32_t enemyDamage = 100;   // percent: their blow damage
  std::uint32_t maxAlive = 20;       // most wave foes alive at once
  std::uint32_t firstWaveDelay = 4;  // seconds before the first wave
  std::uint32_t waveBreak = 5;       // seconds between two waves
  std::uint32_t startWave = 1;       // the wave a run starts with
  std::uint32_t endWave = 0;         // last wave of a run; 0 lets waves go on without end
  std::uint32_t bleedOut = 15;       // seconds a downed player can be revived
  std::uint32_t reviveHealth = 40;   // percent of full health after a revive or respawn
  std::uint32_t respawnWait = 10;
  std::uint32_t manaRegen = 100;  // percent: the players' mana regeneration
  std::uint32_t levelMin = 0;
  std::uint32_t levelMax = 100;
  Preset preset = Preset::Normal;
  Comeback comeback = Comeback::Normal;
  WaveGrowth waveGrowth = WaveGrowth::Normal;
  ov_rules::options::Density density = ov_rules::options::Density::Normal;
  ov_rules::options::Joining joining = ov_rules::options::Joining::Anytime;
  Pausing pausing = Pausing::Anyone;
  TimeOfDay timeOfDay = TimeOfDay::Night;
  ov_rules::options::DayLength dayLength = ov_rules::options::DayLength::Normal;
  ov_rules::weather::Climate weather = ov_rules::weather::Climate::Clear;
  bool sword = true;  // the three weapon flags travel in JSON inside `weapons`
  bool bow = true;
  bool magic = true;
  GameType type = GameType::Exploration;
  bool scaleWithPlayers = true;
  bool revives = true;
  ov_rules::options::Respawn respawn = ov_rules::options::Respawn::Yes;
  ov_rules::options::AfterDefeat afterDefeat = ov_rules::options::AfterDefeat::Restart;
  bool friendlyFire = false;
  bool healthRegen = true;
  bool horses = false;  // the local host places a horse beside the player at the start
  Kicks kicks = Kicks::Host;
  bool chat = true;
  bool funMode = true;

  // The options of a new offline game started without a world record (the member defaults).
  static WorldOptions offline_start() { return {}; }
  // The options of the simulation behind the main menu: a day-and-night cycle, dynamic weather and horses.
  static WorldOptions menu_scene() {
    WorldOptions options;
    options.timeOfDay = TimeOfDay::Cycle;
    options.weather = ov_rules::weather::Climate::Dynamic;
    options.horses = true;
    return options;
  }

  friend bool operator==(const WorldOptions&, const WorldOptions&) = default;
};

// Everything a simulation is built from: the world seed, then the world's options.
struct OptionsRecord {
  std::uint32_t seed = 0;
  WorldOptions options;

  friend bool operator==(const OptionsRecord&, const OptionsRecord&) = default;
};

// The seed of the simulation behind the main menu, and where its player stands and faces.
inline constexpr std::uint32_t kMenuSceneSeed = 0;
inline constexpr double kMenuScenePlayerX = 2704.0;
inline constexpr double kMenuScenePlayerY = 58.4;
inline constexpr double kMenuScenePlayerZ = -208.0;
inline constexpr double kMenuScenePlayerHeading = -0.782;

}  // namespace ov_sim
