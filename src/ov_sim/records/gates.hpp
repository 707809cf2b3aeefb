// This file defines the city gates of the realm (`GateEntry`, `Gatehouses`): the law builds the list from the
// realm and shuts a gate by putting its id into `ground::OpenDoors`; the body movement holds bodies on their
// own side of a shut gate. The law's own state is systems/law/state.hpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ov_sim::systems::law {

// A city gate of the realm: its centre, the unit axis (`cos`, `sin`) across which it shuts, and its id.
struct GateEntry {
  double x = 0.0;
  double z = 0.0;
  double cos = 1.0;
  double sin = 0.0;
  std::uint32_t place = 0;
  std::uint32_t building = 0;  // within the place
  std::uint32_t door = 0;      // place × 131072 + building × 64 + 63; the gate is shut while it is in OpenDoors
  friend bool operator==(const GateEntry&, const GateEntry&) = default;
};

// The city gates, shared with their readers; replaced whole when the realm changes.
struct Gatehouses {
  std::shared_ptr<const std::vector<GateEntry>> list = std::make_shared<const std::vector<GateEntry>>();
};

}  // namespace ov_sim::systems::law
