/*
 * Answers terrain queries for a plain with nothing on it. Heights come from the one stored height,
 * queries about features give nullopt, false or a fixed number, and list queries clear the
 * caller's vector so that nothing from an earlier query stays in it. Two methods do real work:
 * `solids_near` tests circles for overlap, and `floor_height_with` runs the cave heights it is
 * handed through the span helpers of `WorldAccess`. Chunks are accepted and dropped, so no call
 * changes a later answer. `Ground::empty` wraps such a world for a simulation's start.
 */
#include "ov_sim/empty_world.hpp"

#include <limits>
#include <memory>

namespace ov_sim {

using ground::CaveHeights;
using ground::CaveSpan;
using ground::Circle;
using ground::Rect;

double EmptyWorld::height_at(double, double) const { return height_; }
std::optional<CaveHeights> EmptyWorld::cave_heights_at(double, double) const { return std::nullopt; }
bool EmptyWorld::caves_near(double, double, double) const { return false; }
std::optional<double> EmptyWorld::water_level_at(double, double) const { return std::nullopt; }
std::uint8_t EmptyWorld::ground_class_at(double, double) const { return 0; }
std::uint8_t EmptyWorld::second_class_at(double, double) const { return 0; }
std::optional<double> EmptyWorld::raised_top_at(double, double, std::optional<double>) const { return std::nullopt; }

void EmptyWorld::solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const {
  out.clear();
  for (const ground::Solid& solid : solids_) {
    // Compares squared distances, which needs no square root. A solid of radius 0.5 and a query of
    // 1.5 reach 2: at distance 1.9 it is listed (4 > 3.61), at 2 it is not.
    const double reach = solid.radius + r;
    const double dx = solid.x - x;
    const double dz = solid.z - z;
    if (reach * reach > dx * dx + dz * dz) out.push_back(solid);  // touching circles do not overlap
  }
}

// There are no chunks to wait for, so any area counts as loaded.
bool EmptyWorld::area_loaded(double, double, double, double) const { return true; }
std::optional<Rect> EmptyWorld::bounds() const { return std::nullopt; }
std::optional<Circle> EmptyWorld::arena() const { return std::nullopt; }
// A fixed distance wherever the point is, although the plain has no cave walls.
double EmptyWorld::cave_wall_clearance(double, double, double) const { return 1.2; }
bool EmptyWorld::bridge_blocks(double, double, double, double, double, bool) const { return false; }

// Pairs the circle with this world's own bounds, which are none. The circle is not stored, so
// `arena()` stays empty afterwards.
std::pair<std::optional<Rect>, std::optional<Circle>> EmptyWorld::bounds_with(std::optional<Circle> circle) const {
  return {bounds(), circle};
}

void EmptyWorld::segments_near(double, double, double, std::vector<ground::Segment>& out) const { out.clear(); }
void EmptyWorld::doors_near(double, double, double, double, std::vector<ground::DoorHit>& out) const {
  out.clear();
}
void EmptyWorld::chests_near(double, double, double, double, std::vector<ground::Chest>& out) const {
  out.clear();
}
std::optional<ground::RoomHit> EmptyWorld::room_at(double, double, double) const { return std::nullopt; }
double EmptyWorld::edge_margin() const { return 40.0; }
bool EmptyWorld::near_way(double, double) const { return false; }

// The empty world keeps no chunk: the handle goes out of scope here and the share is released.
void EmptyWorld::insert_chunk(ground::SharedChunk) {}
// No chunk was kept, so there is nothing to look up or free, whatever the indices.
void EmptyWorld::remove_chunk(std::int32_t, std::int32_t) {}

std::optional<CaveHeights> EmptyWorld::cave_span_near(double, double) const { return std::nullopt; }
std::optional<CaveSpan> EmptyWorld::cave_span_over(double, double, double) const { return std::nullopt; }
std::optional<CaveSpan> EmptyWorld::cave_span(double, double) const { return std::nullopt; }
// Without caves there is one floor, so the body's height makes no difference.
double EmptyWorld::floor_height(double, double, std::optional<double>) const { return height_; }

// Takes the caller's cave heights as given, although this world reports no caves itself. With a
// floor of -5 and a ceiling of -1, a body at -3 gets -5, while no body gets the plain's 0.
double EmptyWorld::floor_height_with(double, double, std::optional<double> body,
                                     std::optional<CaveHeights> cave) const {
  return floor_over_span(cave_span_from(cave, height_), height_, body);
}

// No raised surface exists, so the height stays as given.
double EmptyWorld::raise_by_deck(double, double, double h, std::optional<double>) const { return h; }
double EmptyWorld::stand_height(double, double) const { return height_; }
double EmptyWorld::support_height(double, double, double) const { return height_; }
// Infinity lets a caller compare heights with the roof without a special case for open sky.
double EmptyWorld::roof_above(double, double, double) const { return std::numeric_limits<double>::infinity(); }
// The surface itself counts as in the ground: y = 0 is inside, 0.001 is not.
bool EmptyWorld::in_ground(double, double y, double) const { return y <= height_; }
bool EmptyWorld::under_roof(double, double, double) const { return false; }
bool EmptyWorld::open_water(double, double) const { return false; }
// Stays 0 even for a y below the plain, since there is no water level to measure from.
double EmptyWorld::water_depth(double, double, double) const { return 0.0; }
double EmptyWorld::slope(double, double, double) const { return 0.0; }
std::pair<bool, double> EmptyWorld::too_steep(double, double, double) const { return {false, 0.0}; }
ground::Surface EmptyWorld::arena_surface(double, double) const { return ground::Surface::Ground; }
ground::Surface EmptyWorld::surface_at(double, double, double) const { return ground::Surface::Ground; }
bool EmptyWorld::may_place(double, double) const { return true; }
bool EmptyWorld::outside_bounds(double, double, double) const { return false; }

}  // namespace ov_sim

namespace ov_sim::ground {

// Defined beside the empty world rather than in ground.cpp, so that the world access stays below every
// world that implements it.
Ground Ground::empty() { return Ground{std::make_unique<EmptyWorld>()}; }

}  // namespace ov_sim::ground
