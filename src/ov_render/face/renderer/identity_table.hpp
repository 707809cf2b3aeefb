// This file defines `IdentityTable`, a map from a well-mixed 64-bit identity to a small value that a per-frame
// step empties and refills every frame: the figures' motion records and occurrence counts by identity. Its
// slots (open addressing, linear probing, a power-of-two count at least twice the entries) are kept across
// frames and emptied by a new stamp rather than freed, so a steady frame allocates nothing and writes only the
// slots it uses, where a `std::unordered_map` frees every node on `clear` and allocates it again on insert.
//
// Only looked up, never walked: no order of its slots can reach what a caller draws. Keys must be mixed in their
// high bits (products by an odd constant, or a finalised hash): the slot is taken from the top bits. Use a
// `std::map` where entries are walked, an `std::unordered_map` where the table is not refilled each frame.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_render {

template <class Value>
class IdentityTable {
 public:
  // Empties the table in O(1): every slot of an older stamp reads as free.
  void clear() {
    size_ = 0;
    if (++stamp_ == 0) {
      // After 2^32 frames the stamps wrap: sweep once so that no old slot reads as current.
      for (Slot& s : slots_) s.stamp = 0;
      stamp_ = 1;
    }
  }

  // The value of `key`, inserted as `Value{}` when missing.
  Value& operator[](std::uint64_t key) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    Slot* s = probe(key);
    if (s->stamp != stamp_) {
      s->stamp = stamp_;
      s->key = key;
      s->value = Value{};
      ++size_;
    }
    return s->value;
  }

  // The value of `key`, or null.
  const Value* find(std::uint64_t key) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.stamp != stamp_) return nullptr;
      if (s.key == key) return &s.value;
    }
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return slots_.size() / 2; }

  friend void swap(IdentityTable& a, IdentityTable& b) noexcept {
    a.slots_.swap(b.slots_);
    std::swap(a.stamp_, b.stamp_);
    std::swap(a.size_, b.size_);
    std::swap(a.shift_, b.shift_);
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t stamp = 0;  // current when equal to the table's stamp; 0 never is
    Value value{};
  };

  std::size_t home(std::uint64_t key) const { return static_cast<std::size_t>(key >> shift_); }

  // The slot holding `key`, else the free slot where it goes; the table has a free slot (at most half full).
  Slot* probe(std::uint64_t key) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.stamp != stamp_ || s.key == key) return &s;
    }
  }

  // Doubles the slots (at least 64) and moves the current entries over.
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t count = std::max<std::size_t>(64, 2 * old.size());
    slots_.assign(count, Slot{});
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(count));
    const std::uint32_t current = stamp_;
    stamp_ = 1;
    size_ = 0;
    for (const Slot& s : old) {
      if (s.stamp != current) continue;
      Slot* to = probe(s.key);
      *to = {s.key, stamp_, s.value};
      ++size_;
    }
  }

  std::vector<Slot> slots_;
  std::uint32_t stamp_ = 1;
  std::size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace ov_render
