/*
 * Decides whether two bodies can see each other, and finds rooms and ways out of buildings.
 * `body_sight_pose` turns a world position into a pose that is outdoors or in a numbered room, and
 * `can_see` picks its test from the two poses: footprints between two bodies outdoors, a shared
 * room or an open inner opening within one building, or a line through an outer opening when just
 * one is inside. Sight is judged on the ground plane; height matters only for finding the room.
 * Openings are stored in their building's frame, and `opening_pose` brings them into the world.
 */
#include "ov_sim/systems/law/sight.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/systems/law/internal/common.hpp"

#include <array>
#include <cmath>

namespace ov_sim::systems::law::sight {

using namespace internal;

namespace {

// How far inside a room, from an opening, and to either side of it a sight line may pass, metres.
constexpr double kSameRoomReach = 14.0;
// For two different rooms of one building. Like the reach within a single room, it does not change
// with the light.
constexpr double kNextRoomReach = 10.0;
constexpr double kBehindOpening = 6.0;
constexpr double kOutsideShare = 0.6;  // of the reach, for the one outside an opening
constexpr double kOpeningSlack = 0.15;
// Footprints shrink by this on every side, so that a line grazing a wall is not blocked.
constexpr double kWallSlack = 0.25;
// A way out stands this far in front of its opening; an opening of the point's own room is favoured by 3 m.
constexpr double kWayOutStep = 1.3;
constexpr double kOwnRoomFavour = 3.0;
// `room_at` bounds: around the rectangle, below the floor, and a storey's height over it.
constexpr double kRoomSlack = 0.1;
constexpr double kBelowFloor = 0.6;
constexpr double kStorey = 2.6;

// sin and cos of quarter turns 0..3.
constexpr std::array<double, 4> kTurnSin = {0.0, 1.0, 0.0, -1.0};
constexpr std::array<double, 4> kTurnCos = {1.0, 0.0, -1.0, 0.0};

// Stops the program on a bad building number, so code that may hold one, such as `can_see`, checks
// the range first and answers false.
const ov_realm::RealmBuilding& building_at(const ov_realm::Realm& realm, std::uint32_t building) {
  if (building >= realm.buildings.size()) ov_base::fatal("building {} past the realm's buildings", building);
  return realm.buildings[building];
}

bool leafless(const ov_realm::Realm& realm, const ov_realm::InteriorOpening& opening) {
  const std::uint32_t none = realm.words().none;
  // A realm that lacks the word gives `kNoWord`, and then no opening counts as leafless. Without
  // the first test, openings whose label is itself `kNoWord` would match.
  return none != ov_realm::RealmWords::kNoWord && opening.label == none;
}

bool open_or_leafless(const ov_realm::Realm& realm, const ground::OpenDoors& doors,
                      const ov_realm::InteriorOpening& opening, std::uint32_t key) {
  return leafless(realm, opening) || doors.ids.contains(key);
}

// The sign test must come first: a side of -1 cast to unsigned would become 4294967295, which
// could equal a room number.
bool joins_room(std::int32_t side, std::uint32_t room) { return side >= 0 && static_cast<std::uint32_t>(side) == room; }

double ground_distance(double x1, double z1, double x2, double z2) { return std::hypot(x2 - x1, z2 - z1); }

// Whether the line from pi (inside) to po (outside) passes through an outer opening of the inside one's room.
bool sees_through_opening(const ov_realm::Realm& realm, const ground::OpenDoors& doors, const SightPose& in,
                          const SightPose& out, double reach) {
  if (in.building >= realm.buildings.size()) return false;
  const ov_realm::RealmInterior* interior = building_interior(realm, realm.buildings[in.building]);
  if (interior == nullptr || interior->openings.empty()) return false;
  for (std::uint32_t k = 0; k < interior->openings.size(); ++k) {
    const ov_realm::InteriorOpening& opening = interior->openings[k];
    // Only `lit` openings are considered here, and only the unlit ones in `open_opening_between`,
    // so no opening serves both tests. The inside room is looked for on `side_a` alone.
    if (!opening.lit || opening.flag_b || !joins_room(opening.side_a, in.room)) continue;
    const std::optional<OpeningPose> pose = opening_pose(realm, in.building, k);
    if (!pose || !open_or_leafless(realm, doors, opening, pose->door_key)) continue;
    // Signed distances from the opening's plane along its normal, which points out of the
    // building. The outside body must be strictly in front and the inside one strictly behind. The
    // negated comparisons also reject values that are not numbers, and they keep the divisor for
    // `t` below from being zero.
    const double front_out = pose->nx * (out.x - pose->x) + pose->nz * (out.z - pose->z);
    const double front_in = pose->nx * (in.x - pose->x) + pose->nz * (in.z - pose->z);
    if (!(front_out > 0.0) || !(front_in < 0.0)) continue;
    if (ground_distance(out.x, out.z, pose->x, pose->z) > kOutsideShare * reach) continue;
    if (ground_distance(in.x, in.z, pose->x, pose->z) > kBehindOpening) continue;
    // The share of the way from the inside body to the plane of the opening. With the inside body
    // 2 m behind and the outside one 6 m in front, t is -2 / -8 = 0.25.
    const double t = front_in / (front_in - front_out);
    const double qx = in.x + t * (out.x - in.x);
    const double qz = in.z + t * (out.z - in.z);
    // The cross product with the unit normal gives how far along the wall the line passes from the
    // opening's centre. A 1 m wide opening lets it pass up to 0.65 m from the centre.
    const double aside = std::fabs(pose->nx * (qz - pose->z) - pose->nz * (qx - pose->x));
    if (aside <= 0.5 * opening.width + kOpeningSlack) return true;
  }
  return false;
}

// Liang–Barsky: whether the segment from (us, vs) by (du, dv) keeps a part of positive length inside
// [ulow, uhigh] × [vlow, vhigh].
bool segment_crosses(double us, double vs, double du, double dv, double ulow, double uhigh, double vlow, double vhigh) {
  // t0 and t1 bound the part of the segment still inside, as shares of its length. A segment from
  // u = -1 to u = 3 against the range 0 to 2 enters at 0.25 and leaves at 0.75, provided v stays
  // in range.
  double t0 = 0.0;
  double t1 = 1.0;
  const std::array<std::pair<double, double>, 4> edges = {std::pair{-du, us - ulow}, std::pair{du, uhigh - us},
                                                          std::pair{-dv, vs - vlow}, std::pair{dv, vhigh - vs}};
  for (const auto& [p, q] : edges) {
    // The segment runs parallel to this edge, so dividing by p is impossible. It lies either
    // wholly outside the edge, which settles the matter, or within it, which sets no limit.
    if (p == 0.0) {
      if (q < 0.0) return false;
      continue;
    }
    const double r = q / p;
    // A negative p means the line enters across this edge and can only raise t0; a positive p
    // means it leaves and can only lower t1.
    if (p < 0.0) {
      if (r > t1) return false;
      t0 = ov_base::max_num(t0, r);
    } else {
      if (r < t0) return false;
      t1 = ov_base::min_num(t1, r);
    }
  }
  // The strict comparison means that merely touching a corner, where t0 equals t1, does not count
  // as crossing.
  return t0 < t1;
}

bool building_blocks(const ov_realm::RealmBuilding& b, double x1, double z1, double x2, double z2) {
  // Midpoint and half length describe a circle around the segment. The footprint fits in a circle
  // around the building's origin whose radius is half its diagonal plus its offset, however the
  // building is turned. A 6 by 8 m footprint without offset has radius 5, so a 10 m segment whose
  // midpoint is more than 10 m away cannot meet it.
  const double mx = 0.5 * (x1 + x2);
  const double mz = 0.5 * (z1 + z2);
  const double half_length = 0.5 * ground_distance(x1, z1, x2, z2);
  const double w = b.footprint_size.x;
  const double d = b.footprint_size.z;
  const double ox = b.footprint_offset.x;
  const double oz = b.footprint_offset.z;
  // One comparison before any turning into the building's frame.
  if (ground_distance(mx, mz, b.origin.x, b.origin.z) > 0.5 * std::hypot(w, d) + half_length + std::hypot(ox, oz)) {
    return false;
  }
  const double ulow = ox - w / 2.0 + kWallSlack;
  const double uhigh = ox + w / 2.0 - kWallSlack;
  const double vlow = oz - d / 2.0 + kWallSlack;
  const double vhigh = oz + d / 2.0 - kWallSlack;
  // A footprint no more than 0.5 m wide or deep has nothing left after the slack is taken from
  // both sides, and it blocks no line.
  if (!(ulow < uhigh) || !(vlow < vhigh)) return false;
  // In the building's own frame the footprint is an upright rectangle, which `segment_crosses`
  // requires.
  const ov_realm::Point s = b.to_local({x1, z1});
  const ov_realm::Point e = b.to_local({x2, z2});
  const auto strictly_inside = [&](ov_realm::Point p) {
    return p.x > ulow && p.x < uhigh && p.z > vlow && p.z < vhigh;
  };
  // A body standing inside a footprint is not hidden by that building.
  if (strictly_inside(s) || strictly_inside(e)) return false;
  return segment_crosses(s.x, s.z, e.x - s.x, e.z - s.z, ulow, uhigh, vlow, vhigh);
}

}  // namespace

std::uint32_t door_key(const ov_realm::Realm& realm, std::uint32_t building, std::uint8_t number) {
  const ov_realm::RealmBuilding& b = building_at(realm, building);
  if (b.place >= realm.places.size())
    ov_base::fatal("building {}: place {} past the realm's places", building, b.place);
  // Relies on the buildings of a place lying in one run that starts at `first_building`.
  const std::uint32_t within = building - realm.places[b.place].first_building;
  // 131072 is 2048 * 64, so keys stay distinct while a place has at most 2048 buildings and door
  // numbers stay below 64. Place 2, building 2 within it and door 5 give 262144 + 128 + 5 =
  // 262277. Whatever fills `OpenDoors` must use the same layout.
  return b.place * 131072u + within * 64u + number;
}

bool can_see(const ov_realm::Realm& realm, const BuildingIndex& index, const ground::OpenDoors& doors,
             const SightPose& a, const SightPose& b, bool dark) {
  const double reach = dark ? kDarkReach : kDayReach;
  const double dist = ground_distance(a.x, a.z, b.x, b.z);
  if (!a.indoors && !b.indoors) return dist <= reach && !line_blocked(index, realm, a.x, a.z, b.x, b.z);
  // Two bodies in different buildings never see each other. Within one building, different rooms
  // need an open opening that joins them directly; a chain of open doors through a third room is
  // not followed.
  if (a.indoors && b.indoors) {
    if (a.building != b.building) return false;
    if (a.room == b.room) return dist <= kSameRoomReach;
    if (dist > kNextRoomReach) return false;
    // Checked here because `open_opening_between` would stop the program on a building number past
    // the list.
    if (a.building >= realm.buildings.size()) return false;
    if (building_interior(realm, realm.buildings[a.building]) == nullptr) return false;
    return open_opening_between(realm, doors, a.building, a.room, b.room);
  }
  // The helper expects the inside pose first, so the two are swapped when `b` is the one indoors.
  return a.indoors ? sees_through_opening(realm, doors, a, b, reach) : sees_through_opening(realm, doors, b, a, reach);
}

bool line_blocked(const BuildingIndex& index, const ov_realm::Realm& realm, double x1, double z1, double x2,
                  double z2) {
  // The index is asked for the box around the segment, which needs its low corner first whichever
  // way the line runs. The box may take in buildings the line misses, so each candidate gets the
  // exact test.
  return visit_buildings(index, ov_base::min_num(x1, x2), ov_base::min_num(z1, z2), ov_base::max_num(x1, x2),
                         ov_base::max_num(z1, z2),
                         [&](std::uint32_t b) { return building_blocks(building_at(realm, b), x1, z1, x2, z2); });
}

std::optional<OpeningPose> opening_pose(const ov_realm::Realm& realm, std::uint32_t building, std::uint32_t opening) {
  const ov_realm::RealmBuilding& b = building_at(realm, building);
  const ov_realm::RealmInterior* interior = building_interior(realm, b);
  if (interior == nullptr || opening >= interior->openings.size()) return std::nullopt;
  const ov_realm::InteriorOpening& o = interior->openings[opening];
  // The mask keeps the table index within 0 to 3 whatever value `facing` holds.
  const std::size_t turn = o.facing & 3u;
  const double c = b.rot_cos;
  const double s = b.rot_sin;
  OpeningPose pose;
  // These are the sine and cosine of the building's angle plus the opening's quarter turn, by the
  // addition formulas, so the normal has length 1. A turn of 1 in an unturned building gives (1,
  // 0), as does a turn of 0 in a building turned by a quarter.
  pose.nx = s * kTurnCos[turn] + c * kTurnSin[turn];
  pose.nz = c * kTurnCos[turn] - s * kTurnSin[turn];
  const ov_realm::Point centre = b.to_world({o.at.x, o.at.z});
  pose.x = centre.x;
  pose.y = o.at.y + b.base_height;
  pose.z = centre.z;
  pose.door_key = door_key(realm, building, o.code);
  return pose;
}

bool open_opening_between(const ov_realm::Realm& realm, const ground::OpenDoors& doors, std::uint32_t building,
                          std::uint32_t a, std::uint32_t b) {
  const ov_realm::RealmInterior* interior = building_interior(realm, building_at(realm, building));
  if (interior == nullptr) return false;
  for (const ov_realm::InteriorOpening& o : interior->openings) {
    if (o.lit) continue;
    // The two sides have no fixed order, so both ways round are tried.
    const bool joins =
        (joins_room(o.side_a, a) && joins_room(o.side_b, b)) || (joins_room(o.side_a, b) && joins_room(o.side_b, a));
    if (joins && open_or_leafless(realm, doors, o, door_key(realm, building, o.code))) return true;
  }
  return false;
}

std::optional<std::uint32_t> room_at(const ov_realm::Realm& realm, std::uint32_t building, double x, double z,
                                     std::optional<double> height) {
  const ov_realm::RealmBuilding& b = building_at(realm, building);
  const ov_realm::RealmInterior* interior = building_interior(realm, b);
  if (interior == nullptr || interior->rooms.empty()) return std::nullopt;
  const ov_realm::Point p = b.to_local({x, z});
  std::optional<std::uint32_t> best;
  for (std::uint32_t k = 0; k < interior->rooms.size(); ++k) {
    const ov_realm::InteriorRoom& room = interior->rooms[k];
    const ov_realm::Rect& r = room.area;
    if (!(p.x >= r.min_x - kRoomSlack && p.x <= r.max_x + kRoomSlack && p.z >= r.min_z - kRoomSlack &&
          p.z <= r.max_z + kRoomSlack)) {
      continue;
    }
    // Without a height, rooms on all storeys can match and only `byte_a` decides between them.
    // With a base height of 10, a room with floor 3.0 and top 6.5 accepts world heights from 12.4
    // to 15.6: the storey limit of 5.6 is below the top.
    if (height) {
      const double h = *height - b.base_height;
      // min_num leaves the top when floor + 2.6 is NaN.
      if (!(h >= room.floor - kBelowFloor && h <= ov_base::min_num(room.top, room.floor + kStorey))) continue;
    }
    // The slack lets a point near a wall fall into two rooms. The lowest `byte_a` wins, and on a
    // tie the earlier room stays.
    if (!best || room.byte_a < interior->rooms[*best].byte_a) best = k;
  }
  return best;
}

SightPose body_sight_pose(const ground::WorldAccess& world, const ov_realm::Realm& realm, double x, double y,
                          double z) {
  SightPose pose{.x = x, .z = z};
  const std::optional<ground::RoomHit> hit = world.room_at(x, y, z);
  if (!hit) return pose;
  // The hit packs the place above the low 11 bits and the building within the place into them:
  // 4099 is place 2, building 3. A pair that the realm does not hold leaves the pose outdoors.
  const std::uint32_t place = hit->room >> 11;
  const std::uint32_t within = hit->room & 0x7FFu;
  if (place >= realm.places.size() || within >= realm.places[place].building_count) return pose;
  pose.indoors = true;
  pose.building = realm.places[place].first_building + within;
  // The hit's `floor` becomes the room number that is later compared with the sides of openings.
  pose.room = hit->floor;
  return pose;
}

WayOut way_out(const ground::WorldAccess& world, const ov_realm::Realm& realm, double x, double y, double z) {
  // Every failure returns the starting point with `found` false, so the coordinates are usable
  // only as "stay here".
  const WayOut none{.x = x, .z = z, .found = false};
  const SightPose at = body_sight_pose(world, realm, x, y, z);
  if (!at.indoors || at.building >= realm.buildings.size()) return none;
  const ov_realm::RealmInterior* interior = building_interior(realm, realm.buildings[at.building]);
  if (interior == nullptr) return none;
  std::optional<OpeningPose> best;
  double best_score = 0.0;
  for (std::uint32_t k = 0; k < interior->openings.size(); ++k) {
    const ov_realm::InteriorOpening& o = interior->openings[k];
    // All outer openings of the building compete, not just those of the body's own room, and
    // whether a door stands open is not asked.
    if (!o.lit || o.flag_b) continue;
    const std::optional<OpeningPose> pose = opening_pose(realm, at.building, k);
    if (!pose) continue;
    double score = ground_distance(x, z, pose->x, pose->z);
    // An opening of the own room 6 m away scores 3 and beats one of another room 4 m away. Scores
    // may go below zero, which is why `best` rather than the score tells whether anything was
    // found.
    if (joins_room(o.side_a, at.room)) score -= kOwnRoomFavour;
    if (!best || score < best_score) {
      best = pose;
      best_score = score;
    }
  }
  if (!best) return none;
  return WayOut{.x = best->x + kWayOutStep * best->nx, .z = best->z + kWayOutStep * best->nz, .found = true};
}

}  // namespace ov_sim::systems::law::sight
