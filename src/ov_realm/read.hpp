// This file defines `ov_realm::read::Cursor`, the reading position inside one section payload of a realm
// file, and its field readers: one per field form of the format (varint, u32, i32, cm, point, path, name,
// list counts and the others). Each reader advances past what it read and returns the value, or the
// one-line error text of that form; positions in the texts count bytes from the start of the payload.
#pragma once

#include "ov_base/bytes.hpp"
#include "ov_realm/realm.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace ov_platform::inflate {
class Progress;
}

namespace ov_realm::read {

template <class T>
using Result = std::expected<T, std::string>;

// Moves past up to `n` varints in the eight bytes at `at` (all readable), looking only at where each ends
// (a byte below 0x80), and takes those ended from `n`: returns the bytes passed, which are all eight unless
// the n-th ended within them.
inline std::uint64_t skip_varints_in_word(const std::uint8_t* at, std::uint64_t& n) {
  std::uint64_t ends = ~ov_base::load_u64le(at) & 0x8080808080808080ull;
  // The ends' count: one bit in each byte's top bit, summed into the top byte.
  const std::uint64_t found = ((ends >> 7) * 0x0101010101010101ull) >> 56;
  if (found < n) {
    n -= found;
    return 8;
  }
  for (std::uint64_t k = 1; k < n; ++k) ends &= ends - 1;
  n = 0;
  return static_cast<std::uint64_t>(std::countr_zero(ends) >> 3) + 1;
}

// A cursor over one section payload, with the number of strings a `name` may refer to. The readers of the
// forms that fill most of a file are defined here, so that a section reader's loop compiles to straight
// loads; their failures are built out of line.
//
// A payload may still be arriving: its bytes are being inflated into place on another thread, which
// reports how far it has come. The cursor then reads only bytes already out: each read checks against the
// bytes known to be out and, past them, waits for more. Every error is still decided against the whole
// payload, so the texts are those of a payload that was all there. When the inflate stops short of the
// payload, a read that needs the missing bytes fails with a truncation text; the caller then has the
// inflate's own failure to give.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> payload, std::uint64_t string_count)
      : bytes_(payload), ready_(payload.size()), string_count_(string_count) {}
  // A payload that starts `offset` bytes into the output of the inflate behind `arriving`.
  Cursor(std::span<const std::uint8_t> payload, std::uint64_t string_count,
         const ov_platform::inflate::Progress* arriving, std::uint64_t offset)
      : bytes_(payload), string_count_(string_count), arriving_(arriving), offset_(offset) {}

  std::uint64_t position() const { return pos_; }
  std::uint64_t size() const { return bytes_.size(); }
  std::uint64_t left() const { return bytes_.size() - pos_; }
  std::uint64_t string_count() const { return string_count_; }

  // Unsigned LEB128, at most 10 bytes; bits past 64 in a 10th byte are dropped.
  [[gnu::always_inline]] Result<std::uint64_t> varint() {
    // Most values of a realm file take one byte; most others end within the next eight.
    if (pos_ < ready_ && bytes_[pos_] < 0x80) [[likely]]
      return bytes_[pos_++];
    if (ready_ - pos_ >= 8) {
      const ov_base::ShortVarint v = ov_base::load_short_varint(bytes_.data() + pos_);
      if (v.length != 0) [[likely]] {
        pos_ += v.length;
        return v.value;
      }
    }
    return varint_long();
  }
  // The varint at the reading position when it is out and ends within eight bytes, all out (as `varint`
  // reads it then): true with the value, having moved past it. False, having moved nothing, leaves it to
  // `varint`, which gives the same value or the error. For hot loops that need no error text's type.
  [[gnu::always_inline]] bool quick_varint(std::uint64_t& value) {
    if (pos_ < ready_ && bytes_[pos_] < 0x80) [[likely]] {
      value = bytes_[pos_++];
      return true;
    }
    if (ready_ - pos_ >= 8) {
      const ov_base::ShortVarint v = ov_base::load_short_varint(bytes_.data() + pos_);
      if (v.length != 0) [[likely]] {
        pos_ += v.length;
        value = v.value;
        return true;
      }
    }
    return false;
  }
  // `count(min_size)` when its varint reads with `quick_varint` and the count passes: true with it, having
  // moved past it. False, having moved nothing, leaves it to `count`, which gives the same or the error.
  [[gnu::always_inline]] bool quick_count(std::uint64_t min_size, std::uint64_t& n) {
    const std::uint64_t start = pos_;
    if (!quick_varint(n)) [[unlikely]]
      return false;
    if (bytes_for(n, min_size) > left()) [[unlikely]] {
      pos_ = start;
      return false;
    }
    return true;
  }
  // A zigzag varint as a signed 64-bit value.
  [[gnu::always_inline]] Result<std::int64_t> zigzag() {
    const auto v = varint();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    return unzigzag(*v);
  }
  [[gnu::always_inline]] Result<std::uint32_t> u32() {
    const auto v = varint();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    if (*v > 0xFFFFFFFFull) [[unlikely]]
      return not_u32(*v);
    return static_cast<std::uint32_t>(*v);
  }
  [[gnu::always_inline]] Result<std::int32_t> i32() {
    const auto v = zigzag();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    if (*v < INT32_MIN || *v > INT32_MAX) [[unlikely]]
      return not_i32(*v);
    return static_cast<std::int32_t>(*v);
  }
  // Centimetres to metres: a zigzag varint / 100.
  [[gnu::always_inline]] Result<double> cm() {
    const auto v = zigzag();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    return metres(*v);
  }
  // Unsigned centimetres to metres: a varint / 100.
  [[gnu::always_inline]] Result<double> ucm() {
    const auto v = varint();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    return static_cast<double>(*v) / 100.0;
  }
  [[gnu::always_inline]] Result<Point> point() {
    const auto x = cm();
    if (!x) [[unlikely]]
      return std::unexpected(x.error());
    const auto z = cm();
    if (!z) [[unlikely]]
      return std::unexpected(z.error());
    return Point{*x, *z};
  }
  [[gnu::always_inline]] Result<Point3> point3() {
    Point3 p;
    for (double* field : {&p.x, &p.y, &p.z}) {
      const auto v = cm();
      if (!v) [[unlikely]]
        return std::unexpected(v.error());
      *field = *v;
    }
    return p;
  }
  // A count (checked with m = 2), then points as zigzag differences in centimetres from (0, 0).
  Result<Path> path();
  // A count (checked with the given m, 3 or 4), then points as zigzag differences from (0, 0, 0).
  Result<std::vector<Point3>> path3(std::uint64_t min_size = 3);
  [[gnu::always_inline]] Result<std::uint8_t> u8() {
    if (!have(1)) [[unlikely]]
      return truncated(pos_);
    return bytes_[pos_++];
  }
  [[gnu::always_inline]] Result<bool> boolean() {
    const auto v = u8();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    return *v != 0;
  }
  [[gnu::always_inline]] Result<std::uint16_t> u16() {
    if (!have(2)) [[unlikely]]
      return truncated(pos_);
    const std::uint16_t value = ov_base::load_u16le(bytes_.data() + pos_);
    pos_ += 2;
    return value;
  }
  [[gnu::always_inline]] Result<std::int16_t> i16() {
    const auto v = u16();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    return static_cast<std::int16_t>(*v);
  }
  // An i16 / 32767.
  [[gnu::always_inline]] Result<double> unit() {
    const auto v = i16();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    return unit_value(*v);
  }
  // An i16 / 32767 * pi, radians.
  [[gnu::always_inline]] Result<double> angle() {
    const auto v = i16();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    return radians(*v);
  }
  // Four bytes, little-endian.
  [[gnu::always_inline]] Result<std::uint32_t> u32le() {
    if (!have(4)) [[unlikely]]
      return truncated(pos_);
    const std::uint32_t value = ov_base::load_u32le(bytes_.data() + pos_);
    pos_ += 4;
    return value;
  }
  // A string index below the cursor's string count.
  [[gnu::always_inline]] Result<std::uint32_t> name() {
    const auto v = u32();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    if (*v >= string_count_) [[unlikely]]
      return past_the_table(*v);
    return *v;
  }
  // An optional index: 0 is none, n is index n - 1.
  [[gnu::always_inline]] Result<std::optional<std::uint32_t>> opt() {
    const auto v = u32();
    if (!v) [[unlikely]]
      return std::unexpected(v.error());
    if (*v == 0) return std::optional<std::uint32_t>();
    return std::optional<std::uint32_t>(*v - 1);
  }
  // The count of a list whose elements take at least `min_size` bytes each; refused when count * min_size
  // (saturating) exceeds the bytes left after the count.
  [[gnu::always_inline]] Result<std::uint64_t> count(std::uint64_t min_size) {
    const auto n = varint();
    if (!n) [[unlikely]]
      return std::unexpected(n.error());
    if (bytes_for(*n, min_size) > left()) [[unlikely]]
      return more_than_left(*n);
    return *n;
  }
  // Takes `n` bytes (checked by the caller against `left()`) and returns them; fails, with a truncation
  // text, only when they never arrive.
  [[gnu::always_inline]] Result<std::span<const std::uint8_t>> take(std::uint64_t n) {
    if (!have(n)) [[unlikely]]
      return truncated(pos_);
    const auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

  // The bytes read between `earlier`, a copy of this cursor taken before, and now: all out, and passed by
  // reads that checked them.
  std::span<const std::uint8_t> read_since(const Cursor& earlier) const {
    return bytes_.subspan(earlier.pos_, pos_ - earlier.pos_);
  }

  // Moves past `n` varints, looking only at where each ends (a byte below 0x80): their values and lengths
  // are not checked. False when the payload, or the bytes the inflate gave, end first. For finding where
  // records end ahead of reading them.
  bool skip_varints(std::uint64_t n);

  // The payload's bytes out so far, from its start: all of them once the whole payload is out.
  std::span<const std::uint8_t> out() const { return bytes_.first(ready_); }
  // Waits until `n` bytes past the position are out; fewer when the payload, or the inflate, ends first.
  void wait_ahead(std::uint64_t n) { have(std::min(n, left())); }

  // Moves the reading position to `position`, with the payload's bytes before `out` known to be out
  // (position <= out <= size()): a cursor copied from one at the payload's start then reads a record that
  // another reading found there.
  void skip_to(std::uint64_t position, std::uint64_t out) {
    pos_ = position;
    ready_ = std::max(ready_, out);
  }

  // The value forms' conversions, for readers that walk bytes already out on their own (`quick_spot`,
  // `internal::QuickFields`).
  static std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  // Centimetres to metres.
  static double metres(std::int64_t centimetres) { return static_cast<double>(centimetres) / 100.0; }
  // An i16 / 32767 * pi, radians.
  static double radians(std::int16_t v) { return static_cast<double>(v) / 32767.0 * kPi; }
  // An i16 / 32767.
  static double unit_value(std::int16_t v) { return static_cast<double>(v) / 32767.0; }

  // The error text "truncated at byte {position}".
  std::unexpected<std::string> truncated(std::uint64_t at) const;

 private:
  static constexpr double kPi = 3.141592653589793;

  // The bytes `n` records of at least `min_size` bytes take, saturating.
  static std::uint64_t bytes_for(std::uint64_t n, std::uint64_t min_size) {
    return min_size != 0 && n > UINT64_MAX / min_size ? UINT64_MAX : n * min_size;
  }

  // True when the next `n` bytes are out, waiting for them while the payload is arriving; false when
  // fewer than `n` bytes are left in the payload or the inflate stopped short of them.
  [[gnu::always_inline]] bool have(std::uint64_t n) { return ready_ - pos_ >= n || wait_for(n); }
  bool wait_for(std::uint64_t n);

  Result<std::uint64_t> varint_long();
  [[gnu::cold]] std::unexpected<std::string> not_u32(std::uint64_t v) const;
  [[gnu::cold]] std::unexpected<std::string> not_i32(std::int64_t v) const;
  [[gnu::cold]] std::unexpected<std::string> past_the_table(std::uint32_t v) const;
  [[gnu::cold]] std::unexpected<std::string> more_than_left(std::uint64_t n) const;

  std::span<const std::uint8_t> bytes_;
  std::uint64_t pos_ = 0;
  std::uint64_t ready_ = 0;  // the payload's bytes known to be out, from its start; at most its size
  std::uint64_t string_count_ = 0;
  const ov_platform::inflate::Progress* arriving_ = nullptr;  // null once the whole payload is out
  std::uint64_t offset_ = 0;                                  // the payload's start in the inflate's output
};

}  // namespace ov_realm::read
