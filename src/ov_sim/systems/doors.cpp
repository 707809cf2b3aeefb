/*
 * Compares the room found at each body's position with the room stored for it, and sends the
 * difference as events. `track_indoors` copies the bodies into a scratch list, sorts it by id and
 * asks the ground for each room; `track_body` then sends the events and updates `Indoors`. That
 * component is the only memory between runs, so it has to be written after every change or the
 * same event would go out again.
 */
#include "ov_sim/systems/doors.hpp"

#include <algorithm>

namespace ov_sim::systems::doors {

namespace {

// The low 11 bits hold the room within its place, the bits above them the place: 6149 = 3 * 2048 +
// 5 is room 5 of place 3.
constexpr std::uint32_t kRoomBits = 11;
constexpr std::uint32_t kRoomMask = (1u << kRoomBits) - 1;

RoomEventFields fields_of(std::optional<std::uint32_t> floor_number, std::uint32_t room, std::uint32_t body) {
  return {.floor_number = floor_number,
          .room = room,
          .place = room >> kRoomBits,
          .room_index = room & kRoomMask,
          .body = body};
}

void send_entered(events::Events& events, std::uint32_t id, const ground::RoomHit& hit) {
  events::send(events, EnteredRoom{.at = fields_of(hit.floor_number, hit.room, id),
                                   .floor = hit.floor,
                                   .floor_flag = hit.floor_flag});
}

void send_left(events::Events& events, std::uint32_t id, std::uint32_t room) {
  events::send(events, LeftRoom{.at = fields_of(std::nullopt, room, id)});
}

}  // namespace

void track_body(events::Events& events, std::uint32_t id, const std::optional<ground::RoomHit>& now,
                ov_ecs::Mut<Indoors>& indoors) {
  const Indoors was = indoors.read();
  if (!now) {
    if (was.inside == 0) return;
    send_left(events, id, was.room);
    // Only the flag is cleared. `room` and `floor` keep the values of the last stay and mean
    // nothing while `inside` is 0.
    indoors->inside = 0;
    return;
  }
  if (was.inside != 0 && was.room == now->room) {
    if (was.floor == now->floor) return;
    events::send(events, ChangedFloor{.at = fields_of(now->floor_number, now->room, id),
                                      .floor = now->floor,
                                      .floor_flag = now->floor_flag});
  } else {
    // Walking straight from one room into another sends the leaving first, so a reader of the log
    // never has the body in two rooms.
    if (was.inside != 0) send_left(events, id, was.room);
    send_entered(events, id, *now);
  }
  *indoors = Indoors{.inside = 1, .room = now->room, .floor = now->floor};
}

void track_indoors(ov_ecs::Res<ground::Ground> ground, ov_ecs::ResMut<events::Events> events, IndoorBodies bodies,
                   ov_ecs::Local<IndoorsScratch> scratch) {
  std::vector<TrackedBody>& list = scratch->bodies;
  list.clear();
  bodies.each([&list](const components::Id& id, const components::Body& body, ov_ecs::Mut<Indoors> indoors) {
    list.push_back({.id = id.value, .x = body.x, .y = body.y, .z = body.z, .indoors = indoors});
  });
  std::sort(list.begin(), list.end(), [](const TrackedBody& a, const TrackedBody& b) { return a.id < b.id; });
  events::Events& out = *events;
  for (TrackedBody& body : list) track_body(out, body.id, (*ground)->room_at(body.x, body.y, body.z), body.indoors);
  // The handles point into the storage of this run only.
  list.clear();
}

}  // namespace ov_sim::systems::doors
