/*
 * Matches the buildings of the people's town to houses drawn in the sample chunks, and derives
 * each matched house's doors, fires, furniture and realm interior from the drawn size. The drawn
 * houses come from the chunk frames, each town building takes the nearest free one, and the
 * resulting list is built once and shared. Positions inside a house are in its own frame, with the
 * origin at the middle, the front at −z and the back wall at +z. The walls, openings and walking
 * graph all take their doorways from doorway_at, and the furniture and lights both take their
 * places from town_fires, so these agree only while they keep sharing those functions.
 */
#include "ov_world/sample/sample_town.hpp"

#include "ov_base/fatal.hpp"
#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_realm/sample/realm_text.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/cliff_chunk.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace ov_world::sample {

namespace {

// The walking graph's grid over a room's floor: nodes this far apart, kept this far inside the walls.
constexpr double kNodeStep = 0.5;
constexpr double kNodeInside = 0.5;
// The walls' thickness as the wall posts make it (two post radii), and what a fitted interior keeps clear of.
constexpr double kWallThickness = 2.0 * kWallPostRadius;
constexpr double kFitClear = 0.5;
// A light's height over the floor, its reach and its size.
constexpr double kFireHeight = 0.5;
constexpr double kFireReach = 5.0;
constexpr double kFireStrength = 1.0;

// A trade with no case of its own counts as a plain house, so an unknown word is not an error
// here.
TownTrade trade_of(std::string_view trade) {
  if (trade == "inn") return TownTrade::Inn;
  if (trade == "church") return TownTrade::Church;
  if (trade == "smithy") return TownTrade::Smithy;
  if (trade == "watch house") return TownTrade::WatchHouse;
  return TownTrade::House;
}

// Greedy matching in the realm's building order: each building takes the nearest house still free,
// so an earlier building can take a house that lies nearer to a later one. The result keeps
// building order, and changing the order of either list can change who lives where.
std::vector<TownHouse> lay_out_town() {
  const ov_realm::Realm& realm = *ov_rules::sample::town_realm();
  const std::vector<DrawnHouse> houses = sample_drawn_houses();
  std::vector<bool> taken(houses.size(), false);
  const ov_realm::RealmPlace& town = realm.places.at(ov_rules::sample::kTown);
  std::vector<TownHouse> out;
  for (std::uint32_t b = 0; b < town.building_count; ++b) {
    const ov_realm::RealmBuilding& building = realm.buildings.at(town.first_building + b);
    const ov_realm::Point o = building.origin;
    const auto d = [&](std::size_t k) { return std::hypot(houses[k].x - o.x, houses[k].z - o.z); };
    std::size_t best = houses.size();
    for (std::size_t h = 0; h < houses.size(); ++h) {
      if (taken[h]) continue;
      // An index equal to houses.size() means none found yet. It is tested before d(best), which
      // would otherwise read past the end. The strict comparison lets the earlier house win a tie.
      if (best == houses.size() || d(h) < d(best)) best = h;
    }
    if (best == houses.size()) ov_base::fatal("the sample chunks draw too few houses for the town");
    taken[best] = true;
    // The stored b counts from the town's first building and is not a realm-wide index;
    // fitted_interior adds first_building back.
    out.push_back({houses[best], ov_rules::sample::kTown, b, trade_of(realm.text(building.trade))});
  }
  return out;
}

// The town's interior of `house`'s building in the people's town, fitted into its drawn house (an empty one
// for a building that has none there).
ov_realm::RealmInterior fitted_interior(const TownHouse& house) {
  const ov_realm::Realm& realm = *ov_rules::sample::town_realm();
  const ov_realm::RealmBuilding& building =
      realm.buildings.at(realm.places.at(house.place).first_building + house.building);
  // Callers then find no fixtures, so such a house simply gets no tables, bars or hearths from the
  // realm.
  if (!building.interior) return {};
  // Interior and graph are copied because fitting moves their points in place and the shared realm
  // must stay as it is. The graph is not returned, but its nodes count towards the extent that
  // sets the scale, so leaving it out could put the fixtures elsewhere.
  ov_realm::RealmInterior interior = realm.interiors.at(*building.interior);
  ov_realm::IndoorGraph graph = realm.indoor_graphs.at(*building.interior);
  fit_town_interior(interior, graph, house.drawn.length, house.drawn.width);
  return interior;
}

// The fitted fixtures of `kind` of the people's town's interior of `house`.
std::vector<ov_realm::Point> fixtures_of(const TownHouse& house, std::string_view kind) {
  const ov_realm::Realm& realm = *ov_rules::sample::town_realm();
  std::vector<ov_realm::Point> out;
  for (const ov_realm::InteriorFixture& f : fitted_interior(house).fixtures) {
    // Only the ground position is kept; the fixture's height is dropped.
    if (realm.text(f.kind) == kind) out.push_back({f.at.x, f.at.z});
  }
  return out;
}

// A point against the middle of the back wall, `aside` metres east of it.
ov_realm::Point by_back_wall(const DrawnHouse& house, double aside) { return {aside, house.width / 2 - 0.7}; }

// A walking graph from its nodes and the pairs of nodes joined.
ov_realm::IndoorGraph graph_of(std::vector<ov_realm::Point3> nodes,
                               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& edges) {
  // Builds the neighbour lists in packed form: the neighbours of node n are neighbours[offsets[n]]
  // up to, but not including, neighbours[offsets[n + 1]]. Three nodes with the edges 0–1 and 1–2
  // give offsets 0, 1, 3, 4 and neighbours 1, 0, 2, 1.
  std::vector<std::vector<std::uint32_t>> next(nodes.size());
  for (const auto& [a, b] : edges) {
    // Each pair is entered both ways, so callers list an edge once; at() throws on a node number
    // outside the list.
    next.at(a).push_back(b);
    next.at(b).push_back(a);
  }
  ov_realm::IndoorGraph graph;
  graph.nodes = std::move(nodes);
  graph.offsets = {0};
  for (std::vector<std::uint32_t>& list : next) {
    std::sort(list.begin(), list.end());
    // unique drops only adjacent repeats, so the sort has to come first.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    graph.neighbours.insert(graph.neighbours.end(), list.begin(), list.end());
    graph.offsets.push_back(static_cast<std::uint32_t>(graph.neighbours.size()));
  }
  return graph;
}

// The walking graph of a house's room: the grid over its floor, and a door node in each doorway joined to the
// three grid nodes nearest inside it, marked with its door number, with its entrance before it.
ov_realm::IndoorGraph room_graph(const DrawnHouse& house) {
  const double half_x = house.length / 2 - kNodeInside, half_z = house.width / 2 - kNodeInside;
  // A house 8 m long has half_x = 3.5, so 7 / 0.5 + 1 = 15 columns from −3.5 to 3.5. Rounding
  // matters for lengths off the step: at 8.2 m the grid starts at −3.6, still has 15 columns and
  // ends at 3.4.
  const auto columns = static_cast<std::uint32_t>(std::lround(2 * half_x / kNodeStep)) + 1;
  const auto rows = static_cast<std::uint32_t>(std::lround(2 * half_z / kNodeStep)) + 1;
  std::vector<ov_realm::Point3> nodes;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  // Grid nodes are numbered row by row from the front. The door nodes are appended after the whole
  // grid, so they do not disturb this numbering.
  const auto node = [&](std::uint32_t col, std::uint32_t row) { return row * columns + col; };
  for (std::uint32_t row = 0; row < rows; ++row) {
    for (std::uint32_t col = 0; col < columns; ++col) {
      nodes.push_back({-half_x + kNodeStep * col, 0.0, -half_z + kNodeStep * row});
      // Each node is joined only to neighbours already numbered: left, the one in the row before,
      // and that row's two diagonals. This covers all eight directions while listing each pair
      // once.
      if (col > 0) edges.emplace_back(node(col - 1, row), node(col, row));
      if (row > 0) edges.emplace_back(node(col, row - 1), node(col, row));
      if (col > 0 && row > 0) edges.emplace_back(node(col - 1, row - 1), node(col, row));
      if (col + 1 < columns && row > 0) edges.emplace_back(node(col + 1, row - 1), node(col, row));
    }
  }
  std::vector<ov_realm::IndoorTag> tags;
  std::vector<ov_realm::IndoorEntry> entries;
  for (std::size_t door = 0; door < kTownDoors; ++door) {
    const std::array<double, 2> at = doorway_at(house, door);
    // Taken before the push, so it is the index the door node is about to get.
    const auto door_node = static_cast<std::uint32_t>(nodes.size());
    nodes.push_back({at[0], 0.0, at[1]});
    // Signed, so that col − 1 may fall below zero and be skipped instead of wrapping round. Door 0
    // at x = −1.5 in an 8 m house gives (−1.5 + 3.5) / 0.5 = 4, which joins it to columns 3, 4 and
    // 5 of row 0, the row along the front.
    const auto col = static_cast<std::int64_t>(std::lround((at[0] + half_x) / kNodeStep));
    for (std::int64_t c = col - 1; c <= col + 1; ++c) {
      if (c >= 0 && c < columns) edges.emplace_back(door_node, node(static_cast<std::uint32_t>(c), 0));
    }
    tags.push_back({door_node, static_cast<std::uint32_t>(door)});
    // The entry point lies kEntranceOut in front of the doorway, outside the room, yet refers to
    // the door node itself.
    entries.push_back(
        {.value = static_cast<std::int32_t>(door), .node = door_node, .at = {at[0], at[1] - kEntranceOut}});
  }
  // Tags and entries hold node numbers, not references, so they stay valid after the nodes are
  // moved into the graph.
  ov_realm::IndoorGraph graph = graph_of(std::move(nodes), edges);
  graph.tagged = std::move(tags);
  graph.entries = std::move(entries);
  return graph;
}

// There is no default case: a value outside the enum leaves the switch and stops the program.
std::string_view room_name(TownTrade trade) {
  switch (trade) {
    case TownTrade::House:
      return "hall";
    case TownTrade::Inn:
      return "taproom";
    case TownTrade::Church:
      return "nave";
    case TownTrade::Smithy:
      return "forge";
    case TownTrade::WatchHouse:
      return "guardroom";
  }
  ov_base::fatal("town trade {} unknown", static_cast<int>(trade));
}

}  // namespace

// Lists the houses chunk by chunk, j outermost, skipping the cliff chunk. The order is fixed,
// which keeps the ties in lay_out_town and so the whole town the same from run to run.
std::vector<DrawnHouse> sample_drawn_houses() {
  const ov_buildings::sample::House house;
  const double l = house.length, w = house.width;
  std::vector<DrawnHouse> houses;
  for (std::int32_t j = kSampleFirst; j <= kSampleLast; ++j) {
    for (std::int32_t i = kSampleFirst; i <= kSampleLast; ++i) {
      const ChunkCoord chunk{i, j};
      if (chunk == kSampleCliffChunk) continue;
      const auto frames = typical_house_frames();
      for (std::size_t h = 0; h < frames.size(); ++h) {
        const ov_buildings::draws::Matrix& m = frames[h];
        // The house's middle through its frame; its own x axis in the world is (c, −s) as the realm turns a
        // building, so c and s are the frame's first column on the ground.
        const double x = m[0] * l / 2 + m[2] * w / 2 + m[3];
        const double z = m[8] * l / 2 + m[10] * w / 2 + m[11];
        // The length of the frame's first column is its scale along the house. Dividing by it
        // leaves a pure rotation: m[0] = 0 and m[8] = −2 give c = 0, s = 1 and a house twice the
        // fixture's length. A zero column would divide by zero.
        const double along = std::hypot(m[0], m[8]);
        // The house number h restarts in each chunk, so only chunk and house together identify a
        // drawn house. The floor is the frame's vertical offset, taken without adding anything
        // from the chunk.
        houses.push_back({.chunk = chunk,
                          .house = h,
                          .x = chunk.origin_x() + x,
                          .z = chunk.origin_z() + z,
                          .c = m[0] / along,
                          .s = -m[8] / along,
                          .length = l * along,
                          .width = w * std::hypot(m[2], m[10]),
                          .floor = m[7]});
      }
    }
  }
  return houses;
}

const std::vector<TownHouse>& sample_town_houses() {
  // Built on the first call and never changed after, so references to the list and the pointers
  // from town_house_at stay good until the program ends.
  static const std::vector<TownHouse> houses = lay_out_town();
  return houses;
}

// Returns null for a drawn house that no town building took.
const TownHouse* town_house_at(ChunkCoord chunk, std::size_t house) {
  for (const TownHouse& h : sample_town_houses()) {
    if (h.drawn.chunk == chunk && h.drawn.house == house) return &h;
  }
  return nullptr;
}

// Door 0 is centred at x = −1.5 and door 1 at x = 1.5, whatever the house's length; only z follows
// the drawn size.
std::array<double, 2> doorway_at(const DrawnHouse& house, std::size_t door) {
  // The two doorways lie 3 m apart about the middle of the front.
  return {(static_cast<double>(door) - 0.5) * 3.0, -house.width / 2};
}

// The hinge sits at the low-x edge of a leaf centred in the doorway.
std::array<double, 2> hinge_at(const DrawnHouse& house, std::size_t door) {
  const std::array<double, 2> at = doorway_at(house, door);
  return {at[0] - kDoorLeafWidth / 2, at[1]};
}

// Height above the frame's floor, not above the ground. It is the same for every house, as the
// frame's scale does not enter it.
double ceiling_of(const DrawnHouse&) { return ov_buildings::sample::House{}.wall_height; }

// Centres the spots, fixtures, fires and graph nodes on the origin and shrinks them to fit the
// room, each axis on its own, so proportions may change. Contents that already fit are only moved,
// never enlarged. Nothing else is touched: bounds, rooms, walls, openings and heights keep their
// values.
void fit_town_interior(ov_realm::RealmInterior& inside, ov_realm::IndoorGraph& graph, double length, double width) {
  // The range starts inside out, so the first point sets both ends; if it is still inside out
  // after the gathering, there was nothing to fit.
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  const auto grow = [&](double x, double z) {
    lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
    lo[1] = std::min(lo[1], z), hi[1] = std::max(hi[1], z);
  };
  for (const ov_realm::InteriorSpot& spot : inside.spots) {
    grow(spot.at.x, spot.at.z);
    grow(spot.point_b.x, spot.point_b.z);
  }
  for (const ov_realm::InteriorFixture& fixture : inside.fixtures) grow(fixture.at.x, fixture.at.z);
  for (const ov_realm::InteriorFire& fire : inside.fires) grow(fire.at.x, fire.at.z);
  for (const ov_realm::Point3& node : graph.nodes) grow(node.x, node.z);
  if (lo[0] > hi[0]) return;
  // Half the room less the clear margin. Length and width must each be over 1 m, twice kFitClear,
  // for this to be positive.
  const double room[2] = {length / 2 - kFitClear, width / 2 - kFitClear};
  double mid[2], k[2];
  for (int a = 0; a < 2; ++a) {
    mid[a] = (lo[a] + hi[a]) / 2;
    const double half = (hi[a] - lo[a]) / 2;
    // Contents from x = −2 to 10 in an 8 m house have mid 4 and half 6 against a room of 3.5, so k
    // = 3.5 / 6 and the ends land on −3.5 and 3.5. A single point has half 0 and takes the 1.0
    // branch, which avoids dividing by zero.
    k[a] = half > room[a] ? room[a] / half : 1.0;
  }
  const auto fit = [&](double& x, double& z) {
    x = (x - mid[0]) * k[0];
    z = (z - mid[1]) * k[1];
  };
  // Points move only now, after the whole extent is known; moving them while gathering would mix
  // old and new coordinates.
  for (ov_realm::InteriorSpot& spot : inside.spots) {
    fit(spot.at.x, spot.at.z);
    fit(spot.point_b.x, spot.point_b.z);
  }
  for (ov_realm::InteriorFixture& fixture : inside.fixtures) fit(fixture.at.x, fixture.at.z);
  for (ov_realm::InteriorFire& fire : inside.fires) fit(fire.at.x, fire.at.z);
  for (ov_realm::Point3& node : graph.nodes) fit(node.x, node.z);
}

// Plain houses take their hearths from the fitted realm fixtures, so they may have none or
// several. The other trades have one fire each, placed from the drawn size alone: an inn 8 m long
// and 6 m wide has its hearth at (3, 2.3).
std::vector<TownFire> town_fires(const TownHouse& house) {
  switch (house.trade) {
    case TownTrade::House: {
      std::vector<TownFire> out;
      for (const ov_realm::Point& p : fixtures_of(house, "hearth")) out.push_back({"hearth", p.x, p.z});
      return out;
    }
    case TownTrade::Inn:
    case TownTrade::WatchHouse: {
      const ov_realm::Point p = by_back_wall(house.drawn, house.drawn.length / 2 - 1.0);
      return {{"hearth", p.x, p.z}};
    }
    case TownTrade::Smithy: {
      const ov_realm::Point p = by_back_wall(house.drawn, 0.0);
      return {{"forge", p.x, p.z}};
    }
    case TownTrade::Church:
      return {{"lamp", 0.0, house.drawn.width / 2 - 1.2}};
  }
  ov_base::fatal("town trade {} unknown", static_cast<int>(house.trade));
}

std::vector<TownFurniture> town_furniture(const TownHouse& house) {
  std::vector<TownFurniture> out;
  for (const ov_realm::Point& p : fixtures_of(house, "table")) out.push_back({0, p.x, p.z, 0});
  for (const ov_realm::Point& p : fixtures_of(house, "bar")) out.push_back({2, p.x, p.z, 0});
  // Taking the places from town_fires puts each hearth or forge piece exactly where
  // furnish_town_building puts its light. A lamp gives light but gets no piece.
  for (const TownFire& fire : town_fires(house)) {
    if (std::string_view(fire.kind) != "lamp") out.push_back({1, fire.x, fire.z, 0});
  }
  if (house.trade == TownTrade::Smithy) out.push_back({3, 0.0, 0.9, 0});
  if (house.trade == TownTrade::Church) {
    for (const double z : {-0.8, 0.6}) out.push_back({4, 0.0, z, 0});
  }
  return out;
}

// Rewrites the building's interior to match the drawn house: bounds, room, floor, walls, openings,
// fires and graph are replaced. The spots and fixtures of an interior that was already there are
// left alone, so they must be fitted separately, as fit_town_interior does.
void furnish_town_building(ov_realm::Realm& realm, std::uint32_t index, const TownHouse& house, double base_height) {
  const auto text = [&realm](std::string_view words) { return ov_realm::sample::realm_text(realm, words); };
  ov_realm::RealmBuilding& building = realm.buildings.at(index);
  // Interior and graph are appended together and share one index, so both lists must have the same
  // length beforehand. The building's base height is set only in this case; an existing interior
  // keeps its own, although base_height still enters the room's top below.
  if (!building.interior) {
    realm.interiors.emplace_back();
    realm.indoor_graphs.emplace_back();
    building.interior = static_cast<std::uint32_t>(realm.interiors.size() - 1);
    building.base_height = base_height;
  }
  // An interior the building already had may carry an index beyond either list, so both are
  // checked before they are indexed.
  if (*building.interior >= realm.interiors.size() || *building.interior >= realm.indoor_graphs.size()) {
    ov_base::fatal("town building {} has interior {} of {}", index, *building.interior, realm.interiors.size());
  }
  const DrawnHouse& drawn = house.drawn;
  const double hx = drawn.length / 2, hz = drawn.width / 2;
  // The room's top is the ceiling over the house's frame floor, the floor the ground the building stands on.
  const double top = std::round((drawn.floor + ceiling_of(drawn) - base_height) * 100.0) / 100.0;
  // This reference must be taken after the emplace_back above, since growing the list can move its
  // elements.
  ov_realm::RealmInterior& inside = realm.interiors[*building.interior];
  inside.bounds = {-hx, -hz, hx, hz};
  inside.rooms = {{.label = text(room_name(house.trade)), .area = {-hx, -hz, hx, hz}, .floor = 0, .top = top}};
  inside.floors = {{.area = {-hx, -hz, hx, hz}, .height_start = 0, .height_end = 0, .axis = 0}};
  const std::uint32_t plaster = text("plaster");
  const auto wall = [&](double x0, double z0, double x1, double z1) {
    inside.walls.push_back({{x0, z0}, {x1, z1}, 0, top, kWallThickness, plaster});
  };
  inside.walls.clear();
  // The front wall is built as the pieces left between the doorways, with from holding the end of
  // the last gap. In an 8 m house they run from −4 to the first gap, between the gaps, and from
  // the second gap to 4. This relies on doorway_at giving doors in rising x.
  double from = -hx;
  for (std::size_t door = 0; door < kTownDoors; ++door) {
    const double x = doorway_at(drawn, door)[0];
    wall(from, -hz, x - kDoorwayWidth / 2, -hz);
    from = x + kDoorwayWidth / 2;
  }
  wall(from, -hz, hx, -hz);
  wall(hx, -hz, hx, hz);
  wall(hx, hz, -hx, hz);
  wall(-hx, hz, -hx, -hz);
  inside.openings.clear();
  for (std::size_t door = 0; door < kTownDoors; ++door) {
    const std::array<double, 2> at = doorway_at(drawn, door);
    const std::array<double, 2> hinge = hinge_at(drawn, door);
    // The code is the same door number that room_graph puts in its tags and entries, which ties an
    // opening to its node. The swing amount is rounded to a multiple of 1/4096.
    inside.openings.push_back({.code = static_cast<std::uint8_t>(door),
                               .at = {at[0], 0, at[1]},
                               .facing = 2,  // the front faces the frame's −z
                               .width = kDoorLeafWidth,
                               .height = kDoorLeafHeight,
                               .hinge = {hinge[0], hinge[1]},
                               .swing = -1,
                               .amount = std::round(-kDoorSwing * 4096.0) / 4096.0,
                               .lit = true,
                               .flag_b = false,
                               .label = text("door"),
                               .side_a = 0,
                               .side_b = -1,
                               // A house's door is its slot's household's, as its door prop says.
                               .name_b = house.trade == TownTrade::House ? text(fmt::format("household:{}", door)) : 0u,
                               .code_b = 0});
  }
  // Cleared first, like the walls and openings, so that furnishing a building again does not
  // double its lights.
  inside.fires.clear();
  for (const TownFire& fire : town_fires(house)) {
    inside.fires.push_back({.kind = text(fire.kind),
                            .at = {fire.x, kFireHeight, fire.z},
                            .radius = kFireReach,
                            .strength = kFireStrength});
  }
  inside.open_flag = house.trade != TownTrade::House;
  // Only these two trades set the building's kind; for the rest it stays as the realm had it.
  if (house.trade == TownTrade::Inn) building.kind = text("inn");
  if (house.trade == TownTrade::WatchHouse) building.kind = text("watchHouse");
  // The old graph is replaced whole, because its nodes and door numbers would not match the walls
  // and openings just made.
  realm.indoor_graphs[*building.interior] = room_graph(drawn);
}

}  // namespace ov_world::sample
