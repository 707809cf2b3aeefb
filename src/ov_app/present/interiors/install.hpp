// This file defines `install`, the interiors' share of the play world build: their state (step 16) and the
// interiors index's system (17, after the lamp selection).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::interiors {

// Adds the interiors' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::interiors
