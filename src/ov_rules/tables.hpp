// This file defines `FixedList`, the short list of fixed capacity that the rules' constant tables use for
// their per-row lists (roles of a conversation line, item kinds a shop buys, ...), so that whole tables
// are built at compile time and a row that lists more than its capacity does not compile.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>

namespace ov_rules::tables {

// Up to N values of T, in the order given.
template <class T, std::size_t N>
class FixedList {
 public:
  constexpr FixedList() = default;
  // Throws (a compile error in a constant table) when given more than N values.
  constexpr FixedList(std::initializer_list<T> values) {
    if (values.size() > N) throw std::length_error("FixedList: more values than its capacity");
    std::copy(values.begin(), values.end(), values_.begin());
    size_ = static_cast<std::uint8_t>(values.size());
  }

  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const T* begin() const { return values_.data(); }
  constexpr const T* end() const { return values_.data() + size_; }
  constexpr const T& operator[](std::size_t i) const { return values_[i]; }
  constexpr std::span<const T> span() const { return {values_.data(), size_}; }
  // True when one of the values equals `value`.
  template <class U>
  constexpr bool contains(const U& value) const {
    return std::find(begin(), end(), value) != end();
  }

 private:
  static_assert(N < 256);
  std::array<T, N> values_{};
  std::uint8_t size_ = 0;
};

}  // namespace ov_rules::tables
