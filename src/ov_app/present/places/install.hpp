// This file defines `install`, the places' share of the play world build: the places files over their own
// reader (step 18, after the ground textures).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::places {

// Adds the places' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::places
