// This file defines the wildlife's splash and startle events, each with its log kind and channel name, so that the
// presentation reads them without the systems that raise them. Fields are in log order.
#pragma once

#include "ov_sim/records/wild.hpp"

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::life {

// A bird takes flight or a squirrel runs up its tree.
struct WildStartled {
  static constexpr std::uint8_t kKind = 0x3e;
  static constexpr std::string_view kName = "wildStartled";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t life_id = 0;
  WildKind kind = WildKind::Rabbit;
  friend bool operator==(const WildStartled&, const WildStartled&) = default;
};

// A fish or frog lands from a leap, or a deer wades into deep water.
struct WildSplash {
  static constexpr std::uint8_t kKind = 0x3f;
  static constexpr std::string_view kName = "wildSplash";
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  WildKind kind = WildKind::Rabbit;
  friend bool operator==(const WildSplash&, const WildSplash&) = default;
};

}  // namespace ov_sim::systems::life
