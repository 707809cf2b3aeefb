// This file defines the watch's two periodic rounds of a law tick: `watch_horses`, which gathers the persons
// who see a player with a horse that belongs to a place and reports the theft once it is one (every tick
// with tick mod 10 = 6, before the per-player pass); and `watch_gates`, which shuts the city gates of a place
// whose watch hunts a player and opens them again 751 ticks after the hunt (every tick with tick mod 15 = 3,
// after the due reports).
//
// A city gate is shut while its door key is in `OpenDoors` (the opposite of a house door). The gate watch
// keeps its count of a gate shut in a player's face in `LawRecord::gate_turns` under the key
// `gate_turn_key(place)`, the place's bits inverted, apart from the wardens' keys (place × 2048 + building).
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstdint>

namespace ov_sim::systems::law {

// The horse watch: witnesses gathered while a claimed horse is held, one "stealing a horse" report once the
// holding is a theft.
void watch_horses(LawStep& step);

// The gate watch over every city gate of the realm.
void watch_gates(LawStep& step);

// The key under which a player's `gate_turns` counts the gates of `place` shut in his face.
std::uint64_t gate_turn_key(std::uint32_t place);

}  // namespace ov_sim::systems::law
