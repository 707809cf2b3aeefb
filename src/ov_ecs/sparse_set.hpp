// This file defines `SparseSet`, the storage of one component type declared with `Storage::SparseSet`
// (type_info.hpp), and `SparseSets`, a world's sets by type. A set keeps its values packed: a dense array of
// values, beside it a dense array of the owning entities with the added and changed ticks of each value, and a
// paged index from entity index to dense slot. Adding appends a slot, removing fills the slot with the last one:
// the entity's table row never moves. Only the world and the query code use these types directly.
#pragma once

#include "ov_ecs/entity.hpp"
#include "ov_ecs/type_info.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_ecs {

// The values of one sparse component type in one world.
class SparseSet {
 public:
  // The dense slot of an entity that has no value here.
  static constexpr std::uint32_t kAbsent = 0xFFFF'FFFF;

  // What a dense slot holds beside its value: kept together, so that a slot touched by an add or a removal is
  // one line of memory, and a query's membership test reads the entity it compares.
  struct Slot {
    Entity entity;
    Tick added = 0;
    Tick changed = 0;
  };

  // An empty set of no type: what queries see for a sparse type no entity of the world has had yet.
  SparseSet() = default;
  explicit SparseSet(TypeId id);
  SparseSet(const SparseSet&) = delete;
  SparseSet& operator=(const SparseSet&) = delete;
  ~SparseSet();

  TypeId id() const { return id_; }
  std::uint32_t size() const { return size_; }

  // The dense slot of `entity`, or kAbsent.
  std::uint32_t find(Entity entity) const {
    const std::uint32_t page = entity.index() >> kPageBits;
    if (page >= pages_.size() || pages_[page] == nullptr) return kAbsent;
    const std::uint32_t slot = pages_[page][entity.index() & kPageMask];
    return slot != kAbsent && slots_[slot].entity == entity ? slot : kAbsent;
  }
  bool contains(Entity entity) const { return find(entity) != kAbsent; }

  void* at(std::uint32_t slot) { return data_ + std::size_t{slot} * size_of_; }
  const void* at(std::uint32_t slot) const { return data_ + std::size_t{slot} * size_of_; }
  template <class T>
  T* value(std::uint32_t slot) {
    return std::launder(reinterpret_cast<T*>(data_)) + slot;
  }
  template <class T>
  const T* value(std::uint32_t slot) const {
    return std::launder(reinterpret_cast<const T*>(data_)) + slot;
  }
  Slot& slot(std::uint32_t slot) { return slots_[slot]; }
  const Slot& slot(std::uint32_t slot) const { return slots_[slot]; }
  ComponentTicks ticks(std::uint32_t slot) const { return {slots_[slot].added, slots_[slot].changed}; }

  // Adds the value of `entity`, which has none here, built from `args`, stamped with `tick`. Returns its slot.
  template <class T, class... Args>
  std::uint32_t emplace(Entity entity, Tick tick, Args&&... args) {
    std::uint32_t& index = index_of(entity.index());
    const std::uint32_t slot = size_;
    if (slot == capacity_) [[unlikely]] {
      grow();
    }
    ::new (data_ + std::size_t{slot} * sizeof(T)) T(std::forward<Args>(args)...);
    slots_[slot] = {entity, tick, tick};
    index = slot;
    size_ = slot + 1;
    return slot;
  }
  // Overwrites the value at `slot` with one built from `args`, marked changed at `tick`.
  template <class T, class... Args>
  void replace(std::uint32_t slot, Tick tick, Args&&... args) {
    T* const old = value<T>(slot);
    old->~T();
    ::new (old) T(std::forward<Args>(args)...);
    slots_[slot].changed = tick;
  }

  // Drops the value at `slot`, destroying it or, with a `take_into`, moving it there, and fills the slot with the
  // last one.
  template <class T>
  void erase(std::uint32_t slot, void* take_into) {
    T* const values = value<T>(0);
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (take_into != nullptr) std::memcpy(take_into, values + slot, sizeof(T));
    } else {
      if (take_into != nullptr) ::new (take_into) T(std::move(values[slot]));
      values[slot].~T();
    }
    const std::uint32_t last = size_ - 1;
    clear_index(slots_[slot].entity.index());
    if (slot != last) {
      if constexpr (std::is_trivially_copyable_v<T>) {
        std::memcpy(values + slot, values + last, sizeof(T));
      } else {
        ::new (values + slot) T(std::move(values[last]));
        values[last].~T();
      }
      slots_[slot] = slots_[last];
      set_index(slots_[slot].entity.index(), slot);
    }
    size_ = last;
  }
  // `erase` for code that knows the type only by its id.
  void erase_any(std::uint32_t slot, void* take_into);

  // Clamps every tick older than kMaxChangeAge (see `World::check_change_ticks`).
  void check_change_ticks(Tick now);

  // Which hooks the type has, and whether its removals are recorded; kept up to date by the world.
  bool has_add_hook = false;
  bool has_insert_hook = false;
  bool has_replace_hook = false;
  bool has_remove_hook = false;
  bool tracks_removals = false;

 private:
  // 4096 entities a page: a page of the index is 16 KiB, made when the first entity of its range gets a value.
  static constexpr std::uint32_t kPageBits = 12;
  static constexpr std::uint32_t kPageMask = (1u << kPageBits) - 1;

  std::uint32_t& index_of(std::uint32_t entity_index) {
    const std::uint32_t page = entity_index >> kPageBits;
    if (page >= pages_.size() || pages_[page] == nullptr) [[unlikely]] {
      add_page(page);
    }
    return pages_[page][entity_index & kPageMask];
  }
  void set_index(std::uint32_t entity_index, std::uint32_t slot) {
    pages_[entity_index >> kPageBits][entity_index & kPageMask] = slot;
  }
  void clear_index(std::uint32_t entity_index) { set_index(entity_index, kAbsent); }
  [[gnu::cold]] void add_page(std::uint32_t page);
  [[gnu::noinline]] void grow();
  void free_storage();

  TypeId id_ = kNoType;
  const TypeInfo* info_ = nullptr;
  std::size_t size_of_ = 0;  // a copy of info_'s
  std::byte* data_ = nullptr;
  Slot* slots_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
  std::vector<std::unique_ptr<std::uint32_t[]>> pages_;
};

// The sparse sets of one world by type id. Held behind a pointer by the world, so that the tables, which keep a
// pointer to it for queries, see the same one after the world has moved.
class SparseSets {
 public:
  // The set of `type`, or null when the world has none (no entity has had a value of it yet).
  SparseSet* find(TypeId type) const { return type < by_type_.size() ? by_type_[type].get() : nullptr; }
  // The set of `type`, or an empty set; what queries read (an item is only fetched from a set that holds it, so
  // nothing is written to the empty one).
  SparseSet& find_or_empty(TypeId type) {
    SparseSet* set = find(type);
    return set != nullptr ? *set : empty_;
  }
  // Makes the set of `type`, which must not exist yet.
  SparseSet& make(TypeId type);
  // Every set, by ascending type id.
  const std::vector<SparseSet*>& all() const { return in_order_; }

 private:
  std::vector<std::unique_ptr<SparseSet>> by_type_;
  std::vector<SparseSet*> in_order_;
  SparseSet empty_;
};

}  // namespace ov_ecs
