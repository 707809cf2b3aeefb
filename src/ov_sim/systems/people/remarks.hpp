// This file defines what a person says to a player in passing: a remark that fits the weather, the hour,
// its work, its journey or its age (`pick_remark`, from the fixed `remark_texts`), the wordless
// acknowledgement (`pick_acknowledgement`), and the per-player cool-down through which all persons together
// limit how often any of them speaks to one player (`say_with_cooldown`). The heed pass
// ("ov_sim/systems/people/heed.hpp") decides when a person turns to a player and calls these.
#pragma once

#include "ov_rules/people/realm.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/people/day.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>

namespace ov_sim::systems::people {

// The sky as remarks see it; the first class whose test holds wins, in this order.
enum class WeatherClass : std::uint8_t { Storm, Rain, Fog, Overcast, Fine };

// The class of the weather values (0..1 each).
WeatherClass weather_class(double cloud, double rain, double storm, double fog);

// The remarks in table order; the order decides which are candidates.
inline constexpr std::size_t kRemarkCount = 17;
std::span<const std::string_view> remark_texts();

// What a remark depends on.
struct RemarkFacts {
  double hour = 0.0;  // of the day, 0 <= hour < 24
  WeatherClass sky = WeatherClass::Fine;
  bool child = false;
  bool away = false;  // away from its home place or on a leg
  std::uint8_t act = 0;
};

// The candidate remarks (indices into `remark_texts`) in table order, into `out`; returns their number,
// 0 when the person has nothing to say.
std::size_t remark_candidates(const RemarkFacts& facts, std::array<std::uint8_t, kRemarkCount>& out);

// Lets `person` say one remark to player `body`, unless any person spoke to him less than 540 ticks ago.
void pick_remark(PeopleTick& tick, People& people, const Person& person, std::uint32_t body);

// The acknowledgement `person` makes to player `body` at distance `d` with `crowd` persons around him:
// `kCallNod`, `kCallWave` or none. `talked`: the pair talked before.
std::optional<std::uint8_t> pick_acknowledgement(const ov_rules::people::realm::PeopleRealm& view, std::int64_t tick,
                                                 const std::map<std::uint32_t, std::int64_t>& ack_cooldown,
                                                 const Person& person, bool talked, double d, std::uint32_t crowd,
                                                 std::uint32_t body);

// Says a line of `line` to `body` unless any person spoke to him less than `cooldown` ticks ago.
void say_with_cooldown(PeopleTick& tick, People& people, std::uint32_t realm_index, HeedLine line, std::uint32_t body,
                       std::int64_t cooldown);

}  // namespace ov_sim::systems::people
