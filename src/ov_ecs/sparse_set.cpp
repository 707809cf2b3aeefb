/*
 * Keeps values, owner slots and the paged index in step while a set grows, erases or is destroyed.
 * The `info_` callbacks handle values whose type is known only at run time, and trivially
 * relocatable ones are copied as bytes instead. Slots 0 to `size_ - 1` are live, and each live
 * slot's entity maps back to it through `pages_`.
 */
#include "ov_ecs/sparse_set.hpp"

#include "ov_ecs/archetype.hpp"

#include <algorithm>

namespace ov_ecs {

SparseSet::SparseSet(TypeId id) : id_(id), info_(&info_of(id)), size_of_(info_->size) {}

SparseSet::~SparseSet() {
  if (info_ != nullptr && !info_->trivially_relocatable) {
    for (std::uint32_t slot = 0; slot < size_; ++slot) info_->destroy(at(slot));
  }
  free_storage();
}

void SparseSet::free_storage() {
  if (data_ != nullptr) ::operator delete (data_, std::align_val_t{info_->align});
  if (slots_ != nullptr) ::operator delete (slots_, std::align_val_t{alignof(Slot)});
  data_ = nullptr;
  slots_ = nullptr;
}

// Capacity goes 0, 64, 128 and so on. Values move to a new block, so pointers from `at` or `value`
// do not survive an add that grows.
void SparseSet::grow() {
  const std::uint32_t capacity = std::max<std::uint32_t>(64, capacity_ * 2);
  auto* data = static_cast<std::byte*>(
      ::operator new (std::max<std::size_t>(1, std::size_t{capacity} * size_of_), std::align_val_t{info_->align}));
  auto* slots = static_cast<Slot*>(::operator new (sizeof(Slot) * capacity, std::align_val_t{alignof(Slot)}));
  if (size_ > 0) {
    if (info_->trivially_relocatable) {
      std::memcpy(data, data_, std::size_t{size_} * size_of_);
    } else {
      for (std::uint32_t i = 0; i < size_; ++i) info_->relocate(data + std::size_t{i} * size_of_, at(i));
    }
    std::memcpy(static_cast<void*>(slots), slots_, sizeof(Slot) * size_);
  }
  free_storage();
  data_ = data;
  slots_ = slots;
  capacity_ = capacity;
}

void SparseSet::add_page(std::uint32_t page) {
  if (page >= pages_.size()) pages_.resize(std::size_t{page} + 1);
  pages_[page] = std::make_unique<std::uint32_t[]>(std::size_t{1} << kPageBits);
  // `make_unique` zeroes the page, and 0 is a real slot, so each entry must be set to `kAbsent`.
  std::fill_n(pages_[page].get(), std::size_t{1} << kPageBits, kAbsent);
}

void SparseSet::erase_any(std::uint32_t slot, void* take_into) {
  if (take_into != nullptr) {
    info_->relocate(take_into, at(slot));
  } else if (!info_->trivially_relocatable) {
    info_->destroy(at(slot));
  }
  const std::uint32_t last = size_ - 1;
  // Must run before `slots_[slot]` is overwritten, which loses the removed owner. Erasing slot 1
  // of 5 moves slot 4 into 1 and points its entity's index there.
  clear_index(slots_[slot].entity.index());
  if (slot != last) {
    if (info_->trivially_relocatable) {
      copy_value(at(slot), at(last), size_of_);
    } else {
      info_->relocate(at(slot), at(last));
    }
    slots_[slot] = slots_[last];
    set_index(slots_[slot].entity.index(), slot);
  }
  size_ = last;
}

void SparseSet::check_change_ticks(Tick now) {
  for (std::uint32_t slot = 0; slot < size_; ++slot) {
    clamp_tick(slots_[slot].added, now);
    clamp_tick(slots_[slot].changed, now);
  }
}

SparseSet& SparseSets::make(TypeId type) {
  if (type >= by_type_.size()) by_type_.resize(std::size_t{type} + 1);
  by_type_[type] = std::make_unique<SparseSet>(type);
  SparseSet* set = by_type_[type].get();
  // Resizing `by_type_` moves only the owning pointers, so the raw pointers held here stay valid.
  in_order_.insert(std::upper_bound(in_order_.begin(), in_order_.end(), set,
                                    [](const SparseSet* a, const SparseSet* b) { return a->id() < b->id(); }),
                   set);
  return *set;
}

}  // namespace ov_ecs
