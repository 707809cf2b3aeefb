// This file defines `Indoors`, the building a being is in; the door systems own it.
#pragma once

#include <cstdint>
#include <optional>

namespace ov_sim::systems::doors {

// The realm building a being is inside; none outdoors, as every being is spawned.
struct Indoors {
  std::optional<std::uint32_t> building{};
  friend bool operator==(const Indoors&, const Indoors&) = default;
};

}  // namespace ov_sim::systems::doors
