// This file defines `install`, the boats' share of the play world build: their resource over its own reader
// with the rower of the default looks built in advance, and their loading system, ordered against nothing
// (step 20).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::boats {

// Adds the boats' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::boats
