// This file defines `install`, the props' share of the play world build: the loot, chests and arrows' state and
// the grave views (step 16).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::props {

// Adds the props' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::props
