// This file defines the checks the per-player pass of a law tick makes for one free player (neither in
// custody nor down): `check_gate_wardens` (every third tick per player: the wardens of a gate form a line
// against a player the town has reason to stop, and stand down when he goes), `check_trespass` (every
// fifteenth tick per player, in the dark: entering a private area where people live), `look_round` (every
// tenth tick per player: whether anybody sees the player, and whether a guard close by recognises a wanted
// player and comes for him) and `report_insult` (every tick: an insult to the watch turned into a report
// four seconds later, when a guard or watchman stands near).
//
// A realm person's "area" is the plot number of its household (`fields::plot`, as the people systems read
// it), and the areas a player can trespass on are the place's `areas`, each with its kind word.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_sim/systems/law/law.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim::systems::law {

// The wardens of every gate against the player.
void check_gate_wardens(LawStep& step, std::uint32_t player);

// Night trespass: the private areas the player stands in, each reported once a night.
void check_trespass(LawStep& step, std::uint32_t player);

// Look round and recognition: the record's `seen`, and a guard's summons for a wanted player.
void look_round(LawStep& step, std::uint32_t player);

// The insult report, once its four seconds have passed.
void report_insult(LawStep& step, std::uint32_t player);

// Whether (x, z) lies inside `outline` by the even-odd rule: a point on an edge of larger x is outside, one on
// an edge of smaller x inside; an empty outline holds nothing.
bool in_outline(const ov_realm::Path& outline, double x, double z);

// The area number of realm person `person` within its place: its household's plot; none without a household.
std::optional<std::uint32_t> person_area(const ov_realm::Realm& realm, std::uint32_t person);

}  // namespace ov_sim::systems::law
