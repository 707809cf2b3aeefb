// This file defines the watch pass, in which persons who are not fighting keep an eye out for players they
// bear a grudge against. Three kinds of grudge are kept in `Fights`: avengers (kin of a person the player
// killed), provoked persons (a timed grudge against one player) and household feuds. A person who sees such a
// player joins a fight against him, or shouts at him and shies away, or, if it is of the watch, reports him to
// the law. The main fighter system runs the pass when the tick is a multiple of 5; each person is looked at
// when the tick plus its id is a multiple of 5, so once every 25 ticks.
#pragma once

#include "ov_sim/systems/fighters/fighter.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::fighters {

// A person of the watch (work class 0) who sees a feud enemy tells the law this note kind.
inline constexpr std::uint8_t kNoteKnowsMurderer = 2;

// Ticks a person keeps quiet after shouting at a feud enemy: a shout 1 201 ticks after the last is spoken.
inline constexpr std::int64_t kShoutQuiet = 1200;

// The watch pass at tick `now`, over the persons of `People` and the players of `views`. Persons who join a
// fight are enlisted against the player (their fighters spawn later in the same run).
void watch_pass(FightersParam& fp, combat::FightParam& fight, const ground::OpenDoors& doors,
                const law::BuildingIndex& index, const std::vector<PlayerView>& views, std::int64_t now, bool dark);

}  // namespace ov_sim::systems::fighters
