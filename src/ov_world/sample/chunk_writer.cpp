#include "ov_world/sample/chunk_writer.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_buildings/sample/draws_writer.hpp"
#include "ov_buildings/sample/kit_fixtures.hpp"
#include "ov_world/sample/town_doors.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace ov_world::sample {

ChunkBytes& ChunkBytes::u8(std::uint8_t v) {
  bytes_.push_back(v);
  return *this;
}
ChunkBytes& ChunkBytes::u16(std::uint16_t v) {
  return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
}
ChunkBytes& ChunkBytes::i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
ChunkBytes& ChunkBytes::u32(std::uint32_t v) {
  for (int k = 0; k < 4; ++k) u8(static_cast<std::uint8_t>(v >> (8 * k)));
  return *this;
}
ChunkBytes& ChunkBytes::i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
ChunkBytes& ChunkBytes::f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
ChunkBytes& ChunkBytes::varint(std::uint64_t v) {
  while (v >= 0x80) {
    u8(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  return u8(static_cast<std::uint8_t>(v));
}
ChunkBytes& ChunkBytes::zigzag(std::int64_t v) {
  return varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}
ChunkBytes& ChunkBytes::raw(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}
ChunkBytes& ChunkBytes::section(std::uint8_t tag, std::span<const std::uint8_t> bytes) {
  return u8(tag).varint(bytes.size()).raw(bytes);
}

namespace {

using chunk_data::kGridCells;
using chunk_data::kGridSide;

// The ground kind "cobbles": the cover grows nothing on it, and steps on it sound hard.
constexpr std::uint8_t kFloorGround = 16;

void write_placement(ChunkBytes& out, const FilePlacement& p, std::uint16_t version) {
  out.u16(p.x).u16(p.z).zigzag(p.y).u8(p.omitted);
  for (const std::int16_t s : p.stored) out.i16(s);
  if (version == 1) {
    out.varint(static_cast<std::uint64_t>(p.scale_base));
  } else {
    out.zigzag(p.scale_base);
  }
  out.zigzag(p.dy).zigzag(p.dz);
}

// The stored deltas of a height grid: the second difference of the 2-D prefix-sum coding.
void write_heights(ChunkBytes& out, const std::vector<std::int32_t>& v) {
  if (v.size() != kGridCells) ov_base::fatal("a height grid needs {} values", kGridCells);
  auto at = [&](std::size_t r, std::size_t c) { return static_cast<std::uint32_t>(v[r * kGridSide + c]); };
  for (std::size_t r = 0; r < kGridSide; ++r) {
    for (std::size_t c = 0; c < kGridSide; ++c) {
      std::uint32_t d = at(r, c);
      if (r > 0) d -= at(r - 1, c);
      if (c > 0) d -= at(r, c - 1);
      if (r > 0 && c > 0) d += at(r - 1, c - 1);
      out.zigzag(static_cast<std::int32_t>(d));
    }
  }
}

std::array<std::uint8_t, 529> mask_of(std::size_t cells, auto is_set) {
  std::array<std::uint8_t, 529> mask{};
  for (std::size_t k = 0; k < cells; ++k) {
    if (is_set(k)) mask[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  }
  return mask;
}

std::int16_t quantise_component(float v) {
  const float q = std::round(v / 0.70710677f * 32767.0f);
  return static_cast<std::int16_t>(std::clamp(q, -32767.0f, 32767.0f));
}

std::uint8_t tint_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v * 100.0f), 0.0f, 255.0f)); }

}  // namespace

std::vector<std::uint8_t> write_body(const ChunkFile& file) {
  ChunkBytes out;
  out.f32(file.base_height).f32(file.second_level);
  if (file.heights) {
    out.u8(1);
    write_heights(out, *file.heights);
  } else {
    out.u8(0);
  }
  if (file.water) {
    const auto& cells = *file.water;
    const auto mask = mask_of(kGridCells, [&](std::size_t k) { return cells.at(k).has_value(); });
    out.u8(1).raw(mask);
    std::int32_t sum = 0;
    for (std::size_t k = 0; k < kGridCells; ++k) {
      if (!cells[k]) continue;
      out.zigzag(static_cast<std::int32_t>(static_cast<std::uint32_t>(*cells[k]) - static_cast<std::uint32_t>(sum)));
      sum = *cells[k];
    }
  } else {
    out.u8(0);
  }
  for (const auto* ground : {&file.ground_a, &file.ground_b}) {
    if (*ground) {
      out.u8(1).raw(**ground);
    } else {
      out.u8(0);
    }
  }
  out.varint(file.model_names.size());
  for (const std::string& name : file.model_names) {
    out.varint(name.size()).raw({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
  }
  for (std::size_t m = 0; m < file.model_names.size(); ++m) {
    const std::vector<FilePlacement> none;
    const auto& list = m < file.placements.size() ? file.placements[m] : none;
    out.varint(list.size());
    for (const FilePlacement& p : list) write_placement(out, p, file.version);
  }
  for (const auto& [tag, bytes] : file.sections) out.section(tag, bytes);
  return out.take();
}

std::vector<std::uint8_t> chunk_header(std::uint16_t version, ChunkCoord coord, std::uint32_t body_size) {
  ChunkBytes out;
  out.u8('O').u8('V').u8('C').u8('H').u16(version).u16(0).i32(coord.i).i32(coord.j).u32(body_size);
  return out.take();
}

std::vector<std::uint8_t> wrap_body(std::uint16_t version, ChunkCoord coord, std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> out = chunk_header(version, coord, static_cast<std::uint32_t>(body.size()));
  const std::vector<std::uint8_t> packed = deflate_raw(body);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

std::vector<std::uint8_t> write_chunk_file(const ChunkFile& file) {
  return wrap_body(file.version, file.coord, write_body(file));
}

std::vector<std::uint8_t> tints_section(std::span<const std::array<std::uint8_t, 3>> tints) {
  std::vector<std::uint8_t> out;
  for (int channel = 0; channel < 3; ++channel) {
    for (const auto& t : tints) out.push_back(t[channel]);
  }
  return out;
}

std::vector<std::uint8_t> flags_section(std::span<const std::uint8_t> flags) { return {flags.begin(), flags.end()}; }

std::vector<std::uint8_t> cave_section(std::span<const std::optional<std::pair<std::int32_t, std::int32_t>>> cells) {
  if (cells.size() != kGridCells) ov_base::fatal("a cave layer needs {} cells", kGridCells);
  ChunkBytes out;
  out.raw(mask_of(kGridCells, [&](std::size_t k) { return cells[k].has_value(); }));
  std::int32_t sum = 0;
  for (const auto& cell : cells) {
    if (!cell) continue;
    out.zigzag(static_cast<std::int32_t>(static_cast<std::uint32_t>(cell->first) - static_cast<std::uint32_t>(sum)));
    sum = cell->first;
  }
  for (const auto& cell : cells) {
    if (cell)
      out.zigzag(static_cast<std::int32_t>(static_cast<std::uint32_t>(cell->second) -
                                           static_cast<std::uint32_t>(cell->first)));
  }
  return out.take();
}

std::vector<std::uint8_t> mesh_section(const FileMesh& mesh) {
  ChunkBytes out;
  out.varint(mesh.vertices.size() / 3);
  std::array<std::int32_t, 3> sum{};
  for (const auto& v : mesh.vertices) {
    for (int a = 0; a < 3; ++a) {
      out.zigzag(static_cast<std::int32_t>(static_cast<std::uint32_t>(v[a]) - static_cast<std::uint32_t>(sum[a])));
      sum[a] = v[a];
    }
  }
  if (mesh.triangle_bytes) {
    out.u8(1).raw(*mesh.triangle_bytes);
  } else {
    out.u8(0);
  }
  if (mesh.vertex_values) {
    out.u8(1);
    for (const std::int8_t v : *mesh.vertex_values) out.u8(static_cast<std::uint8_t>(v));
  } else {
    out.u8(0);
  }
  if (mesh.vertex_colours) {
    out.u8(1);
    for (const auto& c : *mesh.vertex_colours) out.u8(c[0]).u8(c[1]).u8(c[2]);
  } else {
    out.u8(0);
  }
  return out.take();
}

std::vector<std::uint8_t> colliders_section(std::span<const FileCollider> entries, bool shaped,
                                            std::optional<std::uint32_t> identity) {
  ChunkBytes out;
  if (shaped) {
    const auto& table = shape_table::shape_table();
    out.u32(identity.value_or(table ? table->identity : 0));
  }
  out.varint(entries.size());
  for (const FileCollider& entry : entries) {
    if (const auto* p = std::get_if<PlainCollider>(&entry)) {
      out.varint(shaped ? p->delta << 1 : p->delta)
          .zigzag(p->x)
          .zigzag(p->z)
          .varint(p->r)
          .varint(p->t)
          .varint(p->flags);
      if (p->flags & (1u << 9)) out.zigzag(p->base);
      if (p->flags & (1u << 7)) out.varint(p->link);
      if (p->flags & (1u << 8)) out.i16(p->edge_a).i16(p->edge_b).varint(p->edge_length).u8(p->edge_flag);
    } else {
      const auto& s = std::get<ShapedCollider>(entry);
      out.varint(s.delta << 1 | 1).varint(s.shape).zigzag(s.x).zigzag(s.z).i16(s.cos).i16(s.sin).varint(s.scale);
    }
  }
  return out.take();
}

std::vector<std::uint8_t> props_section(std::span<const FileProp> props) {
  ChunkBytes out;
  out.varint(props.size());
  for (const FileProp& p : props) {
    out.u8(p.kind).varint(p.id).zigzag(p.x).zigzag(p.y).zigzag(p.z).i16(p.a).i16(p.b);
    out.varint(p.payload.size()).raw(p.payload);
  }
  return out.take();
}

std::pair<std::uint8_t, std::array<std::int16_t, 3>> store_rotation(const std::array<float, 4>& q) {
  std::uint8_t omitted = 0;
  for (std::uint8_t c = 1; c < 4; ++c) {
    if (std::fabs(q[c]) > std::fabs(q[omitted])) omitted = c;
  }
  const float sign = q[omitted] < 0 ? -1.0f : 1.0f;
  std::array<std::int16_t, 3> stored{};
  std::size_t k = 0;
  for (std::uint8_t c = 0; c < 4; ++c) {
    if (c != omitted) stored[k++] = quantise_component(sign * q[c]);
  }
  return {omitted, stored};
}

void write_inside_placement(ChunkBytes& out, const chunk_data::Placement& p) {
  out.varint(p.model).f32(p.position[0]).f32(p.position[1]).f32(p.position[2]);
  const auto [omitted, stored] = store_rotation(p.rotation);
  out.u8(omitted).i16(stored[0]).i16(stored[1]).i16(stored[2]);
  out.f32(p.scale[0]).f32(p.scale[1]).f32(p.scale[2]).u8(p.flags);
  for (const float t : p.tint) out.u8(tint_byte(t));
}

std::vector<std::uint8_t> insides_section(std::span<const chunk_data::Inside> insides) {
  ChunkBytes out;
  out.varint(insides.size());
  for (const chunk_data::Inside& inside : insides) {
    out.u32(inside.key);
    if (inside.kit_draws) {
      const auto draws = ov_buildings::sample::write_draws(*inside.kit_draws);
      out.varint(draws.size()).raw(draws);
    } else {
      out.varint(0);
    }
    out.varint(inside.placements.size());
    for (const auto& p : inside.placements) write_inside_placement(out, p);
    out.varint(inside.groups.size());
    for (const auto& g : inside.groups) {
      out.u32(g.key).f32(g.point[0]).f32(g.point[1]).f32(g.point[2]).f32(g.value).varint(g.placements.size());
      for (const auto& p : g.placements) write_inside_placement(out, p);
    }
    out.varint(inside.marks.size());
    for (const auto& m : inside.marks) {
      for (const float v : m.point) out.f32(v);
      for (const float v : m.values) out.f32(v);
    }
    out.u8(inside.extra ? 1 : 0);
    if (inside.extra) {
      for (const float v : *inside.extra) out.f32(v);
    }
  }
  return out.take();
}

std::vector<std::uint8_t> encode_shape_table(std::span<const shape_table::Shape> shapes) {
  ChunkBytes out;
  out.varint(shapes.size());
  for (const auto& s : shapes) {
    out.u8(static_cast<std::uint8_t>(chunk_data::value_byte(s.material) | (s.scale_cap ? 4 : 0)));
    out.varint(s.min_top).varint(s.circles.size());
    for (const auto& c : s.circles)
      out.zigzag(c.cx)
          .zigzag(c.cz)
          .varint(static_cast<std::uint64_t>(c.radius))
          .varint(static_cast<std::uint64_t>(c.top));
  }
  return out.take();
}

namespace {

// A deterministic stream of small numbers for the typical chunk.
struct Counter {
  std::uint32_t state;
  std::uint32_t next(std::uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  }
};

std::vector<std::uint8_t> sample_payload(chunk_data::PropKind kind, Counter& rnd) {
  using chunk_data::PropKind;
  ChunkBytes b;
  switch (kind) {
    case PropKind::Ladder:
      b.zigzag(64).zigzag(1024).zigzag(-32).varint(128);
      break;
    case PropKind::Door:
      b.varint(rnd.next(1000)).u8(2).zigzag(256).zigzag(-128).u8(1).varint(4096).varint(512).varint(256);
      b.u8(static_cast<std::uint8_t>(0b01011)).zigzag(-5).zigzag(7).u8(2).varint(rnd.next(50)).u8(9);
      break;
    case PropKind::Deck:
      if (rnd.next(2) == 0) {
        b.u8(3).varint(1024).varint(512).zigzag(256).zigzag(-256).zigzag(128).zigzag(64).varint(300).varint(4);
        for (int k = 0; k < 4; ++k) b.zigzag(96);
      } else {
        b.u8(1).varint(1024).varint(512).zigzag(256).zigzag(-256).zigzag(128);
      }
      break;
    case PropKind::Bed:
      b.varint(rnd.next(100)).zigzag(-3).zigzag(4).varint(12);
      break;
    case PropKind::Chest:
      if (rnd.next(2) == 0) {
        b.u8(1).u8(2).varint(rnd.next(100)).varint(7).u8(1);
      } else {
        b.u8(0).u8(5).varint(rnd.next(100)).varint(8).zigzag(-9).varint(10);
      }
      break;
    case PropKind::Board:
      b.varint(rnd.next(100));
      break;
    case PropKind::Waystone:
      b.varint(rnd.next(100));
      break;
    case PropKind::Den:
      b.varint(rnd.next(100)).u8(1).u8(2).u8(3).u8(1);
      break;
    case PropKind::Stall:
      b.varint(rnd.next(100)).u32(0xDEADBEEF);
      break;
    case PropKind::Seat:
      b.u8(3).zigzag(-1).zigzag(2);
      break;
    case PropKind::Forage:
      b.u8(static_cast<std::uint8_t>(rnd.next(256)));
      break;
    case PropKind::Landmark:
      b.u8(4).varint(rnd.next(100)).varint(8192);
      break;
    case PropKind::Fire:
      break;
    case PropKind::Tree:
      b.u8(5).varint(2048).varint(512);
      break;
  }
  return b.take();
}

// The household chests of `kSampleTownChests` that stand in the chunk at `coord`, on its ground.
template <class GroundAt>
void add_household_chests(std::vector<FileProp>& props, ChunkCoord coord, GroundAt ground_at) {
  for (const HouseholdChest& chest : kSampleTownChests) {
    if (chest.chunk != coord) continue;
    FileProp p;
    p.kind = static_cast<std::uint8_t>(chunk_data::PropKind::Chest);
    p.id = chest.id;
    p.x = static_cast<std::int32_t>(std::lround(chest.x * 256.0));
    p.y = static_cast<std::int32_t>(std::lround(ground_at(chest.x, chest.z) * 256.0));
    p.z = static_cast<std::int32_t>(std::lround(chest.z * 256.0));
    p.a = 0;  // facing −z, into the room from the back wall
    p.b = -32767;
    // Source 0 (a household's), container kind 0, the building code, no marker, the household, the spot.
    ChunkBytes payload;
    payload.u8(0).u8(0).varint(chest.building_code).varint(0).zigzag(chest.household).varint(chest.spot);
    p.payload = payload.take();
    props.push_back(std::move(p));
  }
}

chunk_data::Placement inside_placement(Counter& rnd, std::uint16_t models) {
  chunk_data::Placement p;
  p.model = static_cast<std::uint16_t>(rnd.next(models));
  p.position = {static_cast<float>(rnd.next(64)), 2.0f + static_cast<float>(rnd.next(4)),
                static_cast<float>(rnd.next(64))};
  p.rotation = {0, 0.38268343f, 0, 0.9238795f};
  p.scale = {1, 1.25f, 1};
  p.flags = static_cast<std::uint8_t>(rnd.next(4));
  p.tint = {0.9f, 1.0f, 1.1f};
  return p;
}

// A sample house (`add_house`, 8 by 6 m, walls 3 m, ridge 6 m along x) with what makes it read as one: its
// gables closed (each triangle in both windings), two windows of kit surface 21 (the panes, glowing at 1 by
// their household's hours) on the front and two on the back, and a stone chimney stack through the ridge under the
// lights file's smoke point (2 m east of the centre, 27 m up).
void add_house_pieces(ov_buildings::draws::KitDraws& draws, std::uint32_t frame) {
  namespace kd = ov_buildings::draws;
  const ov_buildings::sample::House house;
  ov_buildings::sample::add_house(draws, frame, house);
  const float l = house.length, w = house.width, wh = house.wall_height, top = wh + house.roof_rise;
  const auto draw = [&](std::uint8_t surface, kd::KitShape shape, float glow = 0.0f) {
    kd::KitDraw d;
    d.frame = frame;
    d.surface = surface;
    d.factors = {1, 1, 1};
    d.level = glow;
    d.shape = std::move(shape);
    draws.draws.push_back(std::move(d));
  };
  kd::Mesh gables;
  const auto corner = [&](kd::Point p) {
    gables.vertices.push_back(kd::KitVertex{p, p[2] / w, p[1] / top, {1, 1, 1}, 0});
  };
  for (const float x : {0.0f, l}) {
    const kd::Point a{x, wh, 0}, b{x, wh, w}, c{x, top, w / 2};
    for (const kd::Point& p : {a, b, c, a, c, b}) corner(p);
    gables.triangle_codes.insert(gables.triangle_codes.end(), 2, house.wall_surface);
  }
  draw(house.wall_surface, std::move(gables));
  for (const float z : {-0.03f, w + 0.03f}) {
    for (const float x0 : {1.2f, l - 2.4f}) {
      draw(21, kd::Quad{0, {kd::Point{x0, 1.0f, z}, {x0 + 1.2f, 1.0f, z}, {x0 + 1.2f, 2.1f, z}, {x0, 2.1f, z}}, true},
           1.0f);
    }
  }
  draw(1, kd::Template{std::nullopt, kd::Box{0.7f, 2.4f, 0.7f, l / 2 + 2.0f, top - 0.7f, w / 2}, std::nullopt, 0});
}

// The posts of one wall: along the wall's foot from `a` to `b` (chunk-local metres on the ground), a post
// every `kWallPostStep` or less, both ends included, each from `base` to the top `top_at` gives at its point.
// Posts within a doorway of `doorways` are that door's.
template <class TopAt>
void add_wall(std::vector<FileCollider>& out, std::array<double, 2> a, std::array<double, 2> b, double base,
              TopAt top_at, std::span<const HouseDoorway> doorways) {
  const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
  const auto posts = static_cast<std::size_t>(std::ceil(length / kWallPostStep - 1e-9));
  for (std::size_t k = 0; k <= posts; ++k) {
    const double t = static_cast<double>(k) / static_cast<double>(posts);
    const double x = a[0] + t * (b[0] - a[0]), z = a[1] + t * (b[1] - a[1]);
    PlainCollider c;
    c.x = static_cast<std::int32_t>(std::lround(x * 256.0));
    c.z = static_cast<std::int32_t>(std::lround(z * 256.0));
    c.r = static_cast<std::uint64_t>(std::lround(kWallPostRadius * 256.0));
    c.t = static_cast<std::uint64_t>(std::lround(top_at(x, z) * 256.0)) + 1;
    c.base = static_cast<std::int32_t>(std::lround(base * 256.0));
    c.flags = 1u << 9;  // the base is given: the wall stands on the house's floor, not on the ground around it
    for (const HouseDoorway& door : doorways) {
      if (std::hypot(x - door.x, z - door.z) < kDoorwayWidth / 2.0) {
        c.flags |= 1u << 7;
        c.link = door.link;
      }
    }
    out.push_back(c);
  }
}

// The walls of the chunk's four houses, house by house: the front (its own z = 0, with its two doorways),
// the east end, the back and the west end, each corner post standing once.
void add_house_walls(std::vector<FileCollider>& out, ChunkCoord coord) {
  const ov_buildings::sample::House house;
  const double l = house.length, w = house.width, eaves = house.wall_height, rise = house.roof_rise;
  const std::array<HouseDoorway, 8> doorways = typical_house_doorways(coord);
  const auto frames = typical_house_frames();
  for (std::size_t h = 0; h < frames.size(); ++h) {
    const double x0 = frames[h][3], floor = frames[h][7], z0 = frames[h][11];
    const auto eave = [&](double, double) { return floor + eaves; };
    // Under a gable the wall rises to the ridge line: its top falls from the middle to the eaves at the corners.
    const auto gable = [&](double, double z) {
      return floor + eaves + rise * (1.0 - std::abs(z - z0 - w / 2) / (w / 2));
    };
    const std::span<const HouseDoorway> doors(doorways.data() + 2 * h, 2);
    const double step = kWallPostStep;
    add_wall(out, {x0, z0}, {x0 + l, z0}, floor, eave, doors);
    add_wall(out, {x0 + l, z0 + step}, {x0 + l, z0 + w - step}, floor, gable, {});
    add_wall(out, {x0 + l, z0 + w}, {x0, z0 + w}, floor, eave, {});
    add_wall(out, {x0, z0 + w - step}, {x0, z0 + step}, floor, gable, {});
  }
}

}  // namespace

std::uint32_t typical_door_link(ChunkCoord coord, std::size_t house, std::size_t slot) {
  const auto field = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0x3FFFu; };
  return 0x80000000u | field(coord.i) << 17 | field(coord.j) << 3 | static_cast<std::uint32_t>(house % 4) << 1 |
         static_cast<std::uint32_t>(slot % 2);
}

std::array<HouseDoorway, 8> typical_house_doorways(ChunkCoord coord) {
  const ov_buildings::sample::House house;
  const auto frames = typical_house_frames();
  std::array<HouseDoorway, 8> out{};
  for (std::size_t h = 0; h < frames.size(); ++h) {
    for (std::size_t slot = 0; slot < 2; ++slot) {
      // The two slots lie 3 m apart about the middle of the front.
      const double along = house.length / 2.0 + (static_cast<double>(slot) - 0.5) * 3.0;
      out[2 * h + slot] = {frames[h][3] + along, frames[h][11], house_door_link(coord, h, slot)};
    }
  }
  return out;
}

std::array<ov_buildings::draws::Matrix, 4> typical_house_frames() {
  std::array<ov_buildings::draws::Matrix, 4> frames{};
  for (std::size_t h = 0; h < frames.size(); ++h) {
    frames[h] = ov_buildings::sample::translation(8.0f + 16.0f * static_cast<float>(h % 2), 20.0f,
                                                  8.0f + 16.0f * static_cast<float>(h / 2));
  }
  return frames;
}

namespace {

// How far a chunk-local coordinate lies out of the houses' block (0 to 34 m) along its axis, in ramps: 0 in
// the block, 1 or more in the hills. Past the block's far side the ground goes over to the hills within 6 m;
// over the last 10 m before the chunk's far edge (64 m), where the next chunk's block begins, it comes back
// to the block's level, a slope a body can walk (the hills stand up to 5 m over or under the block).
double out_of_block(double v) {
  if (v <= 34.0) return 0.0;
  return std::min((v - 34.0) / 6.0, (64.0 - v) / 10.0);
}

// 1 at `edge` (0 or 64 m), falling smoothly to 0 over the 10 m from it.
double near_edge(double v, double edge) {
  const double t = std::clamp(1.0 - std::abs(v - edge) / 10.0, 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

}  // namespace

double typical_ground(double x, double z) {
  const double a = std::clamp(std::max(out_of_block(x), out_of_block(z)), 0.0, 1.0);
  // Along each axis the hills stand otherwise at one edge than at the other, where the next chunk's begin:
  // within 10 m of the far edge along x (64 m) they come round to what they are at x 0, and within 10 m of
  // the near edge along z (0) to what they are at z 64, so that they meet the next chunk's wherever the
  // block's ramp leaves any of them standing.
  const double step_x = 3.0 * ov_base::sin(64.0 * 0.15), step_z = 2.0 * ov_base::cos(64.0 * 0.11) - 2.0;
  const double hills = 3.0 * ov_base::sin(x * 0.15) + 2.0 * ov_base::cos(z * 0.11) - step_x * near_edge(x, 64.0) +
                       step_z * near_edge(z, 0.0);
  // The block is levelled 0.3 m over the houses' floor (20 m), so that their walls stand in the ground.
  return 20.0 + a * a * (3.0 - 2.0 * a) * hills + (1.0 - a) * 0.3;
}

namespace {

// Where a point lies against the pond: 0 in its middle, 1 on its shore.
double pond_distance(const PondShape& pond, double x, double z) {
  const double u = (x - pond.x) / pond.half_x, v = (z - pond.z) / pond.half_z;
  return std::sqrt(u * u + v * v);
}

// The ground at chunk-local (x, z) with the pond dug into `hills`: the bed inside the shore, then a bank that
// blends back into the hills, never under the level (1.6 half sizes out the hills alone).
double pond_ground(const PondShape& pond, double x, double z, double hills) {
  const double d = pond_distance(pond, x, z);
  const double bed = pond.level + 1.5 * (d * d - 1.0);
  if (d < 1.0) return std::min(bed, hills);
  if (d >= 1.6) return hills;
  const double t = (d - 1.0) / 0.6;
  const double s = t * t * (3.0 - 2.0 * t);
  return std::max(pond.level + 0.15 * t, bed + (hills - bed) * s);
}

ChunkFile chunk_with(ChunkCoord coord, const PondShape* pond);

}  // namespace

ChunkFile typical_chunk(ChunkCoord coord) { return chunk_with(coord, nullptr); }

ChunkFile pond_chunk(ChunkCoord coord, const PondShape& pond) { return chunk_with(coord, &pond); }

namespace {

ChunkFile chunk_with(ChunkCoord coord, const PondShape* pond) {
  Counter rnd{static_cast<std::uint32_t>(coord.i) * 31u + static_cast<std::uint32_t>(coord.j)};
  ChunkFile f;
  f.coord = coord;
  f.base_height = 20;
  f.second_level = 3.5f;

  std::vector<std::int32_t> heights(kGridCells);
  std::vector<std::optional<std::int32_t>> water(kGridCells);
  std::vector<std::uint8_t> ground_a(kGridCells), ground_b(kGridCells);
  // The ground's height at chunk-local (x, z): the grid holds it at whole metres.
  const auto ground_at = [pond](double x, double z) {
    const double ground = typical_ground(x, z);
    return pond != nullptr ? pond_ground(*pond, x, z, ground) : ground;
  };
  for (std::size_t r = 0; r < kGridSide; ++r) {
    for (std::size_t c = 0; c < kGridSide; ++c) {
      const std::size_t k = r * kGridSide + c;
      const double h = ground_at(static_cast<double>(c), static_cast<double>(r));
      heights[k] = static_cast<std::int32_t>(std::lround(h * 256.0));
      if (c < 12) water[k] = static_cast<std::int32_t>(19 * 256 + static_cast<std::int32_t>(r));
      // The pond's water reaches a little past its shore, so that the surface meets the bank.
      if (pond != nullptr && pond_distance(*pond, static_cast<double>(c), static_cast<double>(r)) < 1.2) {
        water[k] = static_cast<std::int32_t>(std::lround(pond->level * 256.0));
      }
      ground_a[k] = static_cast<std::uint8_t>((r / 8 + c / 8) % 18);
      ground_b[k] = static_cast<std::uint8_t>(rnd.next(9));
    }
  }
  // The houses stand on their block's levelled ground, which is their rooms' floor: under each, walls
  // included, the ground is cobbles, on which no grass, tuft, plant or ground prop grows (else the cover of
  // the ground kind the block's pattern gives there stands in the rooms).
  const ov_buildings::sample::House house;
  for (const ov_buildings::draws::Matrix& frame : typical_house_frames()) {
    const auto x0 = static_cast<std::size_t>(frame[3]), z0 = static_cast<std::size_t>(frame[11]);
    for (std::size_t r = z0; r <= z0 + static_cast<std::size_t>(house.width); ++r) {
      for (std::size_t c = x0; c <= x0 + static_cast<std::size_t>(house.length); ++c) {
        ground_a[r * kGridSide + c] = kFloorGround;
      }
    }
  }
  f.heights = std::move(heights);
  f.water = std::move(water);
  f.ground_a = std::move(ground_a);
  f.ground_b = std::move(ground_b);

  f.model_names = {"town/kit#v0", "town/kit#v1", "town/kit#v4", "town/kit#v9", "town/kit#v10", "town/kit#v2"};
  for (int m = 0; f.model_names.size() < 24; ++m) f.model_names.push_back("tree/oak-" + std::to_string(m));
  f.placements.resize(f.model_names.size());
  std::size_t placements = 0;
  // What stands on the ground and blocks the way: a tree's trunk, a yard's post or wall end.
  struct Stand {
    double x = 0, z = 0, ground = 0, radius = 0, height = 0;
    std::size_t tree_model = 0;  // a tree's model among the oaks, from 1; 0 for a kit piece
  };
  std::vector<Stand> stands;
  for (std::size_t n = 0; n < 300; ++n) {
    const std::size_t m = n % f.model_names.size();
    FilePlacement p;
    const bool kit = m < 6;
    // Kit pieces stand in the yards 2.5 m before the fronts of the houses below; the trees are scattered.
    p.x = static_cast<std::uint16_t>(kit ? (32 + 8 + 16 * (n % 2) + rnd.next(6)) * 512
                                         : (32 + rnd.next(64)) * 512 + rnd.next(512));
    p.z = static_cast<std::uint16_t>(kit ? (32 + 8 + 16 * ((n / 2) % 2)) * 512 - 1280
                                         : (32 + rnd.next(64)) * 512 + rnd.next(512));
    static_cast<void>(rnd.next(1024));  // a height once drawn here: the trees after it keep their places
    // Everything stands on the ground where it is, rooted 10 cm into it (a baked world plants them so: one
    // floating over a hollow or sunk under a rise reads as a fault of the world).
    const double ground = ground_at(p.x / 512.0 - 32.0, p.z / 512.0 - 32.0);
    p.y = static_cast<std::int32_t>(std::lround((ground - 0.1 - f.base_height) * 256.0));
    p.omitted = 3;
    const auto turn = static_cast<std::int16_t>(rnd.next(20000));
    // Kit pieces are the yards' low walls and posts, at their own size and square to the houses' fronts.
    p.stored = {0, kit ? std::int16_t{0} : turn, 0};
    p.scale_base = kit ? 4096 : 4096 + rnd.next(2048);
    p.dy = static_cast<std::int32_t>(rnd.next(512));
    p.dz = -static_cast<std::int32_t>(rnd.next(512));
    // The houses' block and its yards (the chunk's first 40 m each way) stand clear of trees.
    if (!kit && p.x < (32 + 40) * 512 && p.z < (32 + 40) * 512) continue;
    // Nor does a tree stand in the pond or on its bank.
    if (!kit && pond != nullptr && pond_distance(*pond, p.x / 512.0 - 32.0, p.z / 512.0 - 32.0) < 1.35) continue;
    f.placements[m].push_back(p);
    ++placements;
    const double local_x = p.x / 512.0 - 32.0, local_z = p.z / 512.0 - 32.0;
    const double size = p.scale_base / 4096.0;
    stands.push_back(kit ? Stand{local_x, local_z, ground, 0.25, 1.2, 0}
                         : Stand{local_x, local_z, ground, 0.3 * size, 8.0 * size, m - 5});
  }

  // The town's pieces come after every other placement, untinted, so that the draws above keep their order.
  const ChunkGround ground = ground_at;
  const std::size_t town_pieces = add_town_models(f, ground);
  std::vector<std::array<std::uint8_t, 3>> tints(placements);
  std::vector<std::uint8_t> flags(placements);
  for (std::size_t k = 0; k < placements; ++k) {
    tints[k] = {static_cast<std::uint8_t>(90 + rnd.next(20)), 100, static_cast<std::uint8_t>(95 + rnd.next(10))};
    flags[k] = static_cast<std::uint8_t>(rnd.next(4));
  }
  tints.resize(placements + town_pieces, {100, 100, 100});
  flags.resize(placements + town_pieces, 0);
  f.sections.emplace_back(1, tints_section(tints));

  std::vector<std::optional<std::pair<std::int32_t, std::int32_t>>> cave(kGridCells);
  for (std::size_t r = 40; r < 60; ++r) {
    for (std::size_t c = 30; c < 50; ++c) {
      // No cave runs under the pond: the simulation takes water over a cave for no open water.
      if (pond != nullptr && pond_distance(*pond, static_cast<double>(c), static_cast<double>(r)) < 1.6) continue;
      cave[r * kGridSide + c] = std::pair{12 * 256 + static_cast<int>(c), 16 * 256};
    }
  }
  f.sections.emplace_back(2, cave_section(cave));

  for (const std::uint8_t tag : {3, 4, 6}) {
    FileMesh mesh;
    const std::size_t triangles = tag == 6 ? 60 : 120;
    for (std::size_t t = 0; t < triangles; ++t) {
      const auto x = static_cast<std::int32_t>((t % 16) * 4 * 256);
      const auto z = static_cast<std::int32_t>((t / 16) * 4 * 256);
      // The wall mesh lies under the ground at 12 m. The solids follow the ground 0.2 m under it (one corner
      // up to 0.25 m deeper), so that none shows through it, also where the hills fall below the houses' floor.
      const std::uint32_t dip = rnd.next(256);
      const auto corner = [&](std::int32_t cx, std::int32_t cz, std::uint32_t extra) -> std::array<std::int32_t, 3> {
        if (tag == 6) return {cx, 12 * 256 + static_cast<std::int32_t>(extra), cz};
        const double y = ground_at(cx / 256.0, cz / 256.0) - 0.2 - 0.25 * extra / 256.0;
        return {cx, static_cast<std::int32_t>(std::lround(y * 256.0)), cz};
      };
      mesh.vertices.push_back(corner(x, z, 0));
      mesh.vertices.push_back(corner(x + 1024, z, dip));
      mesh.vertices.push_back(corner(x, z + 1024, 0));
    }
    // The ground mesh leaves out every metre whose four corners lie over the cave layer, where a baked world
    // draws the cave's own solids, and this cave opens nowhere (its roof, at 16 m, lies under the ground):
    // the cave solids close the ground over it with a lid on the ground's own heights, each metre cut as the
    // ground's are, so that no hole shows the sky.
    std::size_t lid = 0;
    if (tag == 3) {
      const std::vector<std::int32_t>& ground = *f.heights;
      const auto vertex = [&](std::size_t k) -> std::array<std::int32_t, 3> {
        return {static_cast<std::int32_t>(k % kGridSide) * 256, ground[k],
                static_cast<std::int32_t>(k / kGridSide) * 256};
      };
      for (std::size_t k = 0; k + kGridSide + 1 < kGridCells; ++k) {
        if (k % kGridSide == kGridSide - 1) continue;
        if (!cave[k] || !cave[k + 1] || !cave[k + kGridSide] || !cave[k + kGridSide + 1]) continue;
        for (const std::size_t step :
             {std::size_t{0}, kGridSide, std::size_t{1}, std::size_t{1}, kGridSide, kGridSide + 1}) {
          mesh.vertices.push_back(vertex(k + step));
        }
        lid += 2;
      }
    }
    mesh.triangle_bytes = std::vector<std::uint8_t>(triangles + lid, static_cast<std::uint8_t>(tag));
    if (tag != 6) {
      // The lid in the full light of its material, the rest shaded.
      mesh.vertex_values = std::vector<std::int8_t>(triangles * 3, -32);
      mesh.vertex_values->resize((triangles + lid) * 3, 64);
    }
    if (tag == 3)
      mesh.vertex_colours = std::vector<std::array<std::uint8_t, 3>>((triangles + lid) * 3, {200, 180, 120});
    f.sections.emplace_back(tag, mesh_section(mesh));
  }
  f.sections.emplace_back(5, flags_section(flags));

  ov_buildings::draws::KitDraws draws;
  for (const ov_buildings::draws::Matrix& frame : typical_house_frames()) {
    draws.frames.push_back(frame);
    add_house_pieces(draws, static_cast<std::uint32_t>(draws.frames.size() - 1));
  }
  open_town_doorways(draws, coord, ground);
  f.sections.emplace_back(7, ov_buildings::sample::write_draws(draws));

  std::vector<FileCollider> colliders;
  std::size_t plain = 0;
  for (std::size_t n = 0; n < 300; ++n) {
    if (n % 4 == 3) {
      // A shaped obstacle is centred on a placement too (the shapes' tops are heights over the sea, so most
      // of them lie under this chunk's ground and block nothing).
      const Stand& stand = stands[(stands.size() / 2 + n) % stands.size()];
      ShapedCollider s;
      s.shape = rnd.next(6);
      static_cast<void>(rnd.next(64 * 4096));
      static_cast<void>(rnd.next(64 * 4096));
      s.x = static_cast<std::int32_t>(std::lround(stand.x * 4096.0));
      s.z = static_cast<std::int32_t>(std::lround(stand.z * 4096.0));
      s.scale = 4096 + rnd.next(4096);
      colliders.push_back(s);
    } else {
      // The plain colliders are the trunks and posts of the placements above, each standing from the
      // ground to its top; every fifth is unbounded, as a baked world marks a tall trunk.
      const Stand& stand = stands[plain++ % stands.size()];
      static_cast<void>(rnd.next(64 * 256));  // places and sizes once drawn here: the props after them keep theirs
      static_cast<void>(rnd.next(64 * 256));
      static_cast<void>(rnd.next(512));
      PlainCollider p;
      p.x = static_cast<std::int32_t>(std::lround(stand.x * 256.0));
      p.z = static_cast<std::int32_t>(std::lround(stand.z * 256.0));
      p.r = static_cast<std::uint64_t>(std::lround(stand.radius * 256.0));
      if (n % 5 == 0) {
        p.t = 0;
      } else {
        static_cast<void>(rnd.next(2048));
        p.t = static_cast<std::uint64_t>(std::lround((stand.ground + stand.height) * 256.0)) + 1;
      }
      p.flags =
          rnd.next(3) | (rnd.next(3) << 2) | (n % 7 == 0 ? (1u << 7) : 0) | (n % 11 == 0 ? (1u << 8) | (1u << 9) : 0);
      // A link of no door: the top bit keeps it outside every door key, so that no door opening lets a body
      // through a trunk.
      p.link = 0x80000000u | static_cast<std::uint32_t>(n);
      p.base = static_cast<std::int32_t>(std::lround((stand.ground - 0.1) * 256.0));
      p.edge_a = 23170;
      p.edge_b = -23170;
      p.edge_length = 8192;
      p.edge_flag = 1;
      colliders.push_back(p);
    }
  }
  add_house_walls(colliders, coord);
  f.sections.emplace_back(10, colliders_section(colliders, true));

  std::vector<FileProp> props;
  for (std::uint32_t n = 0; n < 60; ++n) {
    FileProp p;
    p.kind = static_cast<std::uint8_t>(n % chunk_data::kPropKindCount);
    p.id = 100 + n;
    p.x = static_cast<std::int32_t>(rnd.next(64 * 256));
    p.y = 20 * 256;
    p.z = static_cast<std::int32_t>(rnd.next(64 * 256));
    p.payload = sample_payload(static_cast<chunk_data::PropKind>(p.kind), rnd);
    props.push_back(std::move(p));
  }
  // Every tree of the wood is a tree prop too, at its placement's point: its trunk's radius and its height,
  // as a baked world lists them for what lives in and about trees. Odd and even oaks are the two kinds.
  std::uint32_t tree_id = 100 + static_cast<std::uint32_t>(props.size());
  for (const Stand& stand : stands) {
    if (stand.tree_model == 0) continue;
    FileProp p;
    p.kind = static_cast<std::uint8_t>(chunk_data::PropKind::Tree);
    p.id = tree_id++;
    p.x = static_cast<std::int32_t>(std::lround(stand.x * 256.0));
    p.y = static_cast<std::int32_t>(std::lround(stand.ground * 256.0));
    p.z = static_cast<std::int32_t>(std::lround(stand.z * 256.0));
    ChunkBytes payload;
    payload.u8(stand.tree_model % 2 == 1 ? 2 : 0)
        .varint(static_cast<std::uint64_t>(std::lround(stand.radius * 256.0)))
        .varint(static_cast<std::uint64_t>(std::lround(stand.height * 256.0)));
    p.payload = payload.take();
    props.push_back(std::move(p));
  }
  add_town_doors(props, coord, ground);
  add_household_chests(props, coord, ground_at);
  f.sections.emplace_back(9, props_section(props));

  std::vector<chunk_data::Inside> insides(6);
  for (std::size_t n = 0; n < insides.size(); ++n) {
    chunk_data::Inside& inside = insides[n];
    inside.key = static_cast<std::uint32_t>(1000 + n);
    if (n % 2 == 0) {
      ov_buildings::draws::KitDraws own;
      own.frames.push_back(ov_buildings::sample::translation(2, 0, 2));
      ov_buildings::sample::add_box(own, 0, {4, 3, 4, 0, 1.5f, 0}, 2);
      inside.kit_draws = std::make_shared<const ov_buildings::draws::KitDraws>(std::move(own));
    }
    for (int k = 0; k < 8; ++k) inside.placements.push_back(inside_placement(rnd, 24));
    chunk_data::InsideGroup group{7, {10, 21, 12}, 0.5f, {}};
    for (int k = 0; k < 3; ++k) group.placements.push_back(inside_placement(rnd, 24));
    inside.groups.push_back(std::move(group));
    inside.marks.push_back({{11, 21, 13}, {1, 2, 3, 4}});
    if (n % 3 == 0) inside.extra = std::array<float, 6>{1, 2, 3, 4, 5, 6};
  }
  add_town_insides(insides, f, ground);
  f.sections.emplace_back(11, insides_section(insides));
  return f;
}

}  // namespace

}  // namespace ov_world::sample
