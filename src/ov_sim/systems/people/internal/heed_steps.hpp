// This file defines the small steps the heed pass and the mode step share: entering a mode, looking at
// and facing a player, the realm person behind a person and where its household lives. Private to the
// heed files.
#pragma once

#include "ov_rules/people/realm.hpp"
#include "ov_rules/people/realm_fields.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/systems/people/day.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim::systems::people::heed::internal {

using ov_rules::people::realm::Standing;
namespace fields = ov_rules::people::fields;

inline constexpr double kNearSquared = 1024.0;  // 32 m: only the nearest player within it is heeded
inline constexpr std::uint8_t kFrightAct = 13;  // cowering, backing away, watching
inline constexpr std::uint8_t kAngryAct = 18;
inline constexpr std::uint8_t kSleepAct = 19;

double heed_squared(double dx, double dz);
bool mode_is(const Person& person, HeedMode mode);
// Enters `mode` against `body`: the start and the warnings reset only when the mode changes.
void enter(const PeopleTick& tick, Person& person, HeedMode mode, std::uint32_t body);
// Looks at player `body` for at least `ticks` more ticks.
void look_at(const PeopleTick& tick, Person& person, std::uint32_t body, std::int64_t ticks);
// Turns the person to face (px, pz).
void face(Person& person, double px, double pz);
// The realm person of `realm_index`; one past the realm stops the program.
const ov_realm::RealmPerson& realm_person(const PeopleTick& tick, std::uint32_t realm_index);
bool grown_up(const PeopleTick& tick, std::uint32_t realm_index);
Standing house_role(const PeopleTick& tick, std::uint32_t realm_index);
bool at_home_place(const PeopleTick& tick, const Person& person);
// The household's house at the person's place: its building number within the place, none without.
std::optional<std::int32_t> house_of(const PeopleTick& tick, const Person& person);
bool stands_in_house(const PeopleTick& tick, const Person& person);
std::uint32_t room_key(std::int32_t place, std::int32_t room);
bool in_blocked_area(const PeopleTick& tick, std::int32_t place, double x, double z);

}  // namespace ov_sim::systems::people::heed::internal
