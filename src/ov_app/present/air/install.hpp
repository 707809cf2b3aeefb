// This file defines `install`, the air's share of the play world build: the trails near the viewer with their
// map's room (step 8); the sky and weather resources with the start-up atmosphere, and the air system (21,
// before the land light's); the cave haze and the mist, each with its system after the streaming's count (23,
// after the stones).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::air {

// Adds the air's share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::air
