// This file names a knight's looks as the barber's and the figures' component: the looks record of the
// game's rules, the 18-byte appearance, used as it is.
#pragma once

#include "ov_rules/looks.hpp"

namespace ov_sim::systems::barber {

// A being's appearance (helmet flag and 17 choices).
using Looks = ov_rules::looks::Looks;

}  // namespace ov_sim::systems::barber
