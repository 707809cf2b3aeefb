// This file defines `install`, the effects' share of the play world build: their state (step 16).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::effects {

// Adds the effects' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::effects
