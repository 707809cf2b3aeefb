// This file defines `FieldReader`, the field-by-field reader the world's wire decoders share: it wraps the
// fixed-width wire reader, stores each value into a field, and keeps the first failure's text so that a
// record reads as one chain of `&&`. Lists of fixed-width values are taken in one piece after one check;
// lists of records are read element by element by their callers, never reserved from a count.
#pragma once

#include "ov_platform/wire/reader.hpp"
#include "ov_world/chunk_solids.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace ov_world::internal {

class FieldReader {
 public:
  explicit FieldReader(ov_platform::wire::Reader& in) : in_(in) {}

  ov_platform::wire::Reader& reader() { return in_; }

  // The text of the first failure (empty before one).
  std::string take_error() { return std::move(error_); }

  // Records a failure (from a nested reader or a check of its own) and returns false.
  bool fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  bool u8(std::uint8_t& out) { return get(in_.read_u8(), out); }
  // A flag byte: false or absent for 0, true or present for any other value.
  bool flag(bool& out) { return get(in_.read_bool(), out); }
  bool u16(std::uint16_t& out) { return get(in_.read_u16(), out); }
  bool u32(std::uint32_t& out) { return get(in_.read_u32(), out); }
  bool i32(std::int32_t& out) { return get(in_.read_i32(), out); }
  bool f32(float& out) { return get(in_.read_f32(), out); }
  bool u64(std::uint64_t& out) { return get(in_.read_u64(), out); }
  bool f64(double& out) { return get(in_.read_f64(), out); }
  bool len(std::uint64_t& out) { return get(in_.read_len(), out); }
  bool text(std::string& out) { return get(in_.read_string(), out); }

  // A group of values read one by one, so that a group cut short fails at its first missing value.
  template <std::size_t N>
  bool f32s(std::array<float, N>& out) {
    for (float& v : out) {
      if (!f32(v)) return false;
    }
    return true;
  }
  template <std::size_t N>
  bool f64s(std::array<double, N>& out) {
    for (double& v : out) {
      if (!f64(v)) return false;
    }
    return true;
  }

  // A one-byte value type, refused with its own text ("Material 3") right after the byte is read.
  template <class E>
  bool value(E& out) {
    std::uint8_t byte = 0;
    if (!u8(byte)) return false;
    return get(chunk_data::value_from_byte<E>(byte), out);
  }

  // Counted lists of fixed-width values, each taken in one piece.
  template <class T>
  bool list(std::vector<T>& out) {
    return get(in_.read_counted_records<T>(), out);
  }

  // An optional part: its presence flag, then `read_part()` when present.
  template <class T, class ReadPart>
  bool optional(std::optional<T>& out, ReadPart read_part) {
    bool present = false;
    if (!flag(present)) return false;
    if (!present) {
      out.reset();
      return true;
    }
    return read_part(out.emplace());
  }

  // A counted list of records, each read by `read_item`. The list is not reserved from its count: it gets
  // room for four once its first element is read, then grows as elements arrive.
  template <class T, class ReadItem>
  bool records(std::vector<T>& out, ReadItem read_item) {
    std::uint64_t n = 0;
    if (!len(n)) return false;
    out.clear();
    for (std::uint64_t k = 0; k < n; ++k) {
      T item{};
      if (!read_item(item)) return false;
      if (out.empty()) out.reserve(4);
      out.push_back(std::move(item));
    }
    return true;
  }

 private:
  template <class V, class Out>
  bool get(std::expected<V, std::string>&& result, Out& out) {
    if (!result) return fail(std::move(result.error()));
    out = std::move(*result);
    return true;
  }

  ov_platform::wire::Reader& in_;
  std::string error_;
};

}  // namespace ov_world::internal
