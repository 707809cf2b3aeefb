// This file defines the small account operations on a player's law record and on the regard of a place's
// people that every law step uses (`law_record`, `add_wanted`, `lower_standing`, `lower_regard`,
// `raise_regard`, `is_wanted_at`), and the hue and cry: `raise_hue_and_cry`, which opens or widens a hunt,
// `send_guards`, which sends the nearest free guards after the player, `end_hunt` and `is_gate_warden`.
#pragma once

#include "ov_rules/law.hpp"
#include "ov_sim/systems/law/law.hpp"

#include <cstdint>
#include <span>

namespace ov_sim::systems::law {

// The regard kinds an `Offence` carries.
enum class RegardKind : std::uint8_t { Trespass = 0, BreakIn = 1, Watch = 2, Assault = 3, Theft = 4 };

// The player's record, created with its defaults when missing.
LawRecord& law_record(Law& law, std::uint32_t player);

// The town of realm place `place`, none for a place without one or past the list.
std::optional<std::uint32_t> town_of(const Law& law, std::uint32_t place);

// Adds `amount` to the player's `wanted` at `place`.
void add_wanted(Law& law, std::uint32_t player, std::uint32_t place, double amount);

// Lowers the player's standing with the town of `place` by half of `amount`; a place without a town
// changes nothing.
void lower_standing(Law& law, std::uint32_t player, std::uint32_t place, double amount);

// Lowers the regard of `place`'s people for the player by `amount` and sends `Offence`.
void lower_regard(people::People& people, events::Events& events, std::uint32_t place, std::uint32_t player,
                  RegardKind kind, double amount);

// Raises the regard of `place`'s people for the player by `amount`, to at most 10.
void raise_regard(people::People& people, std::uint32_t place, std::uint32_t player, double amount);

// The regard of `place`'s people for the player, none without an entry.
std::optional<double> regard_of(const people::People& people, std::uint32_t place, std::uint32_t player);

// Whether the player is wanted at `place`: owes 10 there, 30 in its town, or 100 in all.
bool is_wanted_at(const Law& law, std::uint32_t player, std::uint32_t place);

// Whether `place`'s people hold the player an outlaw: owing 1 there, 30 in its town, or 100 in all.
bool is_outlaw_at(const Law& law, std::uint32_t player, std::uint32_t place);

// Whether `person` keeps a gate or fort.
bool is_gate_warden(const std::vector<GateWardens>& wardens, std::uint32_t person);

// Whether the realm person's work role word is exactly "guard" or "watchman".
bool is_watch_person(const ov_realm::Realm& realm, std::uint32_t person);

// Opens the hunt of the player for `place` (and sends guards within 75 m), or widens the running one.
void raise_hue_and_cry(LawStep& step, std::uint32_t player, std::uint32_t place, std::uint8_t armed,
                       std::span<const std::uint32_t> witnesses);

// Sends the nearest free guards within `radius` of (x, z) after the hunted player.
void send_guards(LawStep& step, std::uint32_t player, double x, double z, double radius);

// Ends the player's hunt; with `stand_down` its hunters are let go (the spared person left alone).
void end_hunt(LawStep& step, std::uint32_t player, bool stand_down, std::optional<std::uint32_t> spared);

// Sends `Offence`, `LawNotice` and the other events through the law's marks.
void send_notice(LawStep& step, events::LawNotice notice);

// A person says law line `situation` to the player (`voice` 3 said, 4 called out), with the place's name
// and the fine where the line names them (`guard_says`).
void say_line(LawStep& step, std::uint8_t situation, std::uint32_t speaker, std::uint32_t player, std::uint8_t voice,
              std::optional<std::string_view> place = std::nullopt, std::optional<std::uint32_t> fine = std::nullopt);

// A line as a view that lives as long as the program: the line table's own text, or, for a line filled in
// with a place or a fine, the one kept copy of that text. `PersonCall` carries views so that the people's
// lines allocate nothing; the filled law lines are few (three situations, their places and fines).
std::string_view lasting_line(ov_rules::law::LawSituation situation, const std::string& line);

// The name of place `place`, empty past the realm's places.
std::string place_name(const ov_realm::Realm& realm, std::uint32_t place);

// An amount of gold as a notice shows it: rounded half away from zero, within 0 .. 2^32 − 1.
std::uint32_t notice_amount(double gold);

// The fine the watch demands of a player who owes `owed` gold in a place: rounded up, within 1 .. 2^32 − 1
// (1 for nothing owed or a value that is not a number).
std::uint32_t demanded_fine(double owed);

}  // namespace ov_sim::systems::law
