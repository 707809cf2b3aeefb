// This file defines `install`, the walls' share of the play world build: the building kit over its own reader
// with `load_kit` alone, and the walls lane with `mark_walls` then `build_walls` after the chunk loading (step
// 15, before the far buildings).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::walls {

// Adds the walls' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::walls
