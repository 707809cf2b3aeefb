// This file defines `AtomicFloat` and `AtomicDouble`: a float kept as its bit pattern in one atomic word,
// read and written with relaxed order. The fields the game side and the audio thread share one value at a
// time (volumes, the listener, a speaker's position) are these.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace ov_audio::atomic {

// A float kept as its bit pattern in an atomic word.
class AtomicFloat {
 public:
  AtomicFloat() = default;
  explicit AtomicFloat(float v) { store(v); }
  void store(float v) { bits_.store(std::bit_cast<std::uint32_t>(v), std::memory_order_relaxed); }
  float load() const { return std::bit_cast<float>(bits_.load(std::memory_order_relaxed)); }

 private:
  std::atomic<std::uint32_t> bits_{0};
};
// The same for a double.
class AtomicDouble {
 public:
  AtomicDouble() = default;
  explicit AtomicDouble(double v) { store(v); }
  void store(double v) { bits_.store(std::bit_cast<std::uint64_t>(v), std::memory_order_relaxed); }
  double load() const { return std::bit_cast<double>(bits_.load(std::memory_order_relaxed)); }

 private:
  std::atomic<std::uint64_t> bits_{0};
};

}  // namespace ov_audio::atomic
