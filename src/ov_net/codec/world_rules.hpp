// This file defines `WorldRules`, the rules a world is played by, as they travel in the `client::Hello` message
// and the server's welcome and rules messages. The fields and their JSON words are those the account service
// receives under "rules" when a world is made. The enumerations of `density`, `respawn`, `afterDefeat`,
// `joining` and `dayLength` carry the same values and words as the world options of `ov_rules::options`.
#pragma once

#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"

#include <cstdint>
#include <string_view>

namespace ov_net::codec {

enum class GameType : std::uint8_t { Waves = 0, Exploration = 1 };                              // `type`
enum class Preset : std::uint8_t { Easy = 0, Normal = 1, Hard = 2, Brutal = 3, Custom = 4 };      // `preset`
enum class WaveGrowth : std::uint8_t { Gentle = 0, Normal = 1, Steep = 2 };                     // `waveGrowth`
enum class Density : std::uint8_t { Sparse = 0, Normal = 1, Dense = 2 };                        // `density`
enum class Comeback : std::uint8_t { Slow = 0, Normal = 1, Fast = 2, Never = 3 };               // `comeback`
enum class Respawn : std::uint8_t { Yes = 0, Never = 1 };                                       // `respawn`
enum class AfterDefeat : std::uint8_t { Restart = 0, End = 1 };                                 // `afterDefeat`
enum class Joining : std::uint8_t { Anytime = 0, BetweenWaves = 1, Locked = 2 };                // `joining`
enum class Kicks : std::uint8_t { Host = 0, Vote = 1 };                                         // `kicks`
enum class Pausing : std::uint8_t { Anyone = 0, Host = 1, None = 2 };                           // `pausing`
enum class TimeOfDay : std::uint8_t { Cycle = 0, Day = 1, Night = 2 };                          // `timeOfDay`
enum class DayLength : std::uint8_t { Short = 0, Normal = 1, Long = 2 };                        // `dayLength`
enum class WeatherRule : std::uint8_t { Dynamic = 0, Clear = 1, Rainy = 2 };                    // `weather`

// The JSON words of the rule values ("waves", "between_waves", "never", ...).
std::string_view word(GameType v);
std::string_view word(Preset v);
std::string_view word(WaveGrowth v);
std::string_view word(Density v);
std::string_view word(Comeback v);
std::string_view word(Respawn v);
std::string_view word(AfterDefeat v);
std::string_view word(Joining v);
std::string_view word(Kicks v);
std::string_view word(Pausing v);
std::string_view word(TimeOfDay v);
std::string_view word(DayLength v);
std::string_view word(WeatherRule v);

// Bits of `WorldRules::switches`; the three weapon bits together are the `weapons` of the JSON form.
inline constexpr std::uint32_t kScaleWithPlayers = 1u << 0;
inline constexpr std::uint32_t kRevives = 1u << 1;
inline constexpr std::uint32_t kFriendlyFire = 1u << 2;
inline constexpr std::uint32_t kHealthRegen = 1u << 3;
inline constexpr std::uint32_t kHorses = 1u << 4;
inline constexpr std::uint32_t kChat = 1u << 5;
inline constexpr std::uint32_t kFunMode = 1u << 6;
inline constexpr std::uint32_t kWeaponSword = 1u << 7;
inline constexpr std::uint32_t kWeaponBow = 1u << 8;
inline constexpr std::uint32_t kWeaponMagic = 1u << 9;
// Switches at or above this value are `BadValue`.
inline constexpr std::uint32_t kSwitchesLimit = 1u << 10;

// The rules of a world, fields in the order the server sends them.
struct WorldRules {
  GameType type = GameType::Waves;
  Preset preset = Preset::Normal;
  WaveGrowth wave_growth = WaveGrowth::Normal;
  Density density = Density::Normal;
  Comeback comeback = Comeback::Normal;
  Respawn respawn = Respawn::Yes;
  AfterDefeat after_defeat = AfterDefeat::Restart;
  Joining joining = Joining::Anytime;
  Kicks kicks = Kicks::Host;
  Pausing pausing = Pausing::Anyone;
  TimeOfDay time_of_day = TimeOfDay::Cycle;
  DayLength day_length = DayLength::Normal;
  WeatherRule weather = WeatherRule::Dynamic;
  std::uint32_t enemy_health = 0;
  std::uint32_t enemy_damage = 0;
  std::uint32_t max_alive = 0;
  std::uint32_t first_wave_delay = 0;
  std::uint32_t wave_break = 0;
  std::uint32_t start_wave = 0;
  std::uint32_t end_wave = 0;
  std::uint32_t bleed_out = 0;
  std::uint32_t revive_health = 0;
  std::uint32_t respawn_wait = 0;
  std::uint32_t mana_regen = 0;
  std::uint32_t level_min = 0;
  std::uint32_t level_max = 0;
  std::uint32_t switches = 0;  // the k* bits above

  bool operator==(const WorldRules&) const = default;
};

// Which order the third to fifth rule bytes travel in: the server writes wave growth, density, comeback; the
// client's `client::Hello` writes comeback, wave growth, density.
enum class RulesOrder : std::uint8_t { Server, Hello };

void write_world_rules(Bytes& out, const WorldRules& rules, RulesOrder order);
// Reads rules; an enumeration byte past its last value is `BadTag`, switches of 1024 or more `BadValue`.
Decoded<WorldRules> read_world_rules(Cursor& c, RulesOrder order);

}  // namespace ov_net::codec
