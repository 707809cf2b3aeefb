// This file defines the guards' sight: `SightPose`, where a body is for a sight test, and `can_see`, whether
// one pose sees another, a pure function of the realm's buildings, the open doors and the two poses; with it
// the building geometry it shares with its helpers: `line_blocked` (a footprint across a line outdoors),
// `opening_pose` (where an opening stands and faces in the world), `open_opening_between` (an open way
// between two rooms), `room_at` (the room of a point in a building), `body_sight_pose` (the pose of a body
// at a point) and `way_out` (the point in front of the nearest way out of a building).
//
// The test is symmetric: swapping the two poses never changes the answer. Beside the law, the people (heed)
// and the fighters call it with their own `dark` flag. Opening fields by the realm's names (docs/realm.md):
// kind word `label`, room and other room `side_a`/`side_b` (not checked at decode, so tested here),
// number `code`, quarter turns `facing`, outer `lit`, second flag `flag_b`; a room's level is `byte_a`.
// The persons' poses, which need the people and fighters, are in "ov_sim/systems/law/poses.hpp".
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/systems/law/building_index.hpp"

#include <cstdint>
#include <optional>

namespace ov_sim::systems::law::sight {

// Sight reaches this far outdoors by day and in the dark, metres.
inline constexpr double kDayReach = 30.0;
inline constexpr double kDarkReach = 12.0;

// Where a body is for a sight test.
struct SightPose {
  double x = 0.0;  // world metres
  double z = 0.0;
  bool indoors = false;
  std::uint32_t building = 0;  // realm building index; meaningful only `indoors`
  std::uint32_t room = 0;      // room in the building's interior; meaningful only `indoors`
  friend bool operator==(const SightPose&, const SightPose&) = default;
};

// Where an opening stands and which way it faces in the world.
struct OpeningPose {
  double nx = 0.0;  // unit normal, from its room to the outside or to the other room
  double nz = 0.0;
  double x = 0.0;  // centre; y is above the world's zero, the building's base height included
  double y = 0.0;
  double z = 0.0;
  std::uint32_t door_key = 0;  // place × 131072 + building within the place × 64 + opening number
  friend bool operator==(const OpeningPose&, const OpeningPose&) = default;
};

// The door key of opening `number` of realm building `building` (32-bit wrapping arithmetic).
std::uint32_t door_key(const ov_realm::Realm& realm, std::uint32_t building, std::uint8_t number);

// Whether pose `a` sees pose `b` (12 m outdoors when `dark`, else 30 m).
bool can_see(const ov_realm::Realm& realm, const BuildingIndex& index, const ground::OpenDoors& doors,
             const SightPose& a, const SightPose& b, bool dark);

// Whether an indexed building's footprint, shrunk by 0.25 m a side, stands across the line from (x1, z1) to
// (x2, z2); a building holding either end point strictly inside never blocks.
bool line_blocked(const BuildingIndex& index, const ov_realm::Realm& realm, double x1, double z1, double x2, double z2);

// The pose of opening `opening` (list position) of building `building`; none without an interior or past
// the openings. A building past the realm's list stops the program.
std::optional<OpeningPose> opening_pose(const ov_realm::Realm& realm, std::uint32_t building, std::uint32_t opening);

// Whether an inner opening of `building` joins rooms `a` and `b` (either way round) and is leafless or open.
bool open_opening_between(const ov_realm::Realm& realm, const ground::OpenDoors& doors, std::uint32_t building,
                          std::uint32_t a, std::uint32_t b);

// The room of `building` holding (x, z), within 0.1 m, and, with a height, whose floor band holds it; the
// lowest level wins, then the first listed. A building past the realm's list stops the program.
std::optional<std::uint32_t> room_at(const ov_realm::Realm& realm, std::uint32_t building, double x, double z,
                                     std::optional<double> height);

// The pose of a body at (x, y, z), indoors when the world's interior query names a building of the realm.
SightPose body_sight_pose(const ground::WorldAccess& world, const ov_realm::Realm& realm, double x, double y, double z);

// The point 1.3 m in front of the best outer opening of the building holding (x, y, z): the nearest, with
// 3 m of favour for one of the point's own room.
struct WayOut {
  double x = 0.0;
  double z = 0.0;
  bool found = false;  // false: no way out; (x, z) is the point given
};
WayOut way_out(const ground::WorldAccess& world, const ov_realm::Realm& realm, double x, double y, double z);

}  // namespace ov_sim::systems::law::sight
