#include "ov_realm/read.hpp"

#include "ov_base/bytes.hpp"

#include <fmt/format.h>

#include <limits>

namespace ov_realm::read {

namespace {

constexpr double kPi = 3.141592653589793;

std::int64_t unzigzag(std::uint64_t v) {
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace

std::unexpected<std::string> Cursor::truncated(std::uint64_t at) const {
  return fail(fmt::format("truncated at byte {}", at));
}

Result<std::uint64_t> Cursor::varint_long() {
  std::uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    if (pos_ >= bytes_.size()) return truncated(bytes_.size());
    const std::uint8_t byte = bytes_[pos_++];
    // In the 10th byte only the lowest value bit lands inside 64 bits; the shift drops the others.
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return value;
  }
  return fail(fmt::format("varint too long at byte {}", pos_));
}

Result<std::int64_t> Cursor::zigzag() {
  const auto v = varint();
  if (!v) return std::unexpected(std::move(v.error()));
  return unzigzag(*v);
}

Result<std::uint32_t> Cursor::u32() {
  const auto v = varint();
  if (!v) return std::unexpected(std::move(v.error()));
  if (*v > std::numeric_limits<std::uint32_t>::max()) return fail(fmt::format("{} at byte {}: not a u32", *v, pos_));
  return static_cast<std::uint32_t>(*v);
}

Result<std::int32_t> Cursor::i32() {
  const auto v = zigzag();
  if (!v) return std::unexpected(std::move(v.error()));
  if (*v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) {
    return fail(fmt::format("{} at byte {}: not an i32", *v, pos_));
  }
  return static_cast<std::int32_t>(*v);
}

Result<double> Cursor::cm() {
  const auto v = zigzag();
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<double>(*v) / 100.0;
}

Result<double> Cursor::ucm() {
  const auto v = varint();
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<double>(*v) / 100.0;
}

Result<Point> Cursor::point() {
  const auto x = cm();
  if (!x) return std::unexpected(std::move(x.error()));
  const auto z = cm();
  if (!z) return std::unexpected(std::move(z.error()));
  return Point{*x, *z};
}

Result<Point3> Cursor::point3() {
  Point3 p;
  for (double* field : {&p.x, &p.y, &p.z}) {
    const auto v = cm();
    if (!v) return std::unexpected(std::move(v.error()));
    *field = *v;
  }
  return p;
}

Result<Path> Cursor::path() {
  const auto n = count(2);
  if (!n) return std::unexpected(std::move(n.error()));
  Path points;
  points.reserve(*n);
  // Running sums wrap like the file's 64-bit integers; unsigned arithmetic keeps that defined.
  std::uint64_t x = 0;
  std::uint64_t z = 0;
  for (std::uint64_t i = 0; i < *n; ++i) {
    const auto dx = zigzag();
    if (!dx) return std::unexpected(std::move(dx.error()));
    const auto dz = zigzag();
    if (!dz) return std::unexpected(std::move(dz.error()));
    x += static_cast<std::uint64_t>(*dx);
    z += static_cast<std::uint64_t>(*dz);
    points.push_back({static_cast<double>(static_cast<std::int64_t>(x)) / 100.0,
                      static_cast<double>(static_cast<std::int64_t>(z)) / 100.0});
  }
  return points;
}

Result<std::vector<Point3>> Cursor::path3(std::uint64_t min_size) {
  const auto n = count(min_size);
  if (!n) return std::unexpected(std::move(n.error()));
  std::vector<Point3> points;
  points.reserve(*n);
  std::uint64_t sum[3] = {0, 0, 0};
  for (std::uint64_t i = 0; i < *n; ++i) {
    double value[3];
    for (int k = 0; k < 3; ++k) {
      const auto d = zigzag();
      if (!d) return std::unexpected(std::move(d.error()));
      sum[k] += static_cast<std::uint64_t>(*d);
      value[k] = static_cast<double>(static_cast<std::int64_t>(sum[k])) / 100.0;
    }
    points.push_back({value[0], value[1], value[2]});
  }
  return points;
}

Result<std::uint8_t> Cursor::u8() {
  if (pos_ >= bytes_.size()) return truncated(pos_);
  return bytes_[pos_++];
}

Result<bool> Cursor::boolean() {
  const auto v = u8();
  if (!v) return std::unexpected(std::move(v.error()));
  return *v != 0;
}

Result<std::uint16_t> Cursor::u16() {
  if (left() < 2) return truncated(pos_);
  const std::uint16_t value = ov_base::load_u16le(bytes_.data() + pos_);
  pos_ += 2;
  return value;
}

Result<std::int16_t> Cursor::i16() {
  const auto v = u16();
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<std::int16_t>(*v);
}

Result<double> Cursor::unit() {
  const auto v = i16();
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<double>(*v) / 32767.0;
}

Result<double> Cursor::angle() {
  const auto v = i16();
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<double>(*v) / 32767.0 * kPi;
}

Result<std::uint32_t> Cursor::u32le() {
  if (left() < 4) return truncated(pos_);
  const std::uint32_t value = ov_base::load_u32le(bytes_.data() + pos_);
  pos_ += 4;
  return value;
}

Result<std::uint32_t> Cursor::name() {
  const auto v = u32();
  if (!v) return std::unexpected(std::move(v.error()));
  if (*v >= string_count_) return fail(fmt::format("string {} at byte {}: past the table", *v, pos_));
  return *v;
}

Result<std::optional<std::uint32_t>> Cursor::opt() {
  const auto v = u32();
  if (!v) return std::unexpected(std::move(v.error()));
  if (*v == 0) return std::optional<std::uint32_t>();
  return std::optional<std::uint32_t>(*v - 1);
}

Result<std::uint64_t> Cursor::count(std::uint64_t min_size) {
  const auto n = varint();
  if (!n) return std::unexpected(std::move(n.error()));
  const std::uint64_t need =
      min_size != 0 && *n > std::numeric_limits<std::uint64_t>::max() / min_size ? std::numeric_limits<std::uint64_t>::max()
                                                                                : *n * min_size;
  if (need > left()) return fail(fmt::format("{} items at byte {}: more than is left", *n, pos_));
  return *n;
}

std::span<const std::uint8_t> Cursor::take(std::uint64_t n) {
  const auto out = bytes_.subspan(pos_, n);
  pos_ += n;
  return out;
}

}  // namespace ov_realm::read
