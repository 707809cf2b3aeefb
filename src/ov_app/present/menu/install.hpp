// This file defines `install`, the menus' backdrop scene's share of the play world build: the scene's record
// over its own reader (step 16).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::menu {

// Adds the menu scene's share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::menu
