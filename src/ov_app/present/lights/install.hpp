// This file defines `install`, the lights' share of the play world build: the light set over its own reader
// and the chimneys' record (step 16); the lights file's loader and the lamp selection, chained (17).
#pragma once

#include "ov_app/present/installing.hpp"

namespace ov_app::present::lights {

// Adds the lights' share of the build step `in.step`.
void install(const Installing& in);

}  // namespace ov_app::present::lights
