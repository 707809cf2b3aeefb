#include "ov_world/sample/town_doors.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_world/sample/sample_town.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ov_world::sample {

namespace {

namespace kd = ov_buildings::draws;

// The kit surfaces the rooms are drawn with (the sample kit's "daub", "board" and "beam").
constexpr std::uint8_t kInnerWallSurface = 11;
constexpr std::uint8_t kFloorSurface = 12;
constexpr std::uint8_t kCeilingSurface = 17;
// The kit surface of the houses' window panes.
constexpr std::uint8_t kPaneSurface = 21;
// The floor boards lie this far over the ground they cover.
constexpr double kBoardsOver = 0.02;
// A front window beside a doorway: it starts this far from the house's corner and is this wide.
constexpr float kSideWindowInset = 0.25f;
constexpr float kWindowWidth = 1.2f;
// The signs hang this far over the ground at the middle of the front.
constexpr double kSignHeight = 2.55;

// The model names of the town's pieces.
constexpr const char* kDoorModel = "town/door";
constexpr const char* kBoardModel = "town/board";
// The furniture's variant that is a household's chest.
constexpr std::uint8_t kChestVariant = 5;
std::string furniture_model(std::uint8_t variant) { return fmt::format("town/furniture#v{}", variant); }
std::string sign_model(TownTrade trade) { return trade == TownTrade::Inn ? "town/sign#v0" : "town/sign#v1"; }
bool has_sign(TownTrade trade) { return trade == TownTrade::Inn || trade == TownTrade::Smithy; }

// The town houses of the chunk at `coord`, by their frame's number.
std::vector<const TownHouse*> town_houses_of(ChunkCoord coord) {
  std::vector<const TownHouse*> out;
  for (std::size_t h = 0; h < typical_house_frames().size(); ++h) {
    if (const TownHouse* house = town_house_at(coord, h)) out.push_back(house);
  }
  return out;
}

bool holds_board(ChunkCoord coord) { return ChunkCoord::containing(kTownBoardX, kTownBoardZ) == coord; }

// A point of a house's building frame in chunk-local metres.
std::array<double, 2> chunk_point(const DrawnHouse& house, double lx, double lz) {
  const std::array<double, 2> w = house.world(lx, lz);
  return {w[0] - house.chunk.origin_x(), w[1] - house.chunk.origin_z()};
}

// A point of a house's building frame in its kit frame (the house's corner at the frame's zero).
std::array<float, 2> frame_point(const DrawnHouse& house, double lx, double lz) {
  return {static_cast<float>(lx + house.length / 2), static_cast<float>(lz + house.width / 2)};
}

// The turn about the vertical that takes a model's own x to the house's x, with `turns` quarter turns more.
std::array<float, 4> house_turn(const DrawnHouse& house, std::uint8_t turns = 0) {
  const double a = ov_base::atan2(house.s, house.c) + static_cast<double>(turns) * ov_base::kPi / 2;
  return {0.0f, static_cast<float>(ov_base::sin(a / 2)), 0.0f, static_cast<float>(ov_base::cos(a / 2))};
}

std::uint16_t model_of(const ChunkFile& file, const std::string& name) {
  const auto it = std::find(file.model_names.begin(), file.model_names.end(), name);
  if (it == file.model_names.end()) ov_base::fatal("the chunk names no model {}", name);
  return static_cast<std::uint16_t>(it - file.model_names.begin());
}

std::uint16_t add_model(ChunkFile& file, const std::string& name) {
  const auto it = std::find(file.model_names.begin(), file.model_names.end(), name);
  if (it != file.model_names.end()) return static_cast<std::uint16_t>(it - file.model_names.begin());
  file.model_names.push_back(name);
  file.placements.resize(file.model_names.size());
  return static_cast<std::uint16_t>(file.model_names.size() - 1);
}

// A placement in stored form at chunk-local (x, y, z) (y over the sea), turned by `q`.
FilePlacement stored_placement(const ChunkFile& file, double x, double y, double z, const std::array<float, 4>& q) {
  FilePlacement p;
  p.x = static_cast<std::uint16_t>(std::lround((x + 32.0) * 512.0));
  p.z = static_cast<std::uint16_t>(std::lround((z + 32.0) * 512.0));
  p.y = static_cast<std::int32_t>(std::lround((y - file.base_height) * 256.0));
  const auto [omitted, stored] = store_rotation(q);
  p.omitted = omitted;
  p.stored = stored;
  p.scale_base = 4096;
  p.dy = 0;
  p.dz = 0;
  return p;
}

chunk_data::Placement inside_placement(std::uint16_t model, double x, double y, double z,
                                       const std::array<float, 4>& q) {
  chunk_data::Placement p;
  p.model = model;
  p.position = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  p.rotation = q;
  p.scale = {1, 1, 1};
  p.tint = {1, 1, 1};
  return p;
}

kd::KitDraw quad(std::uint32_t frame, std::uint8_t surface, std::array<kd::Point, 4> corners, std::uint32_t cuts = 0) {
  kd::KitDraw d;
  d.frame = frame;
  d.cut_set = cuts;
  d.surface = surface;
  d.factors = {1, 1, 1};
  d.shape = kd::Quad{0, corners, false};
  return d;
}

// The cuts of a house's two doorways in its kit frame: through the front wall from under the ground to the
// leaf's top over the ground at the doorway.
std::vector<kd::Cut> doorway_cuts(const DrawnHouse& house, const ChunkGround& ground) {
  std::vector<kd::Cut> cuts;
  for (std::size_t door = 0; door < kTownDoors; ++door) {
    const std::array<double, 2> at = doorway_at(house, door);
    const std::array<float, 2> f = frame_point(house, at[0], at[1]);
    const std::array<double, 2> c = chunk_point(house, at[0], at[1]);
    const auto top = static_cast<float>(ground(c[0], c[1]) + kDoorLeafHeight - house.floor);
    const auto half = static_cast<float>(kDoorLeafWidth / 2);
    cuts.push_back({f[0] - half, f[1] - 0.5f, f[0] + half, f[1] + 0.5f, -1.0f, top});
  }
  return cuts;
}

// Whether a draw of a house's kit list is its front wall: a wall quad on the frame's z = 0.
bool is_front_wall(const kd::KitDraw& draw, std::uint32_t frame) {
  const auto* q = std::get_if<kd::Quad>(&draw.shape);
  if (draw.frame != frame || q == nullptr || draw.surface == kPaneSurface) return false;
  return std::all_of(q->corners.begin(), q->corners.end(), [](const kd::Point& p) { return p[2] == 0.0f; });
}

// Whether it is one of its front windows' panes.
bool is_front_pane(const kd::KitDraw& draw, std::uint32_t frame) {
  const auto* q = std::get_if<kd::Quad>(&draw.shape);
  return draw.frame == frame && q != nullptr && draw.surface == kPaneSurface && q->corners[0][2] < 0.0f;
}

// The inside of one town house.
chunk_data::Inside town_inside(const TownHouse& town, const ChunkFile& file, const ChunkGround& ground) {
  const DrawnHouse& house = town.drawn;
  const auto frame = static_cast<std::uint32_t>(house.house);
  const ov_buildings::sample::House sizes;
  const float l = sizes.length, w = sizes.width, wh = static_cast<float>(ceiling_of(house));
  const std::array<double, 2> middle = chunk_point(house, 0, 0);
  const double floor = ground(middle[0], middle[1]);
  const auto fy = static_cast<float>(floor + kBoardsOver - house.floor);

  // The room's walls face in, on the house's own wall planes (so that from outside they are the backs of the
  // walls and show nothing), its floor boards over the ground and its ceiling under the eaves.
  auto draws = std::make_shared<kd::KitDraws>();
  const auto frames = typical_house_frames();
  draws->frames.assign(frames.begin(), frames.end());
  draws->transforms.push_back(ov_buildings::sample::translation(0, 0, 0));
  draws->cut_sets.push_back(doorway_cuts(house, ground));
  draws->draws = {
      quad(frame, kInnerWallSurface, {{{l, 0, 0}, {l, wh, 0}, {0, wh, 0}, {0, 0, 0}}}, 1),
      quad(frame, kInnerWallSurface, {{{0, 0, w}, {0, wh, w}, {l, wh, w}, {l, 0, w}}}),
      quad(frame, kInnerWallSurface, {{{0, 0, 0}, {0, wh, 0}, {0, wh, w}, {0, 0, w}}}),
      quad(frame, kInnerWallSurface, {{{l, 0, w}, {l, wh, w}, {l, wh, 0}, {l, 0, 0}}}),
      quad(frame, kFloorSurface, {{{0, fy, 0}, {0, fy, w}, {l, fy, w}, {l, fy, 0}}}),
      quad(frame, kCeilingSurface, {{{0, wh, 0}, {l, wh, 0}, {l, wh, w}, {0, wh, w}}}),
  };

  chunk_data::Inside inside;
  inside.key = town_interior_key(town.place, town.building);
  inside.kit_draws = std::move(draws);
  for (const TownFurniture& piece : town_furniture(town)) {
    const std::array<double, 2> at = chunk_point(house, piece.x, piece.z);
    inside.placements.push_back(inside_placement(model_of(file, furniture_model(piece.variant)), at[0], floor, at[1],
                                                 house_turn(house, piece.turns)));
  }
  // Each household chest of the house stands where its container is, so that what a search finds is seen.
  for (const HouseholdChest& chest : kSampleTownChests) {
    if (chest.chunk != file.coord || chest.house != house.house) continue;
    inside.placements.push_back(
        inside_placement(model_of(file, furniture_model(kChestVariant)), chest.x, floor, chest.z, house_turn(house)));
  }
  const std::uint16_t leaf_model = model_of(file, kDoorModel);
  for (std::size_t door = 0; door < kTownDoors; ++door) {
    const std::array<double, 2> hinge = hinge_at(house, door);
    const std::array<double, 2> at = chunk_point(house, hinge[0], hinge[1]);
    const double foot = ground(at[0], at[1]);
    chunk_data::InsideGroup leaf;
    leaf.key = town_door_key(town.place, town.building, static_cast<std::uint32_t>(door));
    leaf.point = {static_cast<float>(at[0]), static_cast<float>(foot), static_cast<float>(at[1])};
    leaf.value = static_cast<float>(kDoorSwing);
    leaf.placements.push_back(inside_placement(leaf_model, at[0], foot, at[1], house_turn(house)));
    inside.groups.push_back(std::move(leaf));
  }
  // The windows: two in the front beside the doorways, two in the back; each lets the day in towards the room.
  const auto window = [&](double fx, double fz, double into_x, double into_z) {
    const std::array<double, 2> at = chunk_point(house, fx - house.length / 2, fz - house.width / 2);
    const std::array<double, 2> w_at = house.world(into_x, into_z);
    const double dx = w_at[0] - house.x, dz = w_at[1] - house.z;
    inside.marks.push_back(
        {{static_cast<float>(at[0]), static_cast<float>(house.floor + 1.55), static_cast<float>(at[1])},
         {static_cast<float>(dx), static_cast<float>(dz), kWindowWidth, 1.1f}});
  };
  window(kSideWindowInset + kWindowWidth / 2, 0.0, 0.0, 1.0);
  window(l - kSideWindowInset - kWindowWidth / 2, 0.0, 0.0, 1.0);
  window(1.8, w, 0.0, -1.0);
  window(l - 1.8, w, 0.0, -1.0);
  return inside;
}

}  // namespace

std::uint32_t house_door_link(ChunkCoord coord, std::size_t house, std::size_t slot) {
  if (const TownHouse* town = town_house_at(coord, house)) {
    return town_door_key(town->place, town->building, static_cast<std::uint32_t>(slot));
  }
  return typical_door_link(coord, house, slot);
}

void open_town_doorways(kd::KitDraws& draws, ChunkCoord coord, const ChunkGround& ground) {
  for (const TownHouse* town : town_houses_of(coord)) {
    const auto frame = static_cast<std::uint32_t>(town->drawn.house);
    draws.cut_sets.push_back(doorway_cuts(town->drawn, ground));
    const auto cuts = static_cast<std::uint32_t>(draws.cut_sets.size());
    std::size_t panes = 0;
    for (kd::KitDraw& draw : draws.draws) {
      if (is_front_wall(draw, frame) && draw.cut_set == 0) draw.cut_set = cuts;
      if (!is_front_pane(draw, frame)) continue;
      // The first front pane goes to the west corner, the second to the east one, clear of the doorways.
      auto& corners = std::get<kd::Quad>(draw.shape).corners;
      const float x0 =
          panes++ == 0 ? kSideWindowInset : static_cast<float>(town->drawn.length) - kSideWindowInset - kWindowWidth;
      const float shift = x0 - std::min({corners[0][0], corners[1][0], corners[2][0], corners[3][0]});
      for (kd::Point& p : corners) p[0] += shift;
    }
  }
}

std::size_t add_town_models(ChunkFile& file, const ChunkGround& ground) {
  const std::vector<const TownHouse*> houses = town_houses_of(file.coord);
  std::size_t added = 0;
  if (!houses.empty()) {
    add_model(file, kDoorModel);
    for (const TownHouse* town : houses) {
      for (const TownFurniture& piece : town_furniture(*town)) add_model(file, furniture_model(piece.variant));
    }
    for (const HouseholdChest& chest : kSampleTownChests) {
      if (chest.chunk == file.coord) add_model(file, furniture_model(kChestVariant));
    }
  }
  for (const TownHouse* town : houses) {
    if (!has_sign(town->trade)) continue;
    // The sign hangs from the middle of the front over the two doors, its bracket out of the wall.
    const std::uint16_t model = add_model(file, sign_model(town->trade));
    const std::array<double, 2> at = chunk_point(town->drawn, 0.0, -town->drawn.width / 2);
    file.placements[model].push_back(
        stored_placement(file, at[0], ground(at[0], at[1]) + kSignHeight, at[1], house_turn(town->drawn)));
    ++added;
  }
  if (holds_board(file.coord)) {
    const std::uint16_t model = add_model(file, kBoardModel);
    const double x = kTownBoardX - file.coord.origin_x(), z = kTownBoardZ - file.coord.origin_z();
    file.placements[model].push_back(stored_placement(file, x, ground(x, z), z, {0, 0, 0, 1}));
    ++added;
  }
  return added;
}

void add_town_doors(std::vector<FileProp>& props, ChunkCoord coord, const ChunkGround& ground) {
  for (const TownHouse* town : town_houses_of(coord)) {
    const DrawnHouse& house = town->drawn;
    const bool private_house = town->trade == TownTrade::House;
    // The front's outward normal: the building frame's −z in the world.
    const std::array<double, 2> out = house.world(0.0, -1.0);
    const double nx = out[0] - house.x, nz = out[1] - house.z;
    for (std::size_t door = 0; door < kTownDoors; ++door) {
      const std::array<double, 2> at = doorway_at(house, door);
      const std::array<double, 2> c = chunk_point(house, at[0], at[1]);
      const std::array<double, 2> jamb = house.world(at[0] + kDoorLeafWidth / 2, at[1]);
      const std::array<double, 2> here = house.world(at[0], at[1]);
      FileProp p;
      p.kind = static_cast<std::uint8_t>(chunk_data::PropKind::Door);
      p.id = town_door_key(town->place, town->building, static_cast<std::uint32_t>(door));
      p.x = static_cast<std::int32_t>(std::lround(c[0] * 256.0));
      p.y = static_cast<std::int32_t>(std::lround(ground(c[0], c[1]) * 256.0));
      p.z = static_cast<std::int32_t>(std::lround(c[1] * 256.0));
      p.a = static_cast<std::int16_t>(std::lround(nx * 32767.0));
      p.b = static_cast<std::int16_t>(std::lround(nz * 32767.0));
      const auto slot = static_cast<std::uint32_t>(door);
      const std::uint8_t lock = 1;
      const std::uint8_t flags = static_cast<std::uint8_t>(1u | lock << 3);  // an entrance, bits 1 and 2 clear
      ChunkBytes b;
      b.varint(slot)
          .u8(private_house ? 1 : 0)
          .zigzag(std::lround((jamb[0] - here[0]) * 256.0))
          .zigzag(std::lround((jamb[1] - here[1]) * 256.0))
          .u8(0)
          .varint(static_cast<std::uint64_t>(std::lround(kDoorLeafWidth * 4096.0)))
          .varint(static_cast<std::uint64_t>(std::lround(kDoorLeafHeight * 256.0)))
          .varint(0)
          .u8(flags)
          .zigzag(0)
          .zigzag(private_house ? slot : 0)
          .u8(private_house ? 1 : 0)
          .varint(town_interior_key(town->place, town->building))
          .u8(0);
      p.payload = b.take();
      props.push_back(std::move(p));
    }
  }
}

void add_town_insides(std::vector<chunk_data::Inside>& insides, const ChunkFile& file, const ChunkGround& ground) {
  for (const TownHouse* town : town_houses_of(file.coord)) insides.push_back(town_inside(*town, file, ground));
}

}  // namespace ov_world::sample
