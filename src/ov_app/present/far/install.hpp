// This file defines `install`, the far scenery's share of the play world build: the far terrain's set-up over
// its own reader and the far meshes, the far terrain group after the streaming's count (the files into
// `FarMap`, the meshes built from them, and their share of the settle count), and the far trees over a reader
// of their own (step 13); the far buildings over their own reader, their three systems chained after the walls
// and the terrain meshes (15, after the walls').
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::far {

// Adds the far scenery's share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::far
