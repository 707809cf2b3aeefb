// This file defines `take_in_events`, step 10 of a law tick: the law's reading of the tick's events (copied
// when the tick started): offences reported by others, buildings left and entered (trespass, break-ins),
// locked doors tried (lock errands), doors opened (prisoners let out, doors shut in a face), containers
// opened (household goods, "goods.hpp") and beasts of a farm killed.
//
// The doors system's events are the law's "buildingEntered" (`doors::EnteredRoom`: its `room` key is the
// indoor code, its `floor` the room within the building, `floor_flag` the flag byte; the doors system sends it
// only for a body present in the world), "roomEntered" (`doors::ChangedFloor`, the same fields) and
// "buildingLeft" (`doors::LeftRoom`). A foe killed near a settlement ("enemyDied") has no event in this tree
// yet and raises no regard.
#pragma once

#include "ov_sim/systems/law/law.hpp"

namespace ov_sim::systems::law {

// Acts on the copied events of this tick, type by type.
void take_in_events(LawStep& step, const TickEvents& events);

}  // namespace ov_sim::systems::law
