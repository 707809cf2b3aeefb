// This file defines the event of a night paid for at an inn, each with its log kind and channel name, so that the
// presentation reads them without the systems that raise them. Fields are in log order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_sim::systems::life {

// A player paid for a night at an inn and the night has passed. Its channel is opened under the name "rested".
struct InnNight {
  static constexpr std::uint8_t kKind = 0x66;
  static constexpr std::string_view kName = "rested";
  std::vector<std::uint32_t> sleepers{};  // every id the night was paid for
  std::uint32_t player = 0;               // the paying player
  std::uint32_t count = 0;
  std::uint32_t inn_place = 0;  // the inn's place number
  std::uint32_t inn_spot = 0;   // the inn's second number; 0 when it has none
  friend bool operator==(const InnNight&, const InnNight&) = default;
};

}  // namespace ov_sim::systems::life
