// This file defines the climb's event, each with its log kind and channel name, so that the presentation reads them
// without the systems that raise them. Fields are in log order.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::climb {

// A climb began, ended or boosted (kinds as `ClimbEventKind`).
struct ClimbEvent {
  static constexpr std::uint8_t kKind = 0x1b;
  static constexpr std::string_view kName = "climbEvent";
  std::int32_t player = 0;
  std::int32_t kind = 0;
  friend bool operator==(const ClimbEvent&, const ClimbEvent&) = default;
};

}  // namespace ov_sim::systems::climb
