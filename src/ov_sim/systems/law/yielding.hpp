// This file defines yielding to the watch (`yield_to_watch`: the weapon put away, the member of the watch
// who takes the surrender, the hunt marked yielded) and the small helpers the law's steps share: the fighters
// engaged with a player (`next_fighter_on`), giving up stolen goods (`return_stolen_goods`), forgetting a
// place's stolen keys (`forget_marks`) and sending a person back to its day (`release_person`).
//
// The four combat bytes of the yield are, by this tree's names: `Combat::sheathed` and
// `Combat::next_sheathed` set (the roster's flags byte is `sheathed`), and the running action ended:
// `queued` and `charge` cleared.
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ov_sim::systems::law {

// The player gives up to the watch hunting him.
void yield_to_watch(LawStep& step, std::uint32_t player);

// From `cursor` on, the next fighter of the tick's list whose target is `player` and whose fight state is 0
// or 1: its person index; `cursor` moves past it. None when the list is used up.
std::optional<std::uint32_t> next_fighter_on(const LawParams& params, std::size_t& cursor, std::uint32_t player);

// Empties every bag place holding goods stolen in `place`, clearing the quick item when it pointed there.
void return_stolen_goods(fighting::Gear& gear, std::uint32_t place);

// Forgets the keys taken by theft in `place`.
void forget_marks(std::map<std::pair<std::uint32_t, std::string>, std::uint8_t>& marks, std::uint32_t place);

// Sends `person` back to its own day (people order kind 5).
void release_person(LawParams& params, std::uint32_t person);

}  // namespace ov_sim::systems::law
