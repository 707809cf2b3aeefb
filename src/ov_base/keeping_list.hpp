// This file defines `KeepingList`, a list of plain records that keeps what it held beyond its size: cutting it
// short and growing it again (within its capacity) shows the elements it held there as they were written. A
// `std::vector` ends the elements it cuts off, and the ones it grows by again are new objects: reading one
// before writing it is reading an indeterminate value, whatever the bytes happen to be. Use it where a list
// is cut at every frame and refilled mostly as it was, and a writer may skip elements it knows hold the same
// values already (the figure palette, figures_frame.hpp); anywhere else use `std::vector`.
//
//   KeepingList<Row> rows{a, b};
//   rows.push_back(c);        // a, b, c
//   rows.resize(1);           // a; b and c stay in the storage
//   rows.resize(3);           // a, b, c again: no element is written
//   rows.resize(1);
//   rows.reserve(100);        // moved (`moves()` counts it): a only, elements 1.. are unwritten
//
// The storage is made without writing it (its pages are touched by the first writes, not by the list), so an
// element the list grows by that it never held is unwritten: the caller writes it before reading it, as with
// `UnwrittenAllocator` (unwritten.hpp). Growing past the capacity moves the elements below the size only, and
// the elements beyond it are then unwritten again: a caller keeping elements past a cut checks that `moves()`
// has not changed since it wrote them (an address can be the same for new storage, a count cannot).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>

namespace ov_base {

template <class T>
class KeepingList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                    std::is_trivially_default_constructible_v<T>,
                "a keeping list holds plain records: they stay alive beyond the size and are copied as bytes");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  KeepingList() = default;
  KeepingList(std::initializer_list<T> items) {
    allocate(items.size());
    std::copy(items.begin(), items.end(), data_.get());
    size_ = items.size();
  }
  // A copy holds the elements below the size, in storage of just that size, and counts as a move of the
  // storage it copies: what that held beyond its size is not there.
  KeepingList(const KeepingList& other) : moves_(other.moves_ + 1) {
    allocate(other.size_);
    std::copy(other.begin(), other.end(), data_.get());
    size_ = other.size_;
  }
  KeepingList& operator=(const KeepingList& other) {
    if (this != &other) {
      const std::uint64_t moves = std::max(moves_, other.moves_) + 1;
      allocate(other.size_);
      std::copy(other.begin(), other.end(), data_.get());
      size_ = other.size_;
      moves_ = moves;
    }
    return *this;
  }
  // A list made by a move takes the storage with what it holds, and its count of moves; one assigned by a move
  // counts a move past both counts (its elements are not the ones it held); the one moved from is empty.
  KeepingList(KeepingList&& other) noexcept
      : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_), moves_(other.moves_) {
    other.size_ = 0;
    other.capacity_ = 0;
    ++other.moves_;
  }
  KeepingList& operator=(KeepingList&& other) noexcept {
    if (this != &other) {
      data_ = std::move(other.data_);
      size_ = other.size_;
      capacity_ = other.capacity_;
      moves_ = std::max(moves_, other.moves_) + 1;
      other.size_ = 0;
      other.capacity_ = 0;
      ++other.moves_;
    }
    return *this;
  }
  ~KeepingList() = default;

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  // How many times the storage moved (grew, shrank to fit, was copied into): elements beyond the size are
  // still what was written there only while this stays the same.
  std::uint64_t moves() const { return moves_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  T* begin() { return data_.get(); }
  T* end() { return data_.get() + size_; }
  const T* begin() const { return data_.get(); }
  const T* end() const { return data_.get() + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  // Storage for at least `n` elements. Past the capacity the storage moves, carrying the elements below the
  // size; those beyond it are unwritten in the new storage.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::unique_ptr<T[]> grown = std::make_unique_for_overwrite<T[]>(n);
    std::copy(begin(), end(), grown.get());
    data_ = std::move(grown);
    capacity_ = n;
    ++moves_;
  }
  // `n` elements. Within the capacity nothing is written: elements up to `n` show what the list last held
  // there (unwritten if it never held any). Past it the storage moves first (`reserve`), to at least twice
  // the capacity.
  void resize(std::size_t n) {
    if (n > capacity_) reserve(std::max(n, 2 * capacity_));
    size_ = n;
  }
  void push_back(const T& item) {
    if (size_ == capacity_) reserve(std::max<std::size_t>(8, 2 * capacity_));
    data_[size_++] = item;
  }
  // No elements; the storage and what it holds stay.
  void clear() { size_ = 0; }
  // Storage of just the size: it moves, and what it held beyond the size is gone.
  void shrink_to_fit() {
    if (capacity_ == size_) return;
    std::unique_ptr<T[]> cut = std::make_unique_for_overwrite<T[]>(size_);
    std::copy(begin(), end(), cut.get());
    data_ = std::move(cut);
    capacity_ = size_;
    ++moves_;
  }

 private:
  // Fresh storage of `n` elements, all unwritten, and no elements.
  void allocate(std::size_t n) {
    data_ = std::make_unique_for_overwrite<T[]>(n);
    size_ = 0;
    capacity_ = n;
  }

  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::uint64_t moves_ = 0;
};

}  // namespace ov_base
