/*
 * Turns a kit draw list into the compact bytes that `read_draws` takes. `write_draws` emits
 * frames, transforms, templates, cut sets and draws in that order, each section behind a varint
 * count, and passes each draw to `write_draw`. The bytes are collected in a `CompactBytes`, whose
 * append methods return the object itself, so a chain of calls reads in the order of the coded
 * fields. Indices are written as given, without a test against the lists they point into.
 */
#include "ov_buildings/sample/draws_writer.hpp"

#include "ov_base/numeric.hpp"

#include <bit>
#include <type_traits>
#include <variant>

namespace ov_buildings::sample {
namespace {

// Appends the value's bytes, lowest first, whatever the machine's own byte order. The shift works
// on the unsigned form, so a negative value keeps its two's complement bits: the 16-bit -2 is
// 0xFFFE and gives FE FF.
template <class T>
void append_le(std::vector<std::uint8_t>& out, T value) {
  using U = std::make_unsigned_t<T>;
  const U bits = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

}  // namespace

CompactBytes& CompactBytes::varint(std::uint64_t value) {
  // Seven bits per byte, lowest group first, with the top bit set on every byte but the last. 300
  // gives AC 02: its low seven bits 0x2C with the top bit set, then 300 >> 7 = 2. Zero still takes
  // one byte.
  while (value >= 0x80) {
    bytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<std::uint8_t>(value));
  return *this;
}

CompactBytes& CompactBytes::u8(std::uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

CompactBytes& CompactBytes::u16(std::uint16_t value) {
  append_le(bytes_, value);
  return *this;
}

CompactBytes& CompactBytes::i16(std::int16_t value) {
  append_le(bytes_, value);
  return *this;
}

CompactBytes& CompactBytes::f32(float value) {
  append_le(bytes_, std::bit_cast<std::uint32_t>(value));
  return *this;
}

CompactBytes& CompactBytes::f64(double value) {
  append_le(bytes_, std::bit_cast<std::uint64_t>(value));
  return *this;
}

CompactBytes& CompactBytes::factor(float value) {
  // 0.25 becomes 2048. Negative factors end at 0, and 8.0 would be 65536, so it is held at 65535,
  // just below 8.
  return u16(ov_base::saturating_cast<std::uint16_t>(ov_base::round_half_away(static_cast<double>(value) * 8192.0)));
}

CompactBytes& CompactBytes::level(float value) {
  // -3.5 becomes -3500; the range is -32.768 to 32.767.
  return i16(ov_base::saturating_cast<std::int16_t>(ov_base::round_half_away(static_cast<double>(value) * 1000.0)));
}

CompactBytes& CompactBytes::point(const draws::Point& p) {
  for (float c : p) f32(c);
  return *this;
}

CompactBytes& CompactBytes::matrix(const draws::Matrix& m) {
  for (float c : m) f32(c);
  return *this;
}

CompactBytes& CompactBytes::raw(const std::vector<std::uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

void write_draw(CompactBytes& out, const draws::KitDraw& draw) {
  // The kind byte is the variant's index, so reordering the alternatives of `KitShape` would
  // change the coding.
  out.u8(static_cast<std::uint8_t>(draw.shape.index()));
  out.varint(draw.frame).varint(draw.cut_set).u8(draw.surface);
  for (float f : draw.factors) out.factor(f);
  out.level(draw.level);
  std::visit(
      [&out](const auto& shape) {
        using S = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<S, draws::Template>) {
          // 0 stands for no template, so index n is written as n + 1. Widening before the addition
          // keeps a large index from wrapping round to 0.
          out.varint(shape.template_index ? std::uint64_t{*shape.template_index} + 1 : 0);
          // Bit 0 announces the pair and bit 1 the box; with both the byte is 3, and the pair
          // comes first.
          out.u8(static_cast<std::uint8_t>((shape.pair ? 1 : 0) | (shape.box ? 2 : 0)));
          if (shape.pair) {
            for (float c : *shape.pair) {
              // Steps of 1/32 in one byte: 0.5 becomes 16, and the largest value is 255 / 32 =
              // 7.96875.
              out.u8(ov_base::saturating_cast<std::uint8_t>(ov_base::round_half_away(static_cast<double>(c) * 32.0)));
            }
          }
          if (shape.box) {
            for (float c : *shape.box) out.f32(c);
          }
          out.varint(shape.transform);
        } else if constexpr (std::is_same_v<S, draws::Strip>) {
          // The count is a single byte, so a strip must have at most 255 points; the same holds
          // for a path.
          out.varint(shape.transform).u8(static_cast<std::uint8_t>(shape.points.size()));
          for (const draws::Point& p : shape.points) out.point(p);
          out.f32(shape.width);
        } else if constexpr (std::is_same_v<S, draws::Quad>) {
          out.varint(shape.transform);
          for (const draws::Point& p : shape.corners) out.point(p);
          out.u8(shape.flag ? 1 : 0);
        } else if constexpr (std::is_same_v<S, draws::Slab>) {
          out.varint(shape.transform);
          for (const draws::Point& p : shape.corners) out.point(p);
          out.f32(shape.a).f32(shape.b);
        } else if constexpr (std::is_same_v<S, draws::Path>) {
          out.varint(shape.transform).u8(static_cast<std::uint8_t>(shape.points.size()));
          for (const draws::Point64& p : shape.points) {
            for (double c : p) out.f64(c);
          }
          // Path values stay 64-bit and unrounded, and the v offset goes before the u offset.
          out.f64(shape.course_height).f64(shape.lip).f64(shape.spare).f64(shape.v_offset).f64(shape.u_offset);
        } else {
          // Only the vertices get a count. The number of codes follows from it, so four vertices
          // are followed by one code, and surplus codes are left out.
          out.varint(shape.vertices.size());
          for (const draws::KitVertex& v : shape.vertices) {
            out.point(v.position).f32(v.a).f32(v.b);
            for (float f : v.factors) out.factor(f);
            out.level(v.level);
          }
          // The coding holds exactly one code per whole triangle; missing codes are written as 0.
          for (std::size_t t = 0; t < shape.vertices.size() / 3; ++t) {
            out.u8(t < shape.triangle_codes.size() ? shape.triangle_codes[t] : 0);
          }
        }
      },
      draw.shape);
}

std::vector<std::uint8_t> write_draws(const draws::KitDraws& list) {
  CompactBytes out;
  out.varint(list.frames.size());
  for (const draws::Matrix& m : list.frames) out.matrix(m);
  out.varint(list.transforms.size());
  for (const draws::Matrix& m : list.transforms) out.matrix(m);
  out.varint(list.templates.size());
  for (const auto& points : list.templates) {
    out.varint(points.size());
    for (const draws::Point& p : points) out.point(p);
  }
  out.varint(list.cut_sets.size());
  for (const auto& cuts : list.cut_sets) {
    out.varint(cuts.size());
    for (const draws::Cut& c : cuts) out.f32(c.x0).f32(c.z0).f32(c.x1).f32(c.z1).f32(c.y_min).f32(c.y_max);
  }
  out.varint(list.draws.size());
  for (const draws::KitDraw& draw : list.draws) write_draw(out, draw);
  return out.take();
}

}  // namespace ov_buildings::sample
