// This file defines `install`, the models' share of the play world build: the model registry over its own
// reader with its four systems (step 11, after the terrain's).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::models {

// Adds the models' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::models
