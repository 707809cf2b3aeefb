// This file defines the two deeds that take time: working the lock of a door and getting one's things out of
// the watch's chest. `errand_step` carries the player's errand on for one tick: the player must hold Use,
// stay close and wait the work out; the lock gives (a picked lock, "breaking in" where people live) or the
// chest gives the held goods back (`chest_gives`).
//
// The players' input records of this tree carry no hold byte yet: the caller passes whether the player holds
// Use.
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstdint>

namespace ov_sim::systems::law {

// Carries the player's errand on for one tick.
void errand_step(LawStep& step, std::uint32_t player, bool holding);

// The watch's chest of `place` gives the player everything it keeps of him.
void chest_gives(LawStep& step, std::uint32_t player, std::uint32_t place);

}  // namespace ov_sim::systems::law
