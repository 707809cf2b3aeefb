// This file defines `UseTaken`, the players whose interact press of this tick the use system has already
// turned into an act. The later systems answering the same press (robbing people in fights, doors and
// containers) skip those players, so one press makes at most one act.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ov_sim::systems::items {

struct UseTaken {
  std::vector<std::uint32_t> ids;  // ascending player ids, each at most once a tick; emptied every run

  bool contains(std::uint32_t id) const { return std::binary_search(ids.begin(), ids.end(), id); }
};

}  // namespace ov_sim::systems::items
