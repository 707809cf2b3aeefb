// This file defines `install`, the figures' share of the play world build: the figures' (with the view model
// and their horse rig), the animals' and the carts' records (with the carts' own horse rig), step 7, after the
// audio and before the trails; the speech bubbles (step 9, before the party).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::figures {

// Adds the figures' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::figures
