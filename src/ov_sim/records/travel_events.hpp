// This file defines the events of finding waystones and marks and of travelling between waystones, each with its log
// kind and channel name, and the reasons a journey is refused or broken with the notice shown for each
// (`travel_notice`), so that the presentation reads them without the systems that raise them. Fields are in log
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

// Why a request was refused or a journey ended without arriving. The play flow shows `travel_notice` of it
// to the player named in the event.
enum class TravelReason : std::uint8_t {
  NoWaystones = 0,
  NotAtWaystone = 1,
  NoSuchWaystone = 2,
  NotFound = 3,
  AlreadyThere = 4,
  CannotTravelNow = 5,
  Mounted = 6,
  EnemiesNear = 7,
  JourneyBroken = 8,
  WayClouded = 9,
};

// The notice shown for a reason, exactly as the player reads it; empty for a byte that names no reason.
std::string_view travel_notice(TravelReason reason);

// A travel request was refused or a journey ended without arriving.
struct TravelFailed {
  static constexpr std::uint8_t kKind = 0x5c;
  static constexpr std::string_view kName = "travelFailed";
  std::uint32_t player = 0;
  TravelReason reason = TravelReason::NoWaystones;
  friend bool operator==(const TravelFailed&, const TravelFailed&) = default;
};

}  // namespace ov_sim::systems::travel
