// This file defines `Indoors`, the room and floor a player's body stands in, and the doors system
// `track_indoors`, which keeps it in line with the body's position once per tick and tells every change as
// an event: `EnteredRoom`, `ChangedFloor` and `LeftRoom`. The law system reads those events later in the
// same tick; nothing else needs to look at room geometry to know who went in or out.
//
// Rooms are known only to the world access with realm interiors; with the plain world access every body is
// outdoors. The persons of the people system are not entities and keep their own indoor state.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"

#include <cstdint>
#include <optional>
#include <vector>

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

// A body came into a room from outdoors or from another room.
struct EnteredRoom {
  static constexpr std::uint8_t kKind = 0x60;
  static constexpr std::string_view kName = "enteredRoom";
  RoomEventFields at;
  std::uint32_t floor = 0;
  std::uint8_t floor_flag = 0;
  friend bool operator==(const EnteredRoom&, const EnteredRoom&) = default;
};

// A body went from one floor of a room to another floor of the same room.
struct ChangedFloor {
  static constexpr std::uint8_t kKind = 0x61;
  static constexpr std::string_view kName = "changedFloor";
  RoomEventFields at;
  std::uint32_t floor = 0;
  std::uint8_t floor_flag = 0;
  friend bool operator==(const ChangedFloor&, const ChangedFloor&) = default;
};

// A body left a room, outdoors or into another room.
struct LeftRoom {
  static constexpr std::uint8_t kKind = 0x62;
  static constexpr std::string_view kName = "leftRoom";
  RoomEventFields at;
  friend bool operator==(const LeftRoom&, const LeftRoom&) = default;
};

// The bodies the doors system follows: every entity with an id, a body and `Indoors`.
using IndoorBodies =
    ov_ecs::Query<const components::Id&, const components::Body&, ov_ecs::Mut<Indoors>>;

// One tracked body, as collected for the pass.
struct TrackedBody {
  std::uint32_t id = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  ov_ecs::Mut<Indoors> indoors;
};

// The collected list, kept between runs so that the pass allocates only when it grows.
struct IndoorsScratch {
  std::vector<TrackedBody> bodies;
};

// Brings one body's `Indoors` in line with `now`, the room the world finds at its position, and sends the
// events of the change. Writes (and so marks the component changed) only when something changed.
void track_body(events::Events& events, std::uint32_t id, const std::optional<ground::RoomHit>& now,
                ov_ecs::Mut<Indoors>& indoors);

// The doors system, in row 2 of `SimSet::WorldState`: bodies in ascending id order, so that the events of
// one tick come out in id order whatever the storage order.
void track_indoors(ov_ecs::Res<ground::Ground> ground, ov_ecs::ResMut<events::Events> events, IndoorBodies bodies,
                   ov_ecs::Local<IndoorsScratch> scratch);

}  // namespace ov_sim::systems::doors
