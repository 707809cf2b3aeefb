#include "ov_realm/read.hpp"

#include "ov_platform/inflate.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_realm::read {

namespace {

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace

std::unexpected<std::string> Cursor::truncated(std::uint64_t at) const {
  return fail(fmt::format("truncated at byte {}", at));
}

std::unexpected<std::string> Cursor::not_u32(std::uint64_t v) const {
  return fail(fmt::format("{} at byte {}: not a u32", v, pos_));
}

std::unexpected<std::string> Cursor::not_i32(std::int64_t v) const {
  return fail(fmt::format("{} at byte {}: not an i32", v, pos_));
}

std::unexpected<std::string> Cursor::past_the_table(std::uint32_t v) const {
  return fail(fmt::format("string {} at byte {}: past the table", v, pos_));
}

std::unexpected<std::string> Cursor::more_than_left(std::uint64_t n) const {
  return fail(fmt::format("{} items at byte {}: more than is left", n, pos_));
}

bool Cursor::wait_for(std::uint64_t n) {
  if (arriving_ == nullptr || n > left()) return false;
  const std::uint64_t out = arriving_->wait_for(offset_ + pos_ + n);
  if (out > offset_) ready_ = std::max(ready_, std::min<std::uint64_t>(out - offset_, bytes_.size()));
  if (ready_ == bytes_.size()) arriving_ = nullptr;
  return ready_ - pos_ >= n;
}

Result<std::uint64_t> Cursor::varint_long() {
  // Waits for the varint's bytes up to the tenth or the payload's end. Past the payload's end, or past the
  // bytes out when the inflate stopped short, the varint is cut off.
  have(std::min<std::uint64_t>(10, left()));
  std::uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    if (pos_ >= ready_) return truncated(pos_);
    const std::uint8_t byte = bytes_[pos_++];
    // In the 10th byte only the lowest value bit lands inside 64 bits; the shift drops the others.
    value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return value;
  }
  return fail(fmt::format("varint too long at byte {}", pos_));
}

Result<Path> Cursor::path() {
  const auto n = count(2);
  if (!n) return std::unexpected(n.error());
  // The count check bounds n by the bytes left, so the list is sized once and filled in place.
  Path points(*n);
  // Running sums wrap like the file's 64-bit integers; unsigned arithmetic keeps that defined.
  std::uint64_t x = 0;
  std::uint64_t z = 0;
  for (Point& point : points) {
    const auto dx = zigzag();
    if (!dx) [[unlikely]]
      return std::unexpected(dx.error());
    const auto dz = zigzag();
    if (!dz) [[unlikely]]
      return std::unexpected(dz.error());
    x += static_cast<std::uint64_t>(*dx);
    z += static_cast<std::uint64_t>(*dz);
    point = {static_cast<double>(static_cast<std::int64_t>(x)) / 100.0,
             static_cast<double>(static_cast<std::int64_t>(z)) / 100.0};
  }
  return points;
}

Result<std::vector<Point3>> Cursor::path3(std::uint64_t min_size) {
  const auto n = count(min_size);
  if (!n) return std::unexpected(n.error());
  std::vector<Point3> points(*n);
  std::uint64_t sum[3] = {0, 0, 0};
  for (Point3& point : points) {
    double value[3];
    for (int k = 0; k < 3; ++k) {
      const auto d = zigzag();
      if (!d) [[unlikely]]
        return std::unexpected(d.error());
      sum[k] += static_cast<std::uint64_t>(*d);
      value[k] = static_cast<double>(static_cast<std::int64_t>(sum[k])) / 100.0;
    }
    point = {value[0], value[1], value[2]};
  }
  return points;
}

}  // namespace ov_realm::read
