// This file defines the events of finding waystones and marks and of travelling between waystones, each with its log
// kind and channel name, so that the presentation reads them without the systems that raise them. Fields are in log
// order.
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_sim::systems::travel {

// A player found a waystone.
struct WaystoneFound {
  static constexpr std::uint8_t kKind = 0x58;
  static constexpr std::string_view kName = "waystoneFound";
  std::uint32_t player = 0;
  std::uint32_t waystone = 0;
  friend bool operator==(const WaystoneFound&, const WaystoneFound&) = default;
};

// A named realm mark came into view on the map.
struct MarkFound {
  static constexpr std::uint8_t kKind = 0x59;
  static constexpr std::string_view kName = "markFound";
  std::uint32_t mark = 0;
  friend bool operator==(const MarkFound&, const MarkFound&) = default;
};

// A player set out for a waystone.
struct JourneyStarted {
  static constexpr std::uint8_t kKind = 0x5a;
  static constexpr std::string_view kName = "journeyStarted";
  double x = 0.0;  // the destination waystone
  double z = 0.0;
  std::uint32_t waystone = 0;
  std::uint32_t player = 0;
  friend bool operator==(const JourneyStarted&, const JourneyStarted&) = default;
};

// A traveller was set down at the destination.
struct JourneyArrived {
  static constexpr std::uint8_t kKind = 0x5b;
  static constexpr std::string_view kName = "journeyArrived";
  double x = 0.0;  // the player's new position
  double z = 0.0;
  std::uint32_t waystone = 0;
  std::uint32_t player = 0;
  friend bool operator==(const JourneyArrived&, const JourneyArrived&) = default;
};

}  // namespace ov_sim::systems::travel
