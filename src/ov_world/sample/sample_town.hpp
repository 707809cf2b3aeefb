// This file defines the sample town's houses as both the sample block's chunks and the sample realm keep them:
// which of the houses the chunks draw (`typical_house_frames`) holds which building of the people's town
// (ov_rules/sample/people_town.hpp), and what a town building's house is made of on each side, so that the
// chunk files and the realm agree by construction.
//
//   chunk side (town_doors.hpp)            realm side (`furnish_town_building`)
//   door prop, id = its door key           opening of that number, facing out, in the room's front wall
//   the doorway's posts, link = that key   an entrance of the walking graph at it, its door node marked
//   door leaf (inside group key = key)     the room, its floor and walls, its hearth as its light
//   furniture at the fitted fixtures       the fixtures and spots fitted inside the walls (`fit_town_interior`)
//
// A door key is place << 17 | building within the place << 6 | opening number; every doorway of a town house
// is its opening of the same number (0 the west one, 1 the east one). Every building of the town is laid into
// a house: its origin is the house's middle, its frame the house's turn, so a point of the house's plan is the
// same point in the building's frame (x along the house's 8 m, z along its 6 m, its front at z = −3).
//
// The houses no building of the town stands in keep their doorways shut for good: their door posts carry
// `typical_door_link`s, outside every door key, which no door prop carries and nobody opens.
#pragma once

#include "ov_realm/realm.hpp"
#include "ov_world/chunk_coord.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_world::sample {

// A house a chunk of the sample block draws: its chunk and its frame's number in the chunk's kit list, its
// middle (world metres), its turn as the realm turns a building (cosine and sine), its size along its own x
// and z, and the height of its frame's floor.
struct DrawnHouse {
  ChunkCoord chunk;
  std::size_t house = 0;
  double x = 0;
  double z = 0;
  double c = 1;
  double s = 0;
  double length = 0;
  double width = 0;
  double floor = 0;

  // The world point (x, z) of a point of the house's plan (the building frame about its middle).
  std::array<double, 2> world(double lx, double lz) const { return {x + lx * c + lz * s, z + lz * c - lx * s}; }
};

// Every house the sample block's chunks (i and j from −3 to 3) draw, chunk by chunk, rows of j outside; the
// cliff chunk the program's sample world puts at `kSampleCliffChunk` draws none.
std::vector<DrawnHouse> sample_drawn_houses();

// What a building of the town is for, as its doors and its furnishing tell.
enum class TownTrade : std::uint8_t { House, Inn, Church, Smithy, WatchHouse };

// A building of the people's town in the house it is laid into.
struct TownHouse {
  DrawnHouse drawn;
  std::uint32_t place = 0;
  std::uint32_t building = 0;  // within the place
  TownTrade trade = TownTrade::House;
};

// The buildings of the town in their order, each in the drawn house nearest where the people's town has it
// that no building before it took.
const std::vector<TownHouse>& sample_town_houses();

// The town building laid into house `house` of chunk `chunk`; null for a house no building stands in.
const TownHouse* town_house_at(ChunkCoord chunk, std::size_t house);

// The key of opening `opening` of building `building` of place `place` (the same as a door's id).
constexpr std::uint32_t town_door_key(std::uint32_t place, std::uint32_t building, std::uint32_t opening) {
  return place << 17 | building << 6 | opening;
}
// The key of a building's interior: place << 11 | building within the place.
constexpr std::uint32_t town_interior_key(std::uint32_t place, std::uint32_t building) {
  return place << 11 | building;
}

// The doors of a town house: its two doorways, the leaves that close them and the way they swing.
inline constexpr std::size_t kTownDoors = 2;
inline constexpr double kDoorLeafWidth = 1.2;
inline constexpr double kDoorLeafHeight = 2.1;
// The leaf turns about its hinge at the doorway's west side by this much when open (radians: into the room).
inline constexpr double kDoorSwing = -1.45;
// How far before a doorway its entrance of the walking graph lies, metres.
inline constexpr double kEntranceOut = 0.9;

// Where doorway `door` of a house lies in its building frame: x along the front, z on the front wall's line.
std::array<double, 2> doorway_at(const DrawnHouse& house, std::size_t door);
// Its leaf's hinge in the building frame: the doorway's west side.
std::array<double, 2> hinge_at(const DrawnHouse& house, std::size_t door);

// The height of a house's ceiling over its frame's floor (its walls' eaves).
double ceiling_of(const DrawnHouse& house);

// The fixtures and spots of `interior`, made for a larger house, fitted into a drawn one of `length` by
// `width`: drawn into about the middle of their extent, along each axis as far as keeps them 0.5 m inside the
// walls (an axis that fits already is only centred). Its walking graph's nodes move with them. Heights and
// facings stay.
void fit_town_interior(ov_realm::RealmInterior& interior, ov_realm::IndoorGraph& graph, double length, double width);

// A light of a town building: a hearth (a house's, the inn's, the watch house's), the smith's forge or the
// church's lamp, at a point of its building frame 0.5 m over its floor.
struct TownFire {
  const char* kind = "hearth";
  double x = 0;
  double z = 0;
};

// A piece of furniture a town building's room holds: its kind (the name of its model's variant in the sample
// models' "town/furniture") at a point of the building frame, turned by `turns` quarter turns.
struct TownFurniture {
  std::uint8_t variant = 0;  // 0 a table, 1 a hearth, 2 a counter, 3 an anvil, 4 a bench, 5 a chest
  double x = 0;
  double z = 0;
  std::uint8_t turns = 0;
};

// The lights and furniture of `house`, from its building's interior in the people's town fitted into it: a
// hearth at a house's hearth fixture, a counter at the inn's bar, the smith's forge and anvil by his work
// spot, the church's lamp; tables at the tables.
std::vector<TownFire> town_fires(const TownHouse& house);
std::vector<TownFurniture> town_furniture(const TownHouse& house);

// Furnishes building `index` of `realm` (its place's building `house.building`, laid into `house.drawn`, its
// floor at `base_height`) for play: its interior (given one when it has none) gets its room between the house's
// walls from the floor to the ceiling, its floor, its walls with the two doorways open in the front, its
// openings (numbers 0 and 1, outer, facing out, of kind "door", a house's named "household:" and the number,
// the household of its slot), its light (`town_fires`) and its walking graph:
// a grid of nodes over the floor with a marked door node in each doorway and an entrance of group k
// `kEntranceOut` before door k. A public building (all but the houses) keeps its doors by the hours of its kind:
// the inn's kind is "inn", the watch house's "watchHouse".
void furnish_town_building(ov_realm::Realm& realm, std::uint32_t index, const TownHouse& house, double base_height);

// The notice board of the town: in the first street, facing north.
inline constexpr double kTownBoardX = 22.0;
inline constexpr double kTownBoardZ = 85.0;

}  // namespace ov_world::sample
