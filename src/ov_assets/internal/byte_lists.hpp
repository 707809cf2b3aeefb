// This file defines `list_from_bytes` and `list_of_stored`, which build a list of values straight from the
// stored bytes of an accessor in one pass. Sizing a list first and then overwriting it would write every
// element twice: a resized list of points is zeroed element by element before the copy. Private to ov_assets.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

namespace ov_assets::internal {

// Walks bytes `stride` at a time and gives `Load{}(bytes)` for each step: a random-access iterator, so that
// a list built from a pair of them is allocated once at its full size.
template <class T, class Load>
class LoadingIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  LoadingIterator(const std::uint8_t* at, std::ptrdiff_t stride) : at_(at), stride_(stride) {}

  T operator*() const { return Load{}(at_); }
  T operator[](difference_type n) const { return Load{}(at_ + n * stride_); }
  LoadingIterator& operator++() {
    at_ += stride_;
    return *this;
  }
  LoadingIterator operator++(int) {
    LoadingIterator old = *this;
    at_ += stride_;
    return old;
  }
  LoadingIterator& operator--() {
    at_ -= stride_;
    return *this;
  }
  LoadingIterator operator--(int) {
    LoadingIterator old = *this;
    at_ -= stride_;
    return old;
  }
  LoadingIterator& operator+=(difference_type n) {
    at_ += n * stride_;
    return *this;
  }
  LoadingIterator& operator-=(difference_type n) {
    at_ -= n * stride_;
    return *this;
  }
  friend LoadingIterator operator+(LoadingIterator it, difference_type n) { return it += n; }
  friend LoadingIterator operator+(difference_type n, LoadingIterator it) { return it += n; }
  friend LoadingIterator operator-(LoadingIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const LoadingIterator& a, const LoadingIterator& b) {
    return (a.at_ - b.at_) / a.stride_;
  }
  friend bool operator==(const LoadingIterator& a, const LoadingIterator& b) { return a.at_ == b.at_; }
  friend auto operator<=>(const LoadingIterator& a, const LoadingIterator& b) { return a.at_ <=> b.at_; }

 private:
  const std::uint8_t* at_;
  std::ptrdiff_t stride_;
};

// A value stored as its own bytes, little-endian (the callers check the machine's byte order).
template <class T>
struct LoadRaw {
  T operator()(const std::uint8_t* at) const {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
  }
};

// An unsigned component of `Bytes` bytes, little-endian, widened to T.
template <class T, std::size_t Bytes>
struct LoadUnsigned {
  T operator()(const std::uint8_t* at) const {
    if constexpr (Bytes == 1) {
      return static_cast<T>(at[0]);
    } else if constexpr (Bytes == 2) {
      return static_cast<T>(at[0] | at[1] << 8);
    } else {
      return static_cast<T>(std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
                            std::uint32_t{at[3]} << 24);
    }
  }
};

// N unsigned components of `Bytes` bytes each, every one kept in its low 16 bits.
template <std::size_t N, std::size_t Bytes>
struct LoadU16s {
  std::array<std::uint16_t, N> operator()(const std::uint8_t* at) const {
    std::array<std::uint16_t, N> out;
    for (std::size_t k = 0; k < N; ++k) out[k] = LoadUnsigned<std::uint16_t, Bytes>{}(at + k * Bytes);
    return out;
  }
};

// `count` values of type T, one every `stride` bytes (above zero) from `first`, each `Load{}(bytes)`.
template <class T, class Load>
std::vector<T> list_from_bytes(const std::uint8_t* first, std::size_t count, std::size_t stride) {
  using It = LoadingIterator<T, Load>;
  const auto step = static_cast<std::ptrdiff_t>(stride);
  return std::vector<T>(It(first, step), It(first + count * stride, step));
}

// `count` values of type T stored one after another from `first` as they stand (the callers check the
// machine's byte order). A list of trivially copyable values built from a pair of pointers is one block copy;
// bytes that don't sit at T's alignment go through the loading iterator instead.
template <class T>
std::vector<T> list_of_stored(const std::uint8_t* first, std::size_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (reinterpret_cast<std::uintptr_t>(first) % alignof(T) == 0) {
    const T* values = reinterpret_cast<const T*>(first);
    return std::vector<T>(values, values + count);
  }
  return list_from_bytes<T, LoadRaw<T>>(first, count, sizeof(T));
}

}  // namespace ov_assets::internal
