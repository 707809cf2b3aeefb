// This file defines the one-line summary of how a world's rules differ from the usual ones, shown under its
// name where worlds are offered in a list (the import of this device's worlds).
#pragma once

#include "ov_sim/options.hpp"

#include <string>

namespace ov_app::account {

// "Waves · Hard · no revives", "Classic mode", "Plum", ...: the differing parts joined by " · ".
std::string options_summary(const ov_sim::WorldOptions& options);

}  // namespace ov_app::account
