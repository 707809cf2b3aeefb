/*
 * Writes and reads `KitDraws` in the fixed-width coding. `write_kit_draws` puts out frames,
 * transforms, templates, cut sets and then draws, and `read_kit_draws` takes them back in that
 * order through one shared `Reader`, whose position links the read functions. Nothing in the
 * stream names a field, so a change in the order or width of a write needs the same change in the
 * matching read. A failed read ends the decoding with its error text.
 */
#include "ov_buildings/draws_wire.hpp"

#include "ov_base/try.hpp"

#include <fmt/format.h>

#include <bit>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

namespace ov_buildings::draws {
namespace {

using ov_platform::wire::Reader;
using ov_platform::wire::Writer;
using Error = std::unexpected<std::string>;

// The fixed-size tables are copied as single blocks: their memory image is their wire form.
static_assert(sizeof(Matrix) == 48 && std::is_trivially_copyable_v<Matrix>);
static_assert(sizeof(Point) == 12 && std::is_trivially_copyable_v<Point>);
static_assert(sizeof(Point64) == 24 && std::is_trivially_copyable_v<Point64>);
// 36 = 12 + 4 + 4 + 12 + 4. `write_shape` hands vertices over as whole records, while
// `read_kit_vertex` takes them field by field, so the member order of `KitVertex` must match that
// function; this size test would not notice two swapped members.
static_assert(sizeof(KitVertex) == 36 && std::is_trivially_copyable_v<KitVertex>);

std::expected<float, std::string> read_f32_bits(Reader& in) {
  // The bits are taken as they are: 0x3f800000 becomes 1.0f, and infinities and NaNs pass without
  // a range test.
  OV_TRY(auto raw, in.read_u32());
  return std::bit_cast<float>(raw);
}

std::expected<double, std::string> read_f64_bits(Reader& in) {
  OV_TRY(auto raw, in.read_u64());
  return std::bit_cast<double>(raw);
}

// Reserves room for `count` items of `item_size` bytes only when the bytes left could hold them, so that a
// count that passed the length test (bounded by bytes, not items) cannot reserve more than the input.
template <class T>
void reserve_bounded(std::vector<T>& items, std::uint64_t count, const Reader& in, std::uint64_t item_size) {
  // Dividing avoids an overflow of `count * item_size`, and `item_size` must not be zero. With 100
  // bytes left and items of 36, a count of 2 is reserved and a count of 3 is not; the vector then
  // grows as items arrive, until a read runs out of bytes.
  if (count <= in.remaining() / item_size) items.reserve(static_cast<std::size_t>(count));
}

void write_point(const Point& p, Writer& out) {
  for (float c : p) out.write_f32(c);
}

void write_shape(const KitShape& shape, Writer& out) {
  // The alternative's position in `KitShape` is the kind byte, so reordering the variant renumbers
  // the kinds, and the `switch` in `read_kit_shape` has to follow.
  out.write_u8(static_cast<std::uint8_t>(shape.index()));
  std::visit(
      [&out](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, Template>) {
          // Each optional is a presence byte, followed by its value when set: a bare template
          // takes 3 + 4 = 7 bytes, a full one 5 + 25 + 9 + 4 = 43. Index 0 names the first
          // template here, as absence has its own byte.
          out.write_u8(s.template_index ? 1 : 0);
          if (s.template_index) out.write_u32(*s.template_index);
          out.write_u8(s.box ? 1 : 0);
          if (s.box) {
            for (float c : *s.box) out.write_f32(c);
          }
          out.write_u8(s.pair ? 1 : 0);
          if (s.pair) {
            for (float c : *s.pair) out.write_f32(c);
          }
          out.write_u32(s.transform);
        } else if constexpr (std::is_same_v<S, Strip>) {
          out.write_u32(s.transform);
          out.write_counted_records(std::span(s.points));
          out.write_f32(s.width);
        } else if constexpr (std::is_same_v<S, Quad>) {
          out.write_u32(s.transform);
          // No count goes out, since a face has four corners and `read_corners` reads exactly that
          // many.
          out.write_records(std::span(s.corners));
          out.write_u8(s.flag ? 1 : 0);
        } else if constexpr (std::is_same_v<S, Slab>) {
          out.write_u32(s.transform);
          out.write_records(std::span(s.corners));
          out.write_f32(s.a);
          out.write_f32(s.b);
        } else if constexpr (std::is_same_v<S, Path>) {
          out.write_u32(s.transform);
          out.write_counted_records(std::span(s.points));
          for (double v : {s.course_height, s.lip, s.spare, s.v_offset, s.u_offset}) out.write_f64(v);
        } else {
          out.write_counted_records(std::span(s.vertices));
          // `read_mesh` expects the codes behind a length of their own; unlike in the compact
          // coding, their number is not derived from the vertex count.
          out.write_bytes(s.triangle_codes);
        }
      },
      shape);
}

std::expected<Template, std::string> read_template(Reader& in) {
  Template shape;
  OV_TRY(auto has_template, in.read_u8());
  // Any non-zero byte counts as present, though `write_shape` puts out just 0 or 1.
  if (has_template != 0) {
    OV_TRY(auto index, in.read_u32());
    shape.template_index = index;
  }
  OV_TRY(auto has_box, in.read_u8());
  if (has_box != 0) {
    Box box{};
    for (float& c : box) {
      OV_TRY(auto value, read_f32_bits(in));
      c = value;
    }
    shape.box = box;
  }
  OV_TRY(auto has_pair, in.read_u8());
  if (has_pair != 0) {
    std::array<float, 2> pair{};
    for (float& c : pair) {
      OV_TRY(auto value, read_f32_bits(in));
      c = value;
    }
    shape.pair = pair;
  }
  OV_TRY(auto transform, in.read_u32());
  shape.transform = transform;
  return shape;
}

std::expected<Path, std::string> read_path(Reader& in) {
  Path shape;
  OV_TRY(auto transform, in.read_u32());
  shape.transform = transform;
  OV_TRY(auto count, in.read_len());
  OV_TRY(auto points, in.read_records<Point64>(count));
  shape.points = std::move(points);
  // Same order as the list in `write_shape`. `spare` has to be read too, or the two offsets after
  // it would take the wrong eight bytes.
  for (double* field : {&shape.course_height, &shape.lip, &shape.spare, &shape.v_offset, &shape.u_offset}) {
    OV_TRY(auto value, read_f64_bits(in));
    *field = value;
  }
  return shape;
}

std::expected<Mesh, std::string> read_mesh(Reader& in) {
  Mesh shape;
  OV_TRY(auto count, in.read_len());
  // The `static_assert` on `KitVertex` makes its memory size also the number of bytes a vertex
  // takes here, so the bound is exact.
  reserve_bounded(shape.vertices, count, in, sizeof(KitVertex));
  for (std::uint64_t i = 0; i < count; ++i) {
    OV_TRY(auto vertex, read_kit_vertex(in));
    shape.vertices.push_back(vertex);
  }
  OV_TRY(auto code_count, in.read_len());
  OV_TRY(auto codes, in.read_bytes(code_count));
  shape.triangle_codes = std::move(codes);
  return shape;
}

std::expected<KitDraw, std::string> read_kit_draw(Reader& in) {
  KitDraw draw;
  OV_TRY(auto frame, in.read_u32());
  OV_TRY(auto cut_set, in.read_u32());
  OV_TRY(auto surface, in.read_u8());
  // The factors are three floats like a point, so `read_point` serves for them, as `write_point`
  // does on the writing side.
  OV_TRY(auto factors, read_point(in));
  OV_TRY(auto level, read_f32_bits(in));
  OV_TRY(auto shape, read_kit_shape(in));
  draw.frame = frame;
  draw.cut_set = cut_set;
  draw.surface = surface;
  draw.factors = factors;
  draw.level = level;
  draw.shape = std::move(shape);
  return draw;
}

}  // namespace

void write_kit_draws(const KitDraws& list, Writer& out) {
  out.write_counted_records(std::span(list.frames));
  out.write_counted_records(std::span(list.transforms));
  // Templates and cut sets are lists of lists: an outer count, then for each entry its own count
  // and its items.
  out.write_len(list.templates.size());
  for (const std::vector<Point>& points : list.templates) out.write_counted_records(std::span(points));
  out.write_len(list.cut_sets.size());
  for (const std::vector<Cut>& cuts : list.cut_sets) {
    out.write_len(cuts.size());
    for (const Cut& c : cuts) {
      for (float v : {c.x0, c.z0, c.x1, c.z1, c.y_min, c.y_max}) out.write_f32(v);
    }
  }
  out.write_len(list.draws.size());
  for (const KitDraw& draw : list.draws) {
    out.write_u32(draw.frame);
    out.write_u32(draw.cut_set);
    out.write_u8(draw.surface);
    write_point(draw.factors, out);
    out.write_f32(draw.level);
    write_shape(draw.shape, out);
  }
}

std::expected<std::vector<Matrix>, std::string> read_matrices(Reader& in) {
  OV_TRY(auto count, in.read_len());
  return in.read_records<Matrix>(count);
}

std::expected<std::vector<Point>, std::string> read_points(Reader& in) {
  OV_TRY(auto count, in.read_len());
  return in.read_records<Point>(count);
}

std::expected<Point, std::string> read_point(Reader& in) {
  Point p{};
  for (float& c : p) {
    OV_TRY(auto value, read_f32_bits(in));
    c = value;
  }
  return p;
}

std::expected<std::array<Point, 4>, std::string> read_corners(Reader& in) {
  std::array<Point, 4> corners{};
  for (Point& p : corners) {
    OV_TRY(auto point, read_point(in));
    p = point;
  }
  return corners;
}

std::expected<std::vector<Cut>, std::string> read_cut_list(Reader& in) {
  OV_TRY(auto count, in.read_len());
  std::vector<Cut> cuts;
  // A cut is six floats, 6 * 4 = 24 bytes, read below in the order in which `write_kit_draws`
  // lists them.
  reserve_bounded(cuts, count, in, 24);
  for (std::uint64_t i = 0; i < count; ++i) {
    Cut cut;
    for (float* field : {&cut.x0, &cut.z0, &cut.x1, &cut.z1, &cut.y_min, &cut.y_max}) {
      OV_TRY(auto value, read_f32_bits(in));
      *field = value;
    }
    cuts.push_back(cut);
  }
  return cuts;
}

std::expected<KitVertex, std::string> read_kit_vertex(Reader& in) {
  KitVertex v;
  OV_TRY(auto position, read_point(in));
  OV_TRY(auto a, read_f32_bits(in));
  OV_TRY(auto b, read_f32_bits(in));
  OV_TRY(auto factors, read_point(in));
  OV_TRY(auto level, read_f32_bits(in));
  v.position = position;
  v.a = a;
  v.b = b;
  v.factors = factors;
  v.level = level;
  return v;
}

std::expected<KitShape, std::string> read_kit_shape(Reader& in) {
  OV_TRY(auto kind, in.read_u8());
  switch (kind) {
    case 0: {
      OV_TRY(auto shape, read_template(in));
      return shape;
    }
    case 1: {
      Strip shape;
      OV_TRY(auto transform, in.read_u32());
      OV_TRY(auto points, read_points(in));
      OV_TRY(auto width, read_f32_bits(in));
      shape.transform = transform;
      shape.points = std::move(points);
      shape.width = width;
      return shape;
    }
    case 2: {
      Quad shape;
      OV_TRY(auto transform, in.read_u32());
      OV_TRY(auto corners, read_corners(in));
      OV_TRY(auto flag, in.read_bool());
      shape.transform = transform;
      shape.corners = corners;
      shape.flag = flag;
      return shape;
    }
    case 3: {
      Slab shape;
      OV_TRY(auto transform, in.read_u32());
      OV_TRY(auto corners, read_corners(in));
      OV_TRY(auto a, read_f32_bits(in));
      OV_TRY(auto b, read_f32_bits(in));
      shape.transform = transform;
      shape.corners = corners;
      shape.a = a;
      shape.b = b;
      return shape;
    }
    case 4: {
      OV_TRY(auto shape, read_path(in));
      return shape;
    }
    case 5: {
      OV_TRY(auto shape, read_mesh(in));
      return shape;
    }
    default:
      // An unknown kind has to end the decoding, because without its layout there is no telling
      // where the next draw starts. Kind 6 gives the text `shape 6?`.
      return Error(fmt::format("shape {}?", kind));
  }
}

// Leaves `in` just past the last draw and does not ask for the end of the input, so the caller can
// read on from there.
std::expected<KitDraws, std::string> read_kit_draws(Reader& in) {
  KitDraws list;
  OV_TRY(auto frames, read_matrices(in));
  list.frames = std::move(frames);
  OV_TRY(auto transforms, read_matrices(in));
  list.transforms = std::move(transforms);

  OV_TRY(auto template_count, in.read_len());
  // A template with no points still has its own count, so the bound reckons 8 bytes an entry and
  // not a point's 12: with 80 bytes left, up to 10 entries are reserved.
  reserve_bounded(list.templates, template_count, in, 8);
  for (std::uint64_t i = 0; i < template_count; ++i) {
    OV_TRY(auto points, read_points(in));
    list.templates.push_back(std::move(points));
  }

  OV_TRY(auto cut_set_count, in.read_len());
  reserve_bounded(list.cut_sets, cut_set_count, in, 8);
  for (std::uint64_t i = 0; i < cut_set_count; ++i) {
    OV_TRY(auto cuts, read_cut_list(in));
    list.cut_sets.push_back(std::move(cuts));
  }

  OV_TRY(auto draw_count, in.read_len());
  // The smallest draw is a `Template` with no optional fields: 4 + 4 + 1 + 12 + 4 + 1 + 3 + 4 bytes.
  reserve_bounded(list.draws, draw_count, in, 33);
  for (std::uint64_t i = 0; i < draw_count; ++i) {
    OV_TRY(auto draw, read_kit_draw(in));
    list.draws.push_back(std::move(draw));
  }
  return list;
}

}  // namespace ov_buildings::draws
