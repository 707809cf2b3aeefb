// This file defines where the game can tell the townsfolk are, and who is indoors in which building:
// `person_position`, where a person stands; `view_room`, the room a person's view stands him in;
// `person_building`, the building a person is in; `persons_in_building`, how many are in one; and
// `unseen_householders`, how many of those who live in one the game cannot place. Building keys are the
// rooms' (`ground::RoomHit::room`): the place << 11 | the building within the place.
//
// A local game's people keep each person's room (`Person::indoors` and `room`), and those are the truth. A
// replica keeps no townsfolk of its own: its snapshots' people records give a person's place and the height he
// stands at, not his room, and come only for the persons the host's views show (one idle at his spot is in none,
// as a local game draws him nowhere either). So there a person is in the room the world's rooms give the place
// and height of his view, and a householder no view shows may be at home: the best the client can tell. For
// every person the views show both answers agree.
//
//   const std::size_t home = persons_in_building(world, views, code) + unseen_householders(world, views, code);
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/view/people_views.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ov_sim::view {

// A person's room is sought this far above the height he stands at, as the law finds the room of one on a floor:
// a floor's own height lies on its room's lowest edge.
inline constexpr double kRoomLift = 0.1;

// Where person `realm_index` stands, (x, z) in metres: in a local `world` as its people hold him, none once he is
// gone; on a replica as `views` (the frame's person views) stand him, none while the host sends him to no member.
std::optional<std::array<double, 2>> person_position(const ov_ecs::World& world, std::span<const PersonView> views,
                                                     std::uint32_t realm_index);

// The building key of the room the world's rooms give `view`'s place and height; none outdoors.
std::optional<std::uint32_t> view_room(const PersonView& view, const ground::WorldAccess& world);

// The building key of the room person `realm_index` is in: in a local `world` as its people hold him, on a
// replica as `views` (the frame's person views) stand him; none outdoors, or for one neither knows.
std::optional<std::uint32_t> person_building(const ov_ecs::World& world, std::span<const PersonView> views,
                                             std::uint32_t realm_index);

// How many persons are indoors in the building of key `building`: in a local `world` the people not gone whose
// room is in it, on a replica the `views` standing in its rooms.
std::size_t persons_in_building(const ov_ecs::World& world, std::span<const PersonView> views, std::uint32_t building);

// On a replica, how many members of the realm's households whose home is the building of key `building` no
// person view shows (`views` ascending by realm index, as the client view keeps them): each may be idle at his
// spot in it. 0 in a local world, whose people place every one of them, and without a realm.
std::size_t unseen_householders(const ov_ecs::World& world, std::span<const PersonView> views, std::uint32_t building);

}  // namespace ov_sim::view
