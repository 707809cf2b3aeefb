// This file defines `WorldAccess`, the one interface through which simulation systems ask about the world
// (ground heights, caves, water, solids, chunks, rooms, the play area), and `Ground`, the resource that owns
// the world's single `WorldAccess` object. It also defines `OpenDoors`, the set of doors that stand open.
//
// A new simulation holds the empty world (`ov_sim::EmptyWorld`, an endless flat plain); the application
// replaces it before the first tick with `insert_ground` (the plain terrain world, `ov_sim::PlainWorld`) or
// with the world that also knows the realm's interiors (`ov_sim::install_interiors_world`).
//
// Names: the operations carry the names the simulation interface gives them. Other parts of the game have
// described the same operations under other words (`ground_height`, `cave_span_at`, `walk_height`,
// `floor_or_water`, ...), or by their number from 1 to 42 in the order below; the names here hold.
// docs/names.md ("World access operations under their other names") tables the others by slot.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_world/chunk_solids.hpp"

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ov_world::chunk_data {
// A chunk's decoded content, shared read-only by everything that reads the chunk.
struct ChunkData;
}  // namespace ov_world::chunk_data

namespace ov_sim::ground {

// A counted handle on a chunk's shared content, as the play feed hands it to the world.
using SharedChunk = std::shared_ptr<const ov_world::chunk_data::ChunkData>;

// Cave floor and ceiling heights under a point, as the cave layer gives them.
struct CaveHeights {
  double floor = 0.0;
  double ceiling = 0.0;
  friend bool operator==(const CaveHeights&, const CaveHeights&) = default;
};

// A cave that a height lies above: its floor, and its roof, or +infinity where the cave is open to the sky.
struct CaveSpan {
  double floor = 0.0;
  double roof = 0.0;
  friend bool operator==(const CaveSpan&, const CaveSpan&) = default;
};

// A rectangle of plain ground, as `WorldAccess::plain_patch` vouches for it: at every point of it there is no
// raised surface, the terrain height is a number, and for feet at or above `clear_above` (or NaN) the floor is
// the terrain and no cave roof is overhead: no cave runs there, or only caves whose roofs lie under the ground
// and more than 0.05 m under `clear_above`. `top` and `slope` bound the heights `height_at` gives up to
// `kPatchSlack` metres of rounding.
struct PlainPatch {
  double x0 = 0.0;  // the rectangle vouched for
  double z0 = 0.0;
  double x1 = 0.0;
  double z1 = 0.0;
  double reach = 0.0;  // the largest radius `caves` holds for
  double top = 0.0;    // no terrain height in the rectangle exceeds this
  // Between two points of the rectangle the terrain rises at most `slope` per metre of the distance between
  // them, and at most `slope_x` (`slope_z`) per metre of a run along x (z) alone.
  double slope = 0.0;
  double slope_x = 0.0;
  double slope_z = 0.0;
  bool caves = false;  // what `caves_near` answers at every point of it, for every radius up to `reach`
  // Minus infinity where no cave runs under the rectangle.
  double clear_above = -std::numeric_limits<double>::infinity();

  // Whether feet at `y` walk on the terrain here, clear of every cave roof.
  bool clear_at(double y) const { return !(y < clear_above); }

  // Whether the rectangle holds (x0, z0)-(x1, z1) and `caves` holds for radii up to `r`.
  bool covers(double ax, double az, double bx, double bz, double r) const {
    return ax >= x0 && az >= z0 && bx <= x1 && bz <= z1 && r <= reach;
  }
};

// The rounding a plain patch's bounds leave to their reader, metres (heights are kept within a million
// metres of the origin, where the queries' rounding stays far below it).
inline constexpr double kPatchSlack = 1e-6;

// The playable world's rectangle.
struct Rect {
  double min_x = 0.0;
  double min_z = 0.0;
  double max_x = 0.0;
  double max_z = 0.0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The arena of an attack-wave game: a circle on the ground plane.
struct Circle {
  double x = 0.0;
  double z = 0.0;
  double radius = 0.0;
  friend bool operator==(const Circle&, const Circle&) = default;
};

// What a point's surface is: the arena floor, ground, or open water.
enum class Surface : std::uint8_t { Arena = 1, Ground = 3, OpenWater = 4 };

// The room and floor that hold a point inside a realm building. "No room" is an empty optional.
struct RoomHit {
  std::optional<std::uint32_t> floor_number;  // the floor's own number; absent when the realm's is negative
  std::uint32_t room = 0;                     // room key: place << 11 | room index within the place
  std::uint32_t floor = 0;                    // index of the floor within the room's interior
  std::uint8_t floor_flag = 0;                // the floor's flag (the realm room's `room_flag`): 0 or 1
  std::uint8_t interior_flag = 0;             // the interior's `open_flag`: 0 or 1
  friend bool operator==(const RoomHit&, const RoomHit&) = default;
};

// Records the list queries return: each is a whole copy of the chunk record it comes from, so the systems
// that read a result find every field the chunk reader decoded, not only the ones the world access tests.
// Which chunk fields they are is tabled in docs/names.md ("Chunk data as the world's terrain map
// reads it").
//
// A solid obstacle: a vertical cylinder, the chunk's collider as it is (every collider is a circle).
using Solid = ov_world::chunk_data::Collider;

// A line piece on the ground plane that climbing follows: its two end points and id, and the collider with
// an edge record it was made from.
struct Segment {
  double x0 = 0.0;
  double z0 = 0.0;
  double x1 = 0.0;
  double z1 = 0.0;
  std::int32_t id = 0;
  ov_world::chunk_data::Collider collider{};
  friend bool operator==(const Segment&, const Segment&) = default;
};

// A door near a point: its owner, the door prop as the chunk holds it with the door's place in the realm,
// and a flag the plain world leaves false.
struct DoorHit {
  // The household or room number the door belongs to, absent for none. The plain world takes it from the
  // chunk's door (its `a`, present when `b` is 1); a world with interiors gives an inner door the number of
  // its floor area instead (the room's household, absent when negative or when the area is not there).
  std::optional<std::uint32_t> owner{};
  ov_world::chunk_data::DoorProp door{};
  std::uint32_t room_key = 0;      // the room the door belongs to: place << 11 | room within the place
  bool entrance = false;           // the door leads into its room from outside
  std::int32_t floor_index = -1;   // the door's floor area in the room's interior; negative for none
  std::uint8_t building_kind = 0;  // entrances of a public interior: 1 inn, 2 watch house, 3 other; else 0
  bool flag = false;
  friend bool operator==(const DoorHit&, const DoorHit&) = default;
};

// A chest near a point: the chunk's chest prop as it is. A chest whose `flag` is set is left out of queries.
using Chest = ov_world::chunk_data::ChestProp;

// The world as the simulation sees it. x and z are horizontal world coordinates and y a height, all in
// metres; r is a radius (or the half side of a square). Queries never fail: where nothing is loaded the
// ground is at 0.0 with no water, cave or class. List queries empty the caller's list first and then
// append, so a caller that keeps its list allocates nothing in the steady state. Only `insert_chunk` and
// `remove_chunk` change the world; they are called between ticks, never from a system.
class WorldAccess {
 public:
  virtual ~WorldAccess() = default;

  // Ground height at (x, z).
  virtual double height_at(double x, double z) const = 0;
  // Cave floor and ceiling under (x, z).
  virtual std::optional<CaveHeights> cave_heights_at(double x, double z) const = 0;
  // Whether a chunk with a cave layer lies within the square of half side r around (x, z).
  virtual bool caves_near(double x, double z, double r) const = 0;
  // Height of water standing above the ground at (x, z).
  virtual std::optional<double> water_level_at(double x, double z) const = 0;
  // The ground class byte of the metre at (x, z).
  virtual std::uint8_t ground_class_at(double x, double z) const = 0;
  // The second class byte of the metre at (x, z).
  virtual std::uint8_t second_class_at(double x, double z) const = 0;
  // Top of the highest raised walking surface (a deck, the arena dais, an interior floor) over (x, z). With
  // a cap, floors more than 0.6 m above it are passed over, so that an upper storey never hides the floor
  // below from a body standing there; callers that have a body height give it, the others none.
  virtual std::optional<double> raised_top_at(double x, double z, std::optional<double> cap) const = 0;
  // Solids whose circle overlaps the circle of radius r around (x, z) (touching does not count), by id.
  virtual void solids_near(double x, double z, double r, std::vector<Solid>& out) const = 0;
  // Whether every chunk under the rectangle (x0, z0)-(x1, z1) is loaded; true for an empty range.
  virtual bool area_loaded(double x0, double z0, double x1, double z1) const = 0;
  // The playable world's rectangle.
  virtual std::optional<Rect> bounds() const = 0;
  // The arena circle.
  virtual std::optional<Circle> arena() const = 0;
  // Free distance from (x, y, z) to the nearest cave wall, at most 1.2 m.
  virtual double cave_wall_clearance(double x, double z, double y) const = 0;
  // Whether a bridge deck blocks a move from (x0, z0) to (x1, z1) at height y; `under_check` also blocks
  // passing under the deck.
  virtual bool bridge_blocks(double x0, double z0, double x1, double z1, double y, bool under_check) const = 0;
  // The world's rectangle paired with the given circle.
  virtual std::pair<std::optional<Rect>, std::optional<Circle>> bounds_with(std::optional<Circle> circle) const = 0;
  // Segments passing within r of (x, z), by id.
  virtual void segments_near(double x, double z, double r, std::vector<Segment>& out) const = 0;
  // Doors within r horizontally and 1.6 m vertically of (x, y, z), by id.
  virtual void doors_near(double x, double y, double z, double r, std::vector<DoorHit>& out) const = 0;
  // Chests within r horizontally whose height is within 1.6 m of y + 0.8, by id.
  virtual void chests_near(double x, double y, double z, double r, std::vector<Chest>& out) const = 0;
  // The building room holding (x, y, z); none outdoors.
  virtual std::optional<RoomHit> room_at(double x, double y, double z) const = 0;
  // How far inside the bounds a spot must lie to be open for placing, in metres.
  virtual double edge_margin() const = 0;
  // Whether (x, z) lies near one of the realm's ways.
  virtual bool near_way(double x, double z) const = 0;
  // Takes a share of a loaded chunk's content into the world.
  virtual void insert_chunk(SharedChunk chunk) = 0;
  // Lets go of the chunk (i, j).
  virtual void remove_chunk(std::int32_t i, std::int32_t j) = 0;
  // Cave heights at (x, z) or in a neighbouring metre, where the cave walls leave room.
  virtual std::optional<CaveHeights> cave_span_near(double x, double z) const = 0;
  // The cave span at (x, z) over the given ground height.
  virtual std::optional<CaveSpan> cave_span_over(double x, double z, double ground) const = 0;
  // The cave span at (x, z) under the ground surface there.
  virtual std::optional<CaveSpan> cave_span(double x, double z) const = 0;
  // The floor under (x, z) for a body whose feet may be at `body`.
  virtual double floor_height(double x, double z, std::optional<double> body) const = 0;
  // The same, with cave heights the caller already has.
  virtual double floor_height_with(double x, double z, std::optional<double> body,
                                   std::optional<CaveHeights> cave) const = 0;
  // Lifts the height h at (x, z) onto a raised surface at most 0.6 m above the feet.
  virtual double raise_by_deck(double x, double z, double h, std::optional<double> body) const = 0;
  // The height something standing at (x, z) rests on.
  virtual double stand_height(double x, double z) const = 0;
  // The height a body with its feet at y is carried at over (x, z).
  virtual double support_height(double x, double z, double y) const = 0;
  // The cave roof over a body at (x, z) and height y, or +infinity.
  virtual double roof_above(double x, double z, double y) const = 0;
  // Whether the point (x, y, z) lies in the ground.
  virtual bool in_ground(double x, double y, double z) const = 0;
  // Whether a body at (x, z) and height y stands under a cave roof.
  virtual bool under_roof(double x, double z, double y) const = 0;
  // Whether open water stands at (x, z).
  virtual bool open_water(double x, double z) const = 0;
  // Water depth over what carries a body at (x, z) and height y; never negative.
  virtual double water_depth(double x, double z, double y) const = 0;
  // The ground's rise per metre at (x, z) for a body at height y.
  virtual double slope(double x, double z, double y) const = 0;
  // Whether that slope exceeds 1, with the slope.
  virtual std::pair<bool, double> too_steep(double x, double z, double y) const = 0;
  // The arena floor inside the arena circle, ground elsewhere.
  virtual Surface arena_surface(double x, double z) const = 0;
  // Open water, the arena floor or ground at (x, z); y is not used.
  virtual Surface surface_at(double x, double y, double z) const = 0;
  // Whether (x, z) is open for placing wild things: `edge_margin` inside the bounds, clear of caves and not
  // near a way.
  virtual bool may_place(double x, double z) const = 0;
  // Whether (x, z) lies more than `margin` outside the bounds.
  virtual bool outside_bounds(double x, double z, double margin) const = 0;
  // The rectangle (x0, z0)-(x1, z1) as plain ground, with `caves_near` answered for radii up to `reach`;
  // none when the world cannot vouch for all of it (the rules that read it then ask point by point). The
  // answer must hold for every point whatever the rounding: a world whose other queries differ from what it
  // vouches for here (a raised surface added, say) overrides this too. No world need give one.
  virtual std::optional<PlainPatch> plain_patch(double x0, double z0, double x1, double z1, double reach) const;

  // The cave that the ground height `ground` lies above, from cave heights the caller has: none without
  // heights or when the terrain is at or below the cave floor; otherwise the floor and the ceiling when the
  // terrain rises above it, or +infinity when the cave is open to the sky. The same in every world.
  static std::optional<CaveSpan> cave_span_from(std::optional<CaveHeights> cave, double ground);

  // The floor a body stands on over a cave span, with the terrain at `ground`: the cave floor when the cave
  // is open to the sky or the body's feet are more than 0.05 m under the roof; the terrain otherwise.
  static double floor_over_span(std::optional<CaveSpan> span, double ground, std::optional<double> body);
};

// The resource holding the world's single `WorldAccess` object. Replacing the resource frees the object it
// held.
struct Ground {
  std::unique_ptr<WorldAccess> access;

  // A ground holding a new empty world: the starting value of every simulation.
  static Ground empty();

  const WorldAccess* operator->() const { return access.get(); }
  WorldAccess* operator->() { return access.get(); }
  const WorldAccess& operator*() const { return *access; }
};

// Boxes `world` and inserts it as the `Ground` resource, replacing (and freeing) the world access held
// before. Used to install the plain terrain world and the world with realm interiors.
template <class W>
  requires std::derived_from<W, WorldAccess>
void insert_ground(ov_ecs::World& world, W value) {
  world.insert_resource(Ground{std::make_unique<W>(std::move(value))});
}

// The ids of the doors that stand open, in ascending order. Every door starts shut.
struct OpenDoors {
  std::set<std::uint32_t> ids;
  friend bool operator==(const OpenDoors&, const OpenDoors&) = default;
};

}  // namespace ov_sim::ground
