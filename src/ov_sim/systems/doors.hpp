// This file defines the doors system `track_indoors`, which keeps `Indoors` (records/doors.hpp), the room
// and floor a player's body stands in, in line with the body's position once per tick and tells every
// change as an event: `EnteredRoom`, `ChangedFloor` and `LeftRoom`. The law system reads those events later in the
// same tick; nothing else needs to look at room geometry to know who went in or out.
//
// Rooms are known only to the world access with realm interiors; with the plain world access every body is
// outdoors. The persons of the people system are not entities and keep their own indoor state.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/doors.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::systems::doors {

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
