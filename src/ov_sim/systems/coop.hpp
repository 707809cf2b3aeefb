// This file defines `Coop`, the co-op system's record of whether the whole party is down.
#pragma once

namespace ov_sim::systems::coop {

// Set once every player is down, cleared while one is up; false in a new world and after a run restart: the
// party's defeat has been announced (docs map it as `defeated`). The co-op system is systems/acts/coop.hpp.
struct Coop {
  bool all_down = false;
  friend bool operator==(const Coop&, const Coop&) = default;
};

}  // namespace ov_sim::systems::coop
