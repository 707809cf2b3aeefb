#include "ov_realm/read.hpp"

#include "ov_platform/inflate.hpp"

#include <fmt/format.h>

#include <algorithm>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace ov_realm::read {

namespace {

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// The point (x / 100, z / 100) of two sums in centimetres. Both quotients come out of one packed division,
// the same bits as two divisions.
Point centimetres_to_point(std::int64_t x, std::int64_t z) {
#if defined(__SSE2__) && defined(__x86_64__)
  Point p;
  const __m128d metres = _mm_div_pd(_mm_set_pd(static_cast<double>(z), static_cast<double>(x)), _mm_set1_pd(100.0));
  _mm_storel_pd(&p.x, metres);
  _mm_storeh_pd(&p.z, metres);
  return p;
#else
  return {static_cast<double>(x) / 100.0, static_cast<double>(z) / 100.0};
#endif
}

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

bool Cursor::skip_varints(std::uint64_t n) {
  while (n > 0) {
    if (ready_ - pos_ < 8) have(std::min<std::uint64_t>(8, left()));
    // Eight bytes at a time: each byte below 0x80 ends a varint.
    while (n > 0 && ready_ - pos_ >= 8) {
      const std::uint8_t* const at = bytes_.data() + pos_;
      const std::uint64_t skipped = skip_varints_in_word(at, n);
      pos_ += skipped;
      if (skipped < 8) return true;
    }
    if (n == 0) return true;
    if (pos_ >= ready_ && !have(1)) return false;
    const std::uint64_t stop = ready_;
    while (n > 0 && pos_ < stop) {
      if (bytes_[pos_++] < 0x80) --n;
    }
  }
  return true;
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
  // The count check bounds n by the bytes left, so the list is reserved once and each point appended in
  // place, without filling it first.
  Path points;
  points.reserve(*n);
  // Running sums wrap like the file's 64-bit integers; unsigned arithmetic keeps that defined.
  std::uint64_t x = 0;
  std::uint64_t z = 0;
  auto append = [&](std::uint64_t dx, std::uint64_t dz) {
    x += static_cast<std::uint64_t>(unzigzag(dx));
    z += static_cast<std::uint64_t>(unzigzag(dz));
    points.push_back(centimetres_to_point(static_cast<std::int64_t>(x), static_cast<std::int64_t>(z)));
  };
  for (std::uint64_t left_to_read = *n; left_to_read > 0;) {
    // While sixteen bytes are out past the point, both of its varints end within eight bytes each that
    // are out, and a varint that ends within eight reads as `varint` reads it; plain pointers keep the
    // walk in registers. A longer varint, or the last bytes out, take the checked reads below.
    const std::uint8_t* at = bytes_.data() + pos_;
    const std::uint8_t* const out = bytes_.data() + ready_;
    while (left_to_read > 0 && out - at >= 16) {
      // Most points fit in one word: both of their ends are found in one load, so the step to the next
      // point waits on one load, not on two in a row.
      const std::uint64_t word = ov_base::load_u64le(at);
      const std::uint64_t ends = ~word & 0x8080808080808080ull;
      const std::uint64_t later_ends = ends & (ends - 1);
      if (later_ends != 0) [[likely]] {
        const int x_end = std::countr_zero(ends);  // 8k + 7 for the last byte k of x
        const int z_end = std::countr_zero(later_ends);
        const int x_bits = x_end + 1;  // at most 56: z ends after it in the same word
        const std::uint64_t x_bytes = word & (~0ull >> (63 - x_end));
        const std::uint64_t z_bytes = (word >> x_bits) & (~0ull >> (63 - (z_end - x_bits)));
        at += (z_end >> 3) + 1;
        if (x_bits <= 32 && z_end - x_bits < 32) [[likely]] {
          // Both of at most four bytes, as most are: x in the low half of one word and z in the high half
          // have their groups packed together, in the two steps that four bytes need.
          std::uint64_t both = (x_bytes | (z_bytes << 32)) & 0x7F7F7F7F7F7F7F7Full;
          both = ((both & 0x7F007F007F007F00ull) >> 1) | (both & 0x007F007F007F007Full);
          both = ((both & 0x3FFF00003FFF0000ull) >> 2) | (both & 0x00003FFF00003FFFull);
          append(both & 0xFFFFFFFFull, both >> 32);
        } else {
          append(ov_base::pack_varint_groups(x_bytes), ov_base::pack_varint_groups(z_bytes));
        }
        --left_to_read;
        continue;
      }
      const ov_base::ShortVarint dx = ov_base::load_short_varint(at);
      if (dx.length == 0) [[unlikely]]
        break;
      const ov_base::ShortVarint dz = ov_base::load_short_varint(at + dx.length);
      if (dz.length == 0) [[unlikely]]
        break;
      at += dx.length + dz.length;
      append(dx.value, dz.value);
      --left_to_read;
    }
    pos_ = static_cast<std::uint64_t>(at - bytes_.data());
    if (left_to_read == 0) break;
    const auto dx = varint();
    if (!dx) [[unlikely]]
      return std::unexpected(dx.error());
    const auto dz = varint();
    if (!dz) [[unlikely]]
      return std::unexpected(dz.error());
    append(*dx, *dz);
    --left_to_read;
  }
  return points;
}

Result<std::vector<Point3>> Cursor::path3(std::uint64_t min_size) {
  const auto n = count(min_size);
  if (!n) return std::unexpected(n.error());
  // Reserved once (the count check bounds n by the bytes left) and appended in place, not filled first
  // and then written again.
  std::vector<Point3> points;
  points.reserve(*n);
  std::uint64_t sum[3] = {0, 0, 0};
  for (std::uint64_t left_to_read = *n; left_to_read > 0; --left_to_read) {
    double value[3];
    for (int k = 0; k < 3; ++k) {
      const auto d = zigzag();
      if (!d) [[unlikely]]
        return std::unexpected(d.error());
      sum[k] += static_cast<std::uint64_t>(*d);
      value[k] = static_cast<double>(static_cast<std::int64_t>(sum[k])) / 100.0;
    }
    points.push_back({value[0], value[1], value[2]});
  }
  return points;
}

}  // namespace ov_realm::read
