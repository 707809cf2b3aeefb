/*
 * Decodes the bytes of a kit-draws body into a KitDraws, or gives a text saying why the body is
 * refused. read_body reads frames, transforms, templates and cut sets before the draws, because
 * each draw's indices are checked against those lists. The readers are templates over a cursor:
 * read_draws runs them with QuickCursor first, and on a refusal runs them again from the first
 * byte with Cursor to get the text. Both cursors must therefore accept the same bytes and give the
 * same values, so a change to one needs the same change in the other.
 */
#include "ov_buildings/draws.hpp"

#include "ov_base/bytes.hpp"
#include "ov_base/try.hpp"
#include "ov_buildings/internal/draws_checked.hpp"

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <utility>

namespace ov_buildings::draws {
namespace {

using Error = std::unexpected<std::string>;

// A forward-only cursor over one kit-draws body. Every read checks the bytes left first.
class Cursor {
 public:
  using Failure = std::string;

  // Borrows the bytes, which must outlive the cursor.
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t pos() const { return pos_; }
  // Cannot wrap below zero, since pos_ advances only after a check that the bytes are there.
  std::uint64_t left() const { return bytes_.size() - pos_; }

  // Reads seven bits from each byte, lowest group first, while the high bit says that more follow.
  // Bytes 0xAC 0x02 give 44 + (2 << 7) = 300.
  std::expected<std::uint64_t, std::string> varint() {
    std::uint64_t value = 0;
    for (int i = 0; i < 10; ++i) {
      if (left() == 0) return Error(truncated(pos_));
      const std::uint8_t byte = bytes_[pos_++];
      // The tenth byte only has room for bit 63; its other bits are dropped.
      value |= static_cast<std::uint64_t>(byte & 0x7f) << (7 * i);
      if ((byte & 0x80) == 0) return value;
    }
    // Reached when ten bytes in a row ask for another, so the position named is the one after the
    // tenth.
    return Error(fmt::format("varint too long at byte {}", pos_));
  }

  std::expected<std::uint8_t, std::string> u8() {
    if (left() < 1) return Error(truncated(pos_));
    return bytes_[pos_++];
  }

  // Reinterprets the bits without a range check, so infinities and NaNs pass through as values.
  std::expected<float, std::string> f32() {
    auto raw = take<std::uint32_t>();
    if (!raw) return Error(std::move(raw.error()));
    return std::bit_cast<float>(*raw);
  }

  std::expected<double, std::string> f64() {
    auto raw = take<std::uint64_t>();
    if (!raw) return Error(std::move(raw.error()));
    return std::bit_cast<double>(*raw);
  }

  // A colour factor: unsigned 16 bits in steps of 1/8192.
  std::expected<float, std::string> factor() {
    // 8192 gives 1.0, and the largest raw value, 65535, gives just under 8.
    auto raw = take<std::uint16_t>();
    if (!raw) return Error(std::move(raw.error()));
    return static_cast<float>(*raw) / 8192.0f;
  }

  // A level: signed 16 bits in steps of 1/1000.
  std::expected<float, std::string> level() {
    auto raw = take<std::uint16_t>();
    if (!raw) return Error(std::move(raw.error()));
    // The raw bits are read as two's complement: 0xFA24 is -1500, which gives -1.5.
    return static_cast<float>(std::bit_cast<std::int16_t>(*raw)) / 1000.0f;
  }

  // Refuses a list count that the rest of the body could not hold at `element_size` bytes an element.
  std::expected<void, std::string> check_count(std::uint64_t count, std::uint64_t element_size) const {
    // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
    // overflowing and passing. With 100 bytes left and 48 an element, 2 pass and 3 are refused.
    // The size is a minimum, so the reads that follow still check for themselves.
    if (count > left() / element_size) {
      return Error(fmt::format("{} items at byte {}: more than the section holds", count, pos_));
    }
    return {};
  }

 private:
  static std::string truncated(std::uint64_t at) { return fmt::format("truncated at byte {}", at); }

  // Takes a little-endian unsigned value of sizeof(T) bytes.
  template <class T>
  std::expected<T, std::string> take() {
    // The position stays put on a refusal, so the message names the byte where the value starts.
    if (left() < sizeof(T)) return Error(truncated(pos_));
    const T value = ov_base::load_le<T>(bytes_.data() + pos_);
    pos_ += sizeof(T);
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
};

// `Cursor`'s reads without their texts, for the first pass over a body: the same values, refused at the
// same bytes, but a refusal is an empty error and the place a pointer, so no read builds a string or goes
// through memory. Only a body it refuses is read again through `Cursor`, which gives the text.
class QuickCursor {
 public:
  // A refusal, made from whatever text a reader's own check gives, and dropped.
  struct Failure {
    Failure() = default;
    // Deliberately not explicit: the shared readers return an unexpected string, and this
    // conversion lets the same return statement compile for both cursors.
    Failure(const std::string&) {}
  };
  template <class T>
  using Result = std::expected<T, Failure>;

  // An empty span makes the three pointers equal, so the first read is refused.
  explicit QuickCursor(std::span<const std::uint8_t> bytes)
      : begin_(bytes.data()), at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  std::uint64_t pos() const { return static_cast<std::uint64_t>(at_ - begin_); }
  std::uint64_t left() const { return static_cast<std::uint64_t>(end_ - at_); }

  [[gnu::always_inline]] Result<std::uint64_t> varint() {
    // Values below 128 take a single byte and skip the loop. A larger value, or no bytes at all,
    // falls through to it.
    if (at_ < end_ && *at_ < 0x80) [[likely]]
      return *at_++;
    std::uint64_t value = 0;
    // Works on a copy of the place and stores it only once the last byte is found. After a refusal
    // at_ thus differs from where Cursor would stand, which does not matter because this cursor is
    // then given up.
    const std::uint8_t* at = at_;
    for (int i = 0; i < 10; ++i) {
      if (at == end_) return std::unexpected(Failure{});
      const std::uint8_t byte = *at++;
      value |= static_cast<std::uint64_t>(byte & 0x7f) << (7 * i);
      if ((byte & 0x80) == 0) {
        at_ = at;
        return value;
      }
    }
    return std::unexpected(Failure{});
  }
  [[gnu::always_inline]] Result<std::uint8_t> u8() {
    if (at_ == end_) return std::unexpected(Failure{});
    return *at_++;
  }
  [[gnu::always_inline]] Result<float> f32() {
    if (left() < 4) return std::unexpected(Failure{});
    const float value = std::bit_cast<float>(ov_base::load_le<std::uint32_t>(at_));
    at_ += 4;
    return value;
  }
  [[gnu::always_inline]] Result<double> f64() {
    if (left() < 8) return std::unexpected(Failure{});
    const double value = std::bit_cast<double>(ov_base::load_le<std::uint64_t>(at_));
    at_ += 8;
    return value;
  }
  [[gnu::always_inline]] Result<float> factor() {
    if (left() < 2) return std::unexpected(Failure{});
    const float value = static_cast<float>(ov_base::load_le<std::uint16_t>(at_)) / 8192.0f;
    at_ += 2;
    return value;
  }
  [[gnu::always_inline]] Result<float> level() {
    if (left() < 2) return std::unexpected(Failure{});
    // Loading as signed gives the same value as Cursor's unsigned load and bit cast.
    const float value = static_cast<float>(ov_base::load_le<std::int16_t>(at_)) / 1000.0f;
    at_ += 2;
    return value;
  }
  Result<void> check_count(std::uint64_t count, std::uint64_t element_size) const {
    // Has to stay the same test as Cursor's, or the two passes would disagree on which bodies are
    // valid.
    if (count > left() / element_size) return std::unexpected(Failure{});
    return {};
  }

 private:
  const std::uint8_t* begin_;
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

// The readers below are written once for both cursors; `Result<In, T>` is what a step over cursor `In` gives.
template <class In, class T>
using Result = std::expected<T, typename In::Failure>;

// Reads the coordinates in order, and a failed read ends the function with that read's error.
template <class In>
[[gnu::always_inline]] inline Result<In, Point> read_point(In& in) {
  Point p{};
  for (float& c : p) {
    OV_TRY(auto value, in.f32());
    c = value;
  }
  return p;
}

template <class In>
[[gnu::always_inline]] inline Result<In, Matrix> read_matrix(In& in) {
  Matrix m{};
  for (float& c : m) {
    OV_TRY(auto value, in.f32());
    c = value;
  }
  return m;
}

template <class In>
Result<In, std::array<Point, 4>> read_corners(In& in) {
  std::array<Point, 4> corners{};
  for (Point& p : corners) {
    OV_TRY(auto point, read_point(in));
    p = point;
  }
  return corners;
}

template <class In>
Result<In, std::vector<Matrix>> read_matrices(In& in) {
  OV_TRY(auto count, in.varint());
  // 48 bytes are the twelve 4-byte floats of one matrix.
  OV_CHECK(in.check_count(count, 48));
  std::vector<Matrix> matrices;
  matrices.reserve(static_cast<std::size_t>(count));  // checked against the bytes left above
  for (std::uint64_t i = 0; i < count; ++i) {
    OV_TRY(auto m, read_matrix(in));
    matrices.push_back(m);
  }
  return matrices;
}

// Reads an index varint that must lie below `limit`.
template <class In>
[[gnu::always_inline]] inline Result<In, std::uint32_t> read_index(In& in, std::size_t limit) {
  OV_TRY(auto value, in.varint());
  // An empty list refuses every index, 0 included. The position in the text is the one after the
  // varint.
  if (value >= limit) return Error(fmt::format("index {} of {} at byte {}", value, limit, in.pos()));
  return static_cast<std::uint32_t>(value);
}

// Expects `list` to hold its templates and transforms already. The transform index comes first in
// kinds 1 to 4 but last in kind 0, and kind 5 has none.
template <class In>
Result<In, KitShape> read_shape(In& in, std::uint8_t kind, const KitDraws& list) {
  switch (kind) {
    case 0: {
      Template shape;
      OV_TRY(auto t, in.varint());
      // Zero means no template and others count from one, so the list's size is itself valid: with
      // 3 templates, 1 to 3 become indices 0 to 2 and 4 is refused.
      if (t > list.templates.size()) return Error(fmt::format("template {} of {}", t, list.templates.size()));
      if (t != 0) shape.template_index = static_cast<std::uint32_t>(t - 1);
      // Bit 0 announces the pair and bit 1 the box, stored in that order when both are present.
      // The other bits are ignored.
      OV_TRY(auto flags, in.u8());
      if (flags & 1) {
        std::array<float, 2> pair{};
        for (float& c : pair) {
          OV_TRY(auto raw, in.u8());
          // Steps of 1/32 in one byte: 16 gives 0.5 and 255 gives about 7.97.
          c = static_cast<float>(raw) / 32.0f;
        }
        shape.pair = pair;
      }
      if (flags & 2) {
        Box box{};
        for (float& c : box) {
          OV_TRY(auto value, in.f32());
          c = value;
        }
        shape.box = box;
      }
      OV_TRY(auto transform, read_index(in, list.transforms.size()));
      shape.transform = transform;
      return shape;
    }
    case 1: {
      Strip shape;
      OV_TRY(auto transform, read_index(in, list.transforms.size()));
      shape.transform = transform;
      OV_TRY(auto count, in.u8());
      shape.points.reserve(count);  // at most 255
      for (int i = 0; i < count; ++i) {
        OV_TRY(auto p, read_point(in));
        shape.points.push_back(p);
      }
      OV_TRY(auto width, in.f32());
      shape.width = width;
      return shape;
    }
    case 2: {
      Quad shape;
      OV_TRY(auto transform, read_index(in, list.transforms.size()));
      shape.transform = transform;
      OV_TRY(auto corners, read_corners(in));
      shape.corners = corners;
      OV_TRY(auto flag, in.u8());
      // Any byte other than zero counts as true.
      shape.flag = flag != 0;
      return shape;
    }
    case 3: {
      Slab shape;
      OV_TRY(auto transform, read_index(in, list.transforms.size()));
      shape.transform = transform;
      OV_TRY(auto corners, read_corners(in));
      shape.corners = corners;
      OV_TRY(auto a, in.f32());
      OV_TRY(auto b, in.f32());
      shape.a = a;
      shape.b = b;
      return shape;
    }
    case 4: {
      Path shape;
      OV_TRY(auto transform, read_index(in, list.transforms.size()));
      shape.transform = transform;
      OV_TRY(auto count, in.u8());
      shape.points.reserve(count);  // at most 255
      for (int i = 0; i < count; ++i) {
        // Path points are stored as doubles, 8 bytes a coordinate, unlike the 4-byte floats of the
        // other shapes.
        Point64 p{};
        for (double& c : p) {
          OV_TRY(auto value, in.f64());
          c = value;
        }
        shape.points.push_back(p);
      }
      // The order of this array is the order of the values in the body, so it must not be
      // rearranged to suit the struct.
      double* fields[] = {&shape.course_height, &shape.lip, &shape.spare, &shape.v_offset, &shape.u_offset};
      for (double* field : fields) {
        OV_TRY(auto value, in.f64());
        *field = value;
      }
      return shape;
    }
    default: {  // 5, the only kind left after the caller's test
      Mesh shape;
      OV_TRY(auto count, in.varint());
      // 28 bytes a vertex: 12 for the position, 8 for a and b, 6 for three factors and 2 for the
      // level.
      OV_CHECK(in.check_count(count, 28));
      shape.vertices.resize(count);
      for (KitVertex& v : shape.vertices) {
        OV_TRY(auto position, read_point(in));
        OV_TRY(auto a, in.f32());
        OV_TRY(auto b, in.f32());
        v.position = position;
        v.a = a;
        v.b = b;
        for (float& f : v.factors) {
          OV_TRY(auto value, in.factor());
          f = value;
        }
        OV_TRY(auto level, in.level());
        v.level = level;
      }
      // One code for each whole triangle, stored after the last vertex. Seven vertices bring two
      // codes, and the seventh belongs to neither. The count above does not cover these bytes, so
      // u8 checks each one.
      shape.triangle_codes.reserve(count / 3);
      for (std::uint64_t i = 0; i < count / 3; ++i) {
        OV_TRY(auto code, in.u8());
        shape.triangle_codes.push_back(code);
      }
      return shape;
    }
  }
}

// Reads one draw into its place in the list: built apart and moved in, each draw's shape would move twice.
template <class In>
Result<In, void> read_draw(In& in, const KitDraws& list, KitDraw& draw) {
  OV_TRY(auto kind, in.u8());
  OV_TRY(auto frame, read_index(in, list.frames.size()));
  draw.frame = frame;
  OV_TRY(auto cut_set, in.varint());
  // Compares with > and not >=, because 0 means no cut set and n names cut_sets[n - 1].
  if (cut_set > list.cut_sets.size()) return Error(fmt::format("cut set {} of {}", cut_set, list.cut_sets.size()));
  draw.cut_set = static_cast<std::uint32_t>(cut_set);
  OV_TRY(auto surface, in.u8());
  draw.surface = surface;
  for (float& f : draw.factors) {
    OV_TRY(auto value, in.factor());
    f = value;
  }
  OV_TRY(auto level, in.level());
  draw.level = level;
  // The kind is tested only once the whole common header has been read.
  if (kind > 5) return Error(fmt::format("draw kind {}", kind));
  // A refusal here leaves `draw` half filled, which is harmless since read_body then returns the
  // error and drops the whole list.
  OV_TRY(draw.shape, read_shape(in, kind, list));
  return {};
}

template <class In>
Result<In, KitDraws> read_body(In& in) {
  KitDraws list;
  OV_TRY(auto frames, read_matrices(in));
  list.frames = std::move(frames);
  OV_TRY(auto transforms, read_matrices(in));
  list.transforms = std::move(transforms);

  OV_TRY(auto template_count, in.varint());
  // An empty template still takes one byte, its own zero count, so one byte is the least an entry
  // can need.
  OV_CHECK(in.check_count(template_count, 1));
  list.templates.resize(template_count);
  for (std::vector<Point>& points : list.templates) {
    OV_TRY(auto count, in.varint());
    OV_CHECK(in.check_count(count, 12));
    points.resize(count);
    for (Point& p : points) {
      OV_TRY(auto point, read_point(in));
      p = point;
    }
  }

  OV_TRY(auto cut_set_count, in.varint());
  OV_CHECK(in.check_count(cut_set_count, 1));
  list.cut_sets.resize(cut_set_count);
  for (std::vector<Cut>& cuts : list.cut_sets) {
    OV_TRY(auto count, in.varint());
    // 24 bytes are the six floats of a cut.
    OV_CHECK(in.check_count(count, 24));
    cuts.resize(count);
    for (Cut& cut : cuts) {
      // The order in the body: both corners on the ground plane, x before z, and then the height
      // band.
      float* fields[] = {&cut.x0, &cut.z0, &cut.x1, &cut.z1, &cut.y_min, &cut.y_max};
      for (float* field : fields) {
        OV_TRY(auto value, in.f32());
        *field = value;
      }
    }
  }

  OV_TRY(auto draw_count, in.varint());
  // The least a draw's header takes is 12 bytes: kind, frame, cut set and surface at one byte
  // each, 6 for the factors and 2 for the level.
  OV_CHECK(in.check_count(draw_count, 12));
  // Sized once before the loop, so the reference handed to read_draw stays valid. The same list
  // goes in as const too, but only its finished frames, transforms, templates and cut sets are
  // consulted.
  list.draws.resize(draw_count);
  for (KitDraw& draw : list.draws) {
    OV_CHECK(read_draw(in, list, draw));
  }

  // A body must be used up exactly. Bytes after the last draw refuse it even when everything
  // before them was read well.
  if (in.left() > 0) return Error(fmt::format("{} bytes left over", in.left()));
  return list;
}

}  // namespace

std::expected<KitDraws, std::string> read_draws(std::span<const std::uint8_t> bytes) {
  {
    QuickCursor quick(bytes);
    // The quick result has another error type than this function returns, so the list has to be
    // moved out by hand, or its vectors would be copied.
    if (auto list = read_body(quick)) [[likely]]
      return std::move(*list);
  }
  return internal::read_draws_checked(bytes);
}

// A full read through Cursor alone. It does not depend on a quick pass having failed, and a valid
// body gives its list here too.
std::expected<KitDraws, std::string> internal::read_draws_checked(std::span<const std::uint8_t> bytes) {
  Cursor in(bytes);
  return read_body(in);
}

}  // namespace ov_buildings::draws
