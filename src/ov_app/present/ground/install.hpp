// This file defines `install`, the ground presenters' share of the play world build: the terrain's mesh
// versions and ground-mesh lane (step 4) and its two systems after the chunk loading (11); the near cliffs
// (their state and lane, the clean-up and the builds after the streaming's count, the ledge bush's request with
// the cliff pictures' loading, the ledge groups) and the middle-distance cliffs over their own reader (12); the
// cover's world inputs (the region map with its snow line, cave glow and wood shade) and its growth and kind
// models, each over a reader of its own (14); the land light and its two systems after the air's (21); the
// paving over its own reader (22); and the stones with the cover stones' state and the stones' system after the
// streaming's count (23).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::ground {

// Adds the ground's share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::ground
