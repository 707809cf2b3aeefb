// This file defines `install`, the water's share of the play world build: the ice's state (step 16); the
// rivers file over its own reader, the chunk water lane and its systems after the chunk loading (19); the
// waterfalls over their own reader (22, before the paving).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::water {

// Adds the water's share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::water
