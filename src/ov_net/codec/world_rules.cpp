/*
 * This code turns a `WorldRules` into bytes and back, and gives the JSON word of each rule value.
 * The numeric value of an enumerator serves both as its wire byte and as its index into a word
 * table, and the table's size sets the highest byte the reader accepts. The encoded form is 13
 * rule bytes followed by 14 varints, with no names or counts between them. Writer and reader must
 * therefore list the fields in the same sequence and be given the same `RulesOrder`.
 */
#include "ov_net/codec/world_rules.hpp"

#include "ov_base/try.hpp"

#include <array>
#include <utility>

namespace ov_net::codec {
namespace {

template <class E, std::size_t N>
std::string_view word_of(E v, const std::array<std::string_view, N>& words) {
  // An enumeration over a byte can hold a number that has no enumerator, so a value past the table
  // gives an empty view instead of an out-of-range read.
  const auto i = static_cast<std::size_t>(v);
  return i < N ? words[i] : std::string_view();
}

// Reads an enumeration byte of N values into E.
template <class E, std::size_t N>
Decoded<E> read_rule(Cursor& c, const std::array<std::string_view, N>&) {
  // The array argument serves only to supply N. For `kPreset` N is 5, so bytes 0 to 4 are cast and
  // 5 is `BadTag`.
  auto b = read_enum(c, static_cast<std::uint8_t>(N - 1));
  if (!b) return std::unexpected(b.error());
  return static_cast<E>(*b);
}

// Each table must follow the enumerator values in the header: `Joining::BetweenWaves` is 1 and
// finds "between_waves" at index 1. A new enumerator needs its word here too, or the reader
// refuses its byte.
constexpr std::array<std::string_view, 2> kGameType = {"waves", "exploration"};
constexpr std::array<std::string_view, 5> kPreset = {"easy", "normal", "hard", "brutal", "custom"};
constexpr std::array<std::string_view, 3> kWaveGrowth = {"gentle", "normal", "steep"};
constexpr std::array<std::string_view, 3> kDensity = {"sparse", "normal", "dense"};
constexpr std::array<std::string_view, 4> kComeback = {"slow", "normal", "fast", "never"};
// "never" is value 1 here but 3 in `kComeback`, so a word has a meaning only together with its
// enumeration.
constexpr std::array<std::string_view, 2> kRespawn = {"yes", "never"};
constexpr std::array<std::string_view, 2> kAfterDefeat = {"restart", "end"};
constexpr std::array<std::string_view, 3> kJoining = {"anytime", "between_waves", "locked"};
constexpr std::array<std::string_view, 2> kKicks = {"host", "vote"};
constexpr std::array<std::string_view, 3> kPausing = {"anyone", "host", "none"};
constexpr std::array<std::string_view, 3> kTimeOfDay = {"cycle", "day", "night"};
constexpr std::array<std::string_view, 3> kDayLength = {"short", "normal", "long"};
constexpr std::array<std::string_view, 3> kWeather = {"dynamic", "clear", "rainy"};

void write_rule(Bytes& out, auto v) { write_u8(out, static_cast<std::uint8_t>(v)); }

}  // namespace

// The overload picks the table by type. The compiler doesn't check the pairing, as `word_of`
// accepts any enumeration with any table.
std::string_view word(GameType v) { return word_of(v, kGameType); }
std::string_view word(Preset v) { return word_of(v, kPreset); }
std::string_view word(WaveGrowth v) { return word_of(v, kWaveGrowth); }
std::string_view word(Density v) { return word_of(v, kDensity); }
std::string_view word(Comeback v) { return word_of(v, kComeback); }
std::string_view word(Respawn v) { return word_of(v, kRespawn); }
std::string_view word(AfterDefeat v) { return word_of(v, kAfterDefeat); }
std::string_view word(Joining v) { return word_of(v, kJoining); }
std::string_view word(Kicks v) { return word_of(v, kKicks); }
std::string_view word(Pausing v) { return word_of(v, kPausing); }
std::string_view word(TimeOfDay v) { return word_of(v, kTimeOfDay); }
std::string_view word(DayLength v) { return word_of(v, kDayLength); }
std::string_view word(WeatherRule v) { return word_of(v, kWeather); }

void write_world_rules(Bytes& out, const WorldRules& r, RulesOrder order) {
  write_rule(out, r.type);
  write_rule(out, r.preset);
  // Steep growth, sparse density and no comeback travel as 2, 0, 3 in server order and as 3, 2, 0
  // in the other. Reading with the wrong order is noticed only if a byte is out of range: 3 as
  // wave growth fails, but 1, 1, 1 passes.
  if (order == RulesOrder::Server) {
    write_rule(out, r.wave_growth);
    write_rule(out, r.density);
    write_rule(out, r.comeback);
  } else {
    write_rule(out, r.comeback);
    write_rule(out, r.wave_growth);
    write_rule(out, r.density);
  }
  write_rule(out, r.respawn);
  write_rule(out, r.after_defeat);
  write_rule(out, r.joining);
  write_rule(out, r.kicks);
  write_rule(out, r.pausing);
  write_rule(out, r.time_of_day);
  write_rule(out, r.day_length);
  write_rule(out, r.weather);
  // The sequence must match the reader's, where `switches` also comes last. Swapping two numbers
  // on one side would still decode, with the values in the wrong fields.
  for (std::uint32_t v : {r.enemy_health, r.enemy_damage, r.max_alive, r.first_wave_delay, r.wave_break,
                          r.start_wave, r.end_wave, r.bleed_out, r.revive_health, r.respawn_wait, r.mana_regen,
                          r.level_min, r.level_max, r.switches}) {
    write_varint_u32(out, v);
  }
}

Decoded<WorldRules> read_world_rules(Cursor& c, RulesOrder order) {
  WorldRules r;
  OV_TRY(r.type, (read_rule<GameType>(c, kGameType)));
  OV_TRY(r.preset, (read_rule<Preset>(c, kPreset)));
  if (order == RulesOrder::Server) {
    OV_TRY(r.wave_growth, (read_rule<WaveGrowth>(c, kWaveGrowth)));
    OV_TRY(r.density, (read_rule<Density>(c, kDensity)));
    OV_TRY(r.comeback, (read_rule<Comeback>(c, kComeback)));
  } else {
    OV_TRY(r.comeback, (read_rule<Comeback>(c, kComeback)));
    OV_TRY(r.wave_growth, (read_rule<WaveGrowth>(c, kWaveGrowth)));
    OV_TRY(r.density, (read_rule<Density>(c, kDensity)));
  }
  OV_TRY(r.respawn, (read_rule<Respawn>(c, kRespawn)));
  OV_TRY(r.after_defeat, (read_rule<AfterDefeat>(c, kAfterDefeat)));
  OV_TRY(r.joining, (read_rule<Joining>(c, kJoining)));
  OV_TRY(r.kicks, (read_rule<Kicks>(c, kKicks)));
  OV_TRY(r.pausing, (read_rule<Pausing>(c, kPausing)));
  OV_TRY(r.time_of_day, (read_rule<TimeOfDay>(c, kTimeOfDay)));
  OV_TRY(r.day_length, (read_rule<DayLength>(c, kDayLength)));
  OV_TRY(r.weather, (read_rule<WeatherRule>(c, kWeather)));
  // Pointers let the loop fill the fields themselves. Any u32 is accepted for these, and no field
  // is checked against another, so `level_min` may exceed `level_max`.
  for (std::uint32_t* v : {&r.enemy_health, &r.enemy_damage, &r.max_alive, &r.first_wave_delay, &r.wave_break,
                           &r.start_wave, &r.end_wave, &r.bleed_out, &r.revive_health, &r.respawn_wait,
                           &r.mana_regen, &r.level_min, &r.level_max}) {
    OV_TRY(*v, read_varint_u32(c));
  }
  OV_TRY(r.switches, read_varint_u32(c));
  // All ten defined bits together make 1023, the largest value accepted. A new switch bit needs
  // `kSwitchesLimit` raised as well, or rules that use it are refused.
  if (r.switches >= kSwitchesLimit) return std::unexpected(DecodeError::BadValue);
  return r;
}

}  // namespace ov_net::codec
