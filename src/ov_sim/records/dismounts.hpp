// This file defines `Dismounts`, the law's queue of persons to take off their horses, which the law and the
// guards fill and the riding's `law_dismounts` empties.
#pragma once

#include <cstdint>
#include <vector>

namespace ov_sim::systems::law {

// The law's orders to take persons off their horses, by id. Filled by the law and guards earlier in the
// `WorldState` chain, emptied by `law_dismounts` in the same tick. The riding reads it too.
struct Dismounts {
  std::vector<std::uint32_t> ids{};
  friend bool operator==(const Dismounts&, const Dismounts&) = default;
};

}  // namespace ov_sim::systems::law
