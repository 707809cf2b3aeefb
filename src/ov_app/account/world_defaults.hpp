// This file defines `new_world_options`, the rules a new world starts from before its difficulty preset is
// applied. The new-world form, the waves set-up and the saves' base options all start from it, so a rule's
// first value is written here once; each then applies its preset (and the waves set-up its game type).
#pragma once

#include "ov_sim/options.hpp"

namespace ov_app::account {

// A new world's rules before its preset: an exploration game with every weapon, revives, respawns, health
// regeneration, horses and chat, a day-and-night cycle and changing weather, the normal preset's numbers and
// fun mode on. It differs from `ov_sim::WorldOptions::offline_start()` in the time of day, the weather and the
// horses.
ov_sim::WorldOptions new_world_options();

}  // namespace ov_app::account
