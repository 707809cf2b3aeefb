#include "ov_ecs/archetype.hpp"

#include <algorithm>
#include <new>

namespace ov_ecs {
namespace {

std::byte* allocate(std::size_t bytes, std::size_t align) {
  return static_cast<std::byte*>(::operator new (bytes, std::align_val_t{align}));
}

void deallocate(void* p, std::size_t align) {
  if (p != nullptr) ::operator delete (p, std::align_val_t{align});
}

}  // namespace

Column::~Column() { free_storage(); }

void Column::free_storage() {
  if (info_ != nullptr) deallocate(data_, info_->align);
  deallocate(added_, alignof(Tick));
  deallocate(changed_, alignof(Tick));
  data_ = nullptr;
  added_ = nullptr;
  changed_ = nullptr;
}

void Column::reallocate(std::uint32_t len, std::uint32_t capacity) {
  std::byte* data = allocate(std::max<std::size_t>(1, std::size_t{capacity} * info_->size), info_->align);
  auto* added = reinterpret_cast<Tick*>(allocate(sizeof(Tick) * capacity, alignof(Tick)));
  auto* changed = reinterpret_cast<Tick*>(allocate(sizeof(Tick) * capacity, alignof(Tick)));
  if (len > 0) {
    if (info_->trivially_relocatable) {
      std::memcpy(data, data_, std::size_t{len} * info_->size);
    } else {
      for (std::uint32_t i = 0; i < len; ++i) {
        info_->relocate(data + std::size_t{i} * info_->size, data_ + std::size_t{i} * info_->size);
      }
    }
    std::memcpy(added, added_, sizeof(Tick) * len);
    std::memcpy(changed, changed_, sizeof(Tick) * len);
  }
  free_storage();
  data_ = data;
  added_ = added;
  changed_ = changed;
}

Archetype::Archetype(ArchetypeId id, std::vector<TypeId> types) : id_(id), types_(std::move(types)) {
  columns_.reserve(types_.size());
  const TypeId max_type = types_.empty() ? 0 : types_.back();
  column_index_.assign(types_.empty() ? 0 : std::size_t{max_type} + 1, -1);
  for (std::size_t i = 0; i < types_.size(); ++i) {
    columns_.emplace_back(types_[i]);
    column_index_[types_[i]] = static_cast<std::int32_t>(i);
  }
}

Archetype::~Archetype() {
  for (Column& column : columns_) {
    for (std::uint32_t row = 0; row < size(); ++row) column.destroy(row);
  }
}

void Archetype::grow() {
  const std::size_t capacity = std::max<std::size_t>(8, capacity_ * 2);
  for (Column& column : columns_) {
    column.reallocate(size(), static_cast<std::uint32_t>(capacity));
  }
  entities_.reserve(capacity);
  capacity_ = capacity;
}

Entity Archetype::swap_remove_row(std::uint32_t row) {
  for (Column& column : columns_) column.destroy(row);
  return swap_remove_empty_row(row);
}

void Archetype::set_add_edge(TypeId type, ArchetypeId to) {
  if (type >= add_edges_.size()) add_edges_.resize(std::size_t{type} + 1, kNoArchetype);
  add_edges_[type] = to;
}

void Archetype::set_remove_edge(TypeId type, ArchetypeId to) {
  if (type >= remove_edges_.size()) remove_edges_.resize(std::size_t{type} + 1, kNoArchetype);
  remove_edges_[type] = to;
}

ArchetypeId Archetype::bundle_insert_edge(BundleId bundle) const {
  for (const auto& [b, to] : insert_bundle_edges_) {
    if (b == bundle) return to;
  }
  return kNoArchetype;
}

ArchetypeId Archetype::bundle_remove_edge(BundleId bundle) const {
  for (const auto& [b, to] : remove_bundle_edges_) {
    if (b == bundle) return to;
  }
  return kNoArchetype;
}

}  // namespace ov_ecs
