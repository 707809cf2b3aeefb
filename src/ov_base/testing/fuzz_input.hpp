// This file defines `FuzzInput`, the reader fuzz targets use to turn their input bytes into a stream of
// values (operation codes, coordinates, counts): each value takes the next sizeof(T) bytes, and past the end
// every read gives zero bytes, so any input, however short, is a whole script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace ov_base::testing {

class FuzzInput {
 public:
  explicit FuzzInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool done() const { return pos_ >= bytes_.size(); }

  template <class T>
    requires std::is_trivially_copyable_v<T>
  T next() {
    unsigned char raw[sizeof(T)] = {};
    for (std::size_t n = 0; n < sizeof(T) && pos_ < bytes_.size(); ++n) raw[n] = bytes_[pos_++];
    T v;
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace ov_base::testing
