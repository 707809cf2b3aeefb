// This file defines `Indoors`, the room and floor a player's body stands in, and the events that tell its
// changes: `EnteredRoom`, `ChangedFloor` and `LeftRoom`. The doors system (systems/doors.hpp) is their only
// writer; spawning gives every player an `Indoors`, the law reads the events.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim::systems::doors {

// The room a body stands in. Spawned outdoors; the doors system is its only writer.
struct Indoors {
  std::uint32_t inside = 0;  // 1: in a room; 0: outdoors, and the other fields mean nothing
  std::uint32_t room = 0;    // room key: place << 11 | room index within the place
  std::uint32_t floor = 0;   // index of the floor holding the body in the room interior's list
  friend bool operator==(const Indoors&, const Indoors&) = default;
};

// The room fields every room event carries, in their order.
struct RoomEventFields {
  std::optional<std::uint32_t> floor_number;  // the floor's own number; always absent in `LeftRoom`
  std::uint32_t room = 0;                     // room key
  std::uint32_t place = 0;                    // room >> 11
  std::uint32_t room_index = 0;               // room & 0x7FF
  std::uint32_t body = 0;                     // the entity's id
  friend bool operator==(const RoomEventFields&, const RoomEventFields&) = default;
};

// A body came into a room from outdoors or from another room. Its channel goes by the name the law reads it
// under, "buildingEntered" (a room is a building's interior), as do the two records below: "roomEntered" for a
// floor changed within the room, "buildingLeft" for a room left.
struct EnteredRoom {
  static constexpr std::uint8_t kKind = 0x60;
  static constexpr std::string_view kName = "buildingEntered";
  RoomEventFields at;
  std::uint32_t floor = 0;
  std::uint8_t floor_flag = 0;
  friend bool operator==(const EnteredRoom&, const EnteredRoom&) = default;
};

// A body went from one floor of a room to another floor of the same room.
struct ChangedFloor {
  static constexpr std::uint8_t kKind = 0x61;
  static constexpr std::string_view kName = "roomEntered";
  RoomEventFields at;
  std::uint32_t floor = 0;
  std::uint8_t floor_flag = 0;
  friend bool operator==(const ChangedFloor&, const ChangedFloor&) = default;
};

// A body left a room, outdoors or into another room.
struct LeftRoom {
  static constexpr std::uint8_t kKind = 0x62;
  static constexpr std::string_view kName = "buildingLeft";
  RoomEventFields at;
  friend bool operator==(const LeftRoom&, const LeftRoom&) = default;
};

}  // namespace ov_sim::systems::doors
