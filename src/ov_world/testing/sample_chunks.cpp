/*
 * Makes chunk data for tests in two shapes: a small chunk with its optional parts filled in, and
 * one whose model, placement, collider and inside counts the caller chooses. Both are put together
 * from the same helpers, which derive many values from an index or id, so that neighbouring
 * entries differ but repeated calls agree. Colliders are completed before their grid is built,
 * since the grid stores positions in the collider list.
 */
#include "ov_world/testing/sample_chunks.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace ov_world::testing {
namespace {

using namespace ov_world::chunk_data;
namespace draws = ov_buildings::draws;

// Height follows from x, so x = 30 gives 3.55. The rotation is a unit quaternion for 45 degrees
// about the y axis, and the scale differs on each axis, so mixed-up axes show in the result.
Placement placement(std::uint16_t model, float x, float z, std::uint32_t variation) {
  Placement p;
  p.model = model;
  p.position = {x, 3.25f + x * 0.01f, z};
  p.rotation = {0.0f, 0.38268343f, 0.0f, 0.9238795f};
  p.scale = {1.5f, 1.0f, 0.75f};
  p.variation = variation;
  p.tint = {0.9f, 1.0f, 1.1f};
  // Keeps the low eight bits: a variation of 1000 gives 232.
  p.flags = static_cast<std::uint8_t>(variation & 0xff);
  return p;
}

std::shared_ptr<const draws::KitDraws> sample_draws() {
  auto list = std::make_shared<draws::KitDraws>();
  // Three rows of four, each ending in its translation: no rotation, moved by (10, 2, 20). The
  // transform below is the identity in the same layout.
  list->frames.push_back({1, 0, 0, 10, 0, 1, 0, 2, 0, 0, 1, 20});
  list->transforms.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  list->templates.push_back({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  list->cut_sets.push_back({draws::Cut{0, 0, 1, 1, 0, 2}});
  draws::KitDraw quad;
  quad.surface = 3;
  quad.factors = {1, 0.5f, 0.25f};
  quad.shape = draws::Quad{0, {{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}}}, true};
  list->draws.push_back(quad);
  draws::KitDraw box;
  box.cut_set = 1;
  box.shape = draws::Template{std::nullopt, draws::Box{2, 3, 2, 0, 1.5f, 0}, std::nullopt, 0};
  list->draws.push_back(box);
  return list;
}

// Vertices are not shared: each triangle brings three positions, values and colours of its own,
// plus one byte for the triangle. The shift moves x alone, which tells apart meshes of the same
// size.
ChunkMesh sample_mesh(std::size_t triangles, float shift) {
  ChunkMesh m;
  for (std::size_t k = 0; k < triangles * 3; ++k) {
    const float f = static_cast<float>(k);
    m.positions.push_back({f + shift, f * 0.5f, 64.0f - f});
    // Steps of 1/64 are exact in binary, so the value survives a float round trip; it starts at -1
    // and reaches 0 at vertex 64.
    m.vertex_values.push_back(f / 64.0f - 1.0f);
    m.vertex_colours.push_back({0.1f, 0.2f + f * 0.001f, 0.3f});
  }
  // Wraps at 256: triangle 37 stores 259 - 256 = 3.
  for (std::size_t t = 0; t < triangles; ++t) m.triangle_bytes.push_back(static_cast<std::uint8_t>(t * 7));
  return m;
}

template <class P>
P with_base(std::uint32_t id, double x) {
  P p;
  p.id = id;
  p.x = x;
  p.y = 12.5;
  p.z = -130.25;
  // The facing has unit length: 0.36 + 0.64 = 1.
  p.facing = {0.6, -0.8};
  return p;
}

// Adds fifteen props, with two decks and one of each other kind, using the ids id to id + 14. Two
// calls on the same lists therefore need starting ids at least 15 apart to stay unique. The ids
// follow the order of the statements, so inserting a prop in the middle renumbers those after it.
void add_props(PropLists& props, std::uint32_t id, double x) {
  auto ladder = with_base<LadderProp>(id++, x);
  ladder.top = {x, 16.0, -130.0};
  ladder.w = 0.5;
  props.ladders.push_back(ladder);

  auto door = with_base<DoorProp>(id++, x);
  door.a = 77;
  door.b = 2;
  door.second = {x + 1.5, -129.0};
  door.c = 9;
  door.l1 = 0.25;
  door.l2 = 2.5;
  door.l3 = 1.0;
  door.bit0 = true;
  door.not_bit2 = true;
  door.lock = Lock{2};
  door.p = -5;
  door.q = 6;
  door.key_kind = DoorKeyKind{3};
  // Above the largest signed 32-bit value, 2147483647, so passing it through a signed 32-bit
  // integer would not preserve the number.
  door.r = 4000000000u;
  door.d = 1;
  props.doors.push_back(door);

  auto deck = with_base<DeckProp>(id++, x);
  deck.form = DeckForm{3};
  deck.a = 4;
  deck.b = 2;
  deck.c = -0.5;
  deck.e = 1;
  deck.f = 2;
  deck.g = 0.25;
  deck.h = 0.75;
  deck.treads = {0.5, 1.0, 1.5, 2.0, 2.5};
  props.decks.push_back(deck);
  // A second deck that sets neither treads nor most other fields, so the list holds a filled and a
  // sparse entry.
  auto flat_deck = with_base<DeckProp>(id++, x);
  flat_deck.form = DeckForm{1};
  flat_deck.a = 3;
  props.decks.push_back(flat_deck);

  auto bed = with_base<BedProp>(id++, x);
  bed.a = 1;
  bed.b = -2;
  bed.c = 3;
  bed.d = 4;
  props.beds.push_back(bed);

  auto chest = with_base<ChestProp>(id++, x);
  chest.source = ChestSource{0};
  chest.container = ContainerKind{5};
  chest.c = 11;
  chest.e = -12;
  chest.g = 13;
  chest.b = 14;
  chest.a = 0xFFFFFFFFu;
  props.chests.push_back(chest);

  auto board = with_base<BoardProp>(id++, x);
  board.a = 21;
  props.boards.push_back(board);
  auto waystone = with_base<WaystoneProp>(id++, x);
  waystone.a = 22;
  props.waystones.push_back(waystone);

  auto den = with_base<DenProp>(id++, x);
  den.a = 23;
  den.dwellers = Dwellers{2};
  den.size = Size{1};
  den.b = 200;
  den.flag = true;
  props.dens.push_back(den);

  auto stall = with_base<StallProp>(id++, x);
  stall.a = 24;
  stall.raw = 0xDEADBEEFu;
  props.stalls.push_back(stall);

  auto seat = with_base<SeatProp>(id++, x);
  seat.form = SeatForm{3};
  seat.a = -1;
  seat.b = 1;
  props.seats.push_back(seat);

  auto forage = with_base<ForageProp>(id++, x);
  forage.a = 250;
  props.forages.push_back(forage);

  auto landmark = with_base<LandmarkProp>(id++, x);
  landmark.kind = LandmarkKind{4};
  landmark.a = 25;
  landmark.l = 0.125;
  props.landmarks.push_back(landmark);

  props.fires.push_back(with_base<FireProp>(id++, x));

  auto tree = with_base<TreeProp>(id++, x);
  tree.bit1 = true;
  tree.bit2 = true;
  tree.a = 7.5;
  tree.b = 0.25;
  props.trees.push_back(tree);
}

// Each optional or varied field follows a different remainder of the id, so a run of ids covers
// many combinations. Id 12 has radius 1.75, base 10.12, an infinite top, material 0, climb 1, base
// kind 1, an edge, and no link.
Collider collider(std::uint32_t id, double x, double z) {
  Collider c;
  c.id = id;
  c.x = x;
  c.z = z;
  c.radius = 0.5 + (id % 7) * 0.25;
  c.base = 10.0 + id * 0.01;
  c.top = id % 3 == 0 ? std::numeric_limits<double>::infinity() : 14.0;
  // Material, climb and base kind are the three lowest base-3 digits of the id, so ids 0 to 26
  // cover all 27 combinations.
  c.material = Material{static_cast<std::uint8_t>(id % 3)};
  c.climb = ClimbSurface{static_cast<std::uint8_t>((id / 3) % 3)};
  c.base_kind = BaseKind{static_cast<std::uint8_t>((id / 9) % 3)};
  c.bit4 = id % 2 == 1;
  if (id % 4 == 1) c.link = id * 10;
  if (id % 5 == 2) c.edge = ColliderEdge{{0.0, 1.0}, 2.5, true};
  return c;
}

// The grid as the chunk reader would build it: 8 m cells over each collider's bounding square.
ColliderGrid grid_of(const std::vector<Collider>& colliders) {
  ColliderGrid g;
  // Without this return the untouched INT32 limits would overflow in the width and height sums.
  if (colliders.empty()) return g;
  // Floor rather than truncation, so that -1 falls in cell -1 and not in cell 0 with the small
  // positive values.
  auto cell = [](double v) { return static_cast<std::int32_t>(std::floor(v / 8.0)); };
  std::int32_t x0 = INT32_MAX, z0 = INT32_MAX, x1 = INT32_MIN, z1 = INT32_MIN;
  for (const Collider& c : colliders) {
    x0 = std::min(x0, cell(c.x - c.radius));
    x1 = std::max(x1, cell(c.x + c.radius));
    z0 = std::min(z0, cell(c.z - c.radius));
    z1 = std::max(z1, cell(c.z + c.radius));
  }
  g.min_x = x0;
  g.min_z = z0;
  // Both ends are inclusive, hence the + 1. The colliders of full_solids span x cells 25 to 28 and
  // z cells -16 to -9, which makes a grid of 4 by 8.
  g.width = x1 - x0 + 1;
  g.height = z1 - z0 + 1;
  std::vector<std::vector<std::uint32_t>> cells(static_cast<std::size_t>(g.width * g.height));
  for (std::uint32_t k = 0; k < colliders.size(); ++k) {
    const Collider& c = colliders[k];
    // A collider is listed in each cell its bounding square touches, so one item can appear
    // several times. Collider 0 of full_solids spans z -120.5 to -119.5 and lands in rows -16 and
    // -15.
    for (std::int32_t z = cell(c.z - c.radius); z <= cell(c.z + c.radius); ++z) {
      for (std::int32_t x = cell(c.x - c.radius); x <= cell(c.x + c.radius); ++x) {
        cells[static_cast<std::size_t>((z - z0) * g.width + (x - x0))].push_back(k);
      }
    }
  }
  g.offsets.clear();
  // The leading 0 lets cell n own the items from offsets[n] up to offsets[n + 1], so there is one
  // offset more than there are cells. Lists of [0], [] and [0, 1] give offsets 0, 1, 1, 3.
  g.offsets.push_back(0);
  for (const auto& items : cells) {
    g.items.insert(g.items.end(), items.begin(), items.end());
    g.offsets.push_back(static_cast<std::uint32_t>(g.items.size()));
  }
  return g;
}

std::vector<float> grid_values(float base, float step) {
  std::vector<float> v(kGridCells);
  // Rises by one step per column and per row, so with base 10 and step 0.125 point 66, at column 1
  // and row 1, holds 10.25. A step of 0 makes the grid flat.
  for (std::size_t k = 0; k < kGridCells; ++k) v[k] = base + step * static_cast<float>(k % 65 + k / 65);
  return v;
}

Inside sample_inside(std::uint32_t key, std::size_t placements, bool full) {
  Inside inside;
  inside.key = key;
  for (std::size_t k = 0; k < placements; ++k) {
    inside.placements.push_back(placement(static_cast<std::uint16_t>(k % 3), 10.0f + k, 20.0f, 1000u + key + k));
  }
  // Without full, the draws, groups, marks and extra values stay at their defaults, which gives
  // the plain variant.
  if (full) {
    inside.kit_draws = sample_draws();
    InsideGroup group;
    group.key = 5;
    group.point = {11, 3, 21};
    group.value = 0.5f;
    group.placements.push_back(placement(1, 11, 21, 5));
    inside.groups.push_back(group);
    // A group without placements, beside one that has some.
    inside.groups.push_back(InsideGroup{6, {12, 3, 22}, 1.5f, {}});
    inside.marks.push_back(InsideMark{{1, 2, 3}, {4, 5, 6, 7}});
    inside.extra = std::array<float, 6>{1, 2, 3, 4, 5, 6};
  }
  return inside;
}

}  // namespace

ChunkSolids full_solids() {
  ChunkSolids s;
  // Three ids are enough to show the optional fields: 0 has the infinite top, 1 has bit4 and link
  // 10, and 2 has an edge.
  s.colliders = {collider(0, 200.5, -120.0), collider(1, 210.0, -100.0), collider(2, 230.25, -70.5)};
  s.grid = grid_of(s.colliders);
  add_props(s.props, 100, 201.0);
  return s;
}

ChunkData full_chunk_data() {
  ChunkData d;
  d.coord = {3, -2};
  d.heights = grid_values(10.0f, 0.125f);
  d.water = grid_values(12.0f, 0.0f);
  // Every third point is dry, so wet and dry values mix within a row.
  for (std::size_t k = 0; k < kGridCells; k += 3) d.water[k] = std::numeric_limits<float>::quiet_NaN();
  d.ground_a.assign(kGridCells, 7);
  d.ground_b.resize(kGridCells);
  for (std::size_t k = 0; k < kGridCells; ++k) d.ground_b[k] = static_cast<std::uint8_t>(k);
  d.base_height = 9.5f;
  d.second_level = -3.0f;
  // The last name holds a character outside ASCII, which takes two bytes in UTF-8, so its byte
  // length differs from its character count.
  d.model_names = {"town/kit#v1", "trees/pine", "rocks/boulder é"};
  d.placements = {placement(0, 1, 2, 11), placement(1, 30, 40, 12), placement(2, 63.5f, 0, 13)};
  CaveLayer cave;
  cave.floor = grid_values(2.0f, 0.0f);
  cave.roof = grid_values(6.0f, 0.0f);
  // Only the first 100 points have a cave: the whole of row 0 and 35 points of row 1. Floor and
  // roof are blanked together so that a point never has just one of them.
  for (std::size_t k = 100; k < kGridCells; ++k) {
    cave.floor[k] = std::numeric_limits<float>::quiet_NaN();
    cave.roof[k] = std::numeric_limits<float>::quiet_NaN();
  }
  d.cave = cave;
  d.mesh_a = sample_mesh(2, 0.0f);
  d.mesh_b = sample_mesh(1, 5.0f);
  // Drops the per-triangle bytes and vertex colours but keeps positions and values, so one mesh
  // has empty arrays beside filled ones.
  ChunkMesh bare = sample_mesh(1, 9.0f);
  bare.triangle_bytes.clear();
  bare.vertex_colours.clear();
  d.mesh_c = bare;
  d.kit_draws = sample_draws();
  d.solids = std::make_shared<const ChunkSolids>(full_solids());
  d.insides = {sample_inside(1, 2, true), sample_inside(2, 0, false)};
  return d;
}

ChunkData typical_chunk_data(std::size_t models, std::size_t placements, std::size_t colliders, std::size_t insides) {
  ChunkData d;
  d.coord = {12, -3};
  d.heights = grid_values(40.0f, 0.03125f);
  d.water = std::vector<float>(kGridCells, std::numeric_limits<float>::quiet_NaN());
  d.ground_a.assign(kGridCells, 2);
  d.ground_b.assign(kGridCells, 1);
  d.base_height = 40.0f;
  for (std::size_t m = 0; m < models; ++m) d.model_names.push_back("props/model_" + std::to_string(m));
  for (std::size_t k = 0; k < placements; ++k) {
    // With no models the divisor becomes 1, which avoids a division by zero and gives the
    // placements model 0.
    d.placements.push_back(placement(static_cast<std::uint16_t>(k % (models == 0 ? 1 : models)),
                                     static_cast<float>(k % 64), static_cast<float>((k * 7) % 64),
                                     static_cast<std::uint32_t>(k * 2654435761u)));
  }
  d.mesh_a = sample_mesh(64, 0.0f);
  d.kit_draws = sample_draws();
  ChunkSolids s;
  for (std::size_t k = 0; k < colliders; ++k) {
    s.colliders.push_back(
        collider(static_cast<std::uint32_t>(k), 768.0 + static_cast<double>(k % 60), -192.0 + (k * 13) % 60));
  }
  s.grid = grid_of(s.colliders);
  // These starting ids stay clear of each other, and of the collider ids as long as there are at
  // most 100000 colliders.
  add_props(s.props, 100000, 780.0);
  add_props(s.props, 200000, 790.0);
  d.solids = std::make_shared<const ChunkSolids>(std::move(s));
  for (std::size_t k = 0; k < insides; ++k)
    d.insides.push_back(sample_inside(static_cast<std::uint32_t>(k), 10, k == 0));
  return d;
}

}  // namespace ov_world::testing
