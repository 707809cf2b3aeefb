// This file defines `install`, the figures' share of the play world build: the speech bubbles (step 9, before
// the party); the figures', the farm animals' and the carts' records (16).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::figures {

// Adds the figures' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::figures
