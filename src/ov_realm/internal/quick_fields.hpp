// This file defines `QuickFields`, which reads the fields of one record with plain pointers over bytes of
// its payload already out, for the lists that fill most of a large realm (interior rooms, fixtures and
// spots). A record read through the cursor keeps its position in memory, and each field then waits on the
// store of the last one's position; here it stays in a register. Each field reads as the cursor's reader
// of its form reads it when its varints end within eight bytes, and passes the same checks; anything else
// (a longer varint, a value past its check, too few bytes out) makes `finish` refuse, and the caller then
// reads the record again with the cursor's checked reads, which give the same record or the error.
#pragma once

#include "ov_base/bytes.hpp"
#include "ov_realm/read.hpp"
#include "ov_realm/realm.hpp"

#include <cstdint>
#include <span>

namespace ov_realm::internal {

// The fields of one record from the cursor's position. `bound` is the most bytes the record's fields can
// take here: eight for each varint field (a longer one is refused) plus its fixed-size fields. With fewer
// than `bound` bytes out, `usable` is false and nothing may be read. The values read before a refusal
// are not to be used: a caller writes them into its record only because the checked reading that follows
// a refusal writes every field again.
class QuickFields {
 public:
  QuickFields(const read::Cursor& c, std::uint64_t bound)
      : out_(c.out()), at_(out_.data() + c.position()), string_count_(c.string_count()) {
    usable_ = static_cast<std::uint64_t>(out_.data() + out_.size() - at_) >= bound;
  }

  bool usable() const { return usable_; }

  [[gnu::always_inline]] std::uint64_t varint() {
    if (*at_ < 0x80) [[likely]]
      return *at_++;
    const ov_base::ShortVarint v = ov_base::load_short_varint(at_);
    ok_ &= v.length != 0;
    at_ += v.length;
    return v.value;
  }
  [[gnu::always_inline]] std::uint32_t u32() {
    const std::uint64_t v = varint();
    ok_ &= v <= 0xFFFFFFFFull;
    return static_cast<std::uint32_t>(v);
  }
  [[gnu::always_inline]] std::int32_t i32() {
    const std::int64_t v = read::Cursor::unzigzag(varint());
    ok_ &= v >= INT32_MIN && v <= INT32_MAX;
    return static_cast<std::int32_t>(v);
  }
  [[gnu::always_inline]] std::uint32_t name() {
    const std::uint64_t v = varint();
    ok_ &= v <= 0xFFFFFFFFull && v < string_count_;
    return static_cast<std::uint32_t>(v);
  }
  [[gnu::always_inline]] double cm() { return read::Cursor::metres(read::Cursor::unzigzag(varint())); }
  [[gnu::always_inline]] double ucm() { return static_cast<double>(varint()) / 100.0; }
  [[gnu::always_inline]] Point point() {
    const double x = cm();
    return {x, cm()};
  }
  [[gnu::always_inline]] Point3 point3() {
    const double x = cm();
    const double y = cm();
    return {x, y, cm()};
  }
  [[gnu::always_inline]] std::uint8_t u8() { return *at_++; }
  [[gnu::always_inline]] bool boolean() { return u8() != 0; }
  [[gnu::always_inline]] std::int16_t i16() {
    const auto v = static_cast<std::int16_t>(ov_base::load_u16le(at_));
    at_ += 2;
    return v;
  }
  [[gnu::always_inline]] double unit() { return read::Cursor::unit_value(i16()); }
  [[gnu::always_inline]] std::uint32_t u32le() {
    const std::uint32_t v = ov_base::load_u32le(at_);
    at_ += 4;
    return v;
  }

  // True when every field read passed its check: `c` is then moved past them. False moves nothing.
  [[gnu::always_inline]] bool finish(read::Cursor& c) const {
    if (!ok_) return false;
    c.skip_to(static_cast<std::uint64_t>(at_ - out_.data()), out_.size());
    return true;
  }

 private:
  std::span<const std::uint8_t> out_;
  const std::uint8_t* at_;
  std::uint64_t string_count_;
  bool usable_ = false;
  bool ok_ = true;
};

}  // namespace ov_realm::internal
