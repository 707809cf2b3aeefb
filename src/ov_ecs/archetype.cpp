/*
 * Keeps each table's rows in raw storage: a column holds three parallel arrays, one of values and
 * two of ticks, and the archetype alone knows how many rows are filled. Growth therefore starts in
 * the archetype, which passes its row count to each column, and destroying values is also driven
 * from there. Moves between tables go through a function pointer picked once per column from the
 * type's size. The rest caches links to neighbouring tables by component type or bundle.
 */
#include "ov_ecs/archetype.hpp"

#include <algorithm>
#include <new>

namespace ov_ecs {
namespace {

std::byte* allocate(std::size_t bytes, std::size_t align) {
  return static_cast<std::byte*>(::operator new (bytes, std::align_val_t{align}));
}

// `align` must be the value given to `allocate`, since aligned delete has to match aligned new.
void deallocate(void* p, std::size_t align) {
  if (p != nullptr) ::operator delete (p, std::align_val_t{align});
}

}  // namespace

namespace {

// A column's share of moving an entity between tables, for values of `Size` bytes copied by plain loads and stores.
template <std::size_t Size>
struct TrivialRowMover {
  // The row leaves before `last` overwrites it. With row 1 and last 4, row 1 goes to the target,
  // then row 4 fills row 1; the old row 4 stays as stale bytes until the caller shortens the
  // entity list.
  static void move(Column& from, std::uint32_t row, Column& target, std::uint32_t to, std::uint32_t last) {
    // Read into locals first: the copies below may alias anything as far as the compiler knows, and would
    // otherwise make it read the columns' fields again after each one.
    std::byte* const data = from.data<std::byte>();
    StoredTick* const added = from.added();
    StoredTick* const changed = from.changed();
    std::byte* const target_data = target.data<std::byte>();
    StoredTick* const target_added = target.added();
    StoredTick* const target_changed = target.changed();
    std::memcpy(target_data + std::size_t{to} * Size, data + std::size_t{row} * Size, Size);
    target_added[to] = added[row];
    target_changed[to] = changed[row];
    // When they are equal there is no gap to fill, and memcpy must not be given overlapping
    // ranges.
    if (row != last) {
      std::memcpy(data + std::size_t{row} * Size, data + std::size_t{last} * Size, Size);
      added[row] = added[last];
      changed[row] = changed[last];
    }
  }
};

void move_row_any(Column& from, std::uint32_t row, Column& target, std::uint32_t to, std::uint32_t last) {
  from.relocate_to(row, target, to);
  if (row != last) from.relocate_within(last, row);
}

}  // namespace

// A trivially relocatable type of another size, say 20 bytes, takes the general path, which still
// copies bytes but looks up the size for each row.
Column::RowMover Column::row_mover(const TypeInfo& info) {
  if (!info.trivially_relocatable) return &move_row_any;
  switch (info.size) {
    case 1:
      return &TrivialRowMover<1>::move;
    case 2:
      return &TrivialRowMover<2>::move;
    case 4:
      return &TrivialRowMover<4>::move;
    case 8:
      return &TrivialRowMover<8>::move;
    case 12:
      return &TrivialRowMover<12>::move;
    case 16:
      return &TrivialRowMover<16>::move;
    case 24:
      return &TrivialRowMover<24>::move;
    case 32:
      return &TrivialRowMover<32>::move;
    default:
      return &move_row_any;
  }
}

Column::~Column() { free_storage(); }

// Releases memory only: values still alive must be destroyed or relocated first. `info_` is null
// in a column that has been moved from, which then has no data either.
void Column::free_storage() {
  if (info_ != nullptr) deallocate(data_, info_->align);
  deallocate(added_, alignof(StoredTick));
  deallocate(changed_, alignof(StoredTick));
  data_ = nullptr;
  added_ = nullptr;
  changed_ = nullptr;
}

void Column::reallocate(std::uint32_t len, std::uint32_t capacity) {
  // Asks for at least one byte, even when the values have size zero.
  std::byte* data = allocate(std::max<std::size_t>(1, std::size_t{capacity} * info_->size), info_->align);
  auto* added = reinterpret_cast<StoredTick*>(allocate(sizeof(StoredTick) * capacity, alignof(StoredTick)));
  auto* changed = reinterpret_cast<StoredTick*>(allocate(sizeof(StoredTick) * capacity, alignof(StoredTick)));
  // On the first growth the old arrays are null, so nothing may be copied from them.
  if (len > 0) {
    if (info_->trivially_relocatable) {
      std::memcpy(data, data_, std::size_t{len} * info_->size);
    } else {
      for (std::uint32_t i = 0; i < len; ++i) {
        info_->relocate(data + std::size_t{i} * info_->size, data_ + std::size_t{i} * info_->size);
      }
    }
    std::memcpy(added, added_, sizeof(StoredTick) * len);
    std::memcpy(changed, changed_, sizeof(StoredTick) * len);
  }
  free_storage();
  data_ = data;
  added_ = added;
  changed_ = changed;
}

// `types` must be ascending, as its last element sizes the index. Types {2, 5} give six entries:
// -1, -1, 0, -1, -1, 1.
Archetype::Archetype(ArchetypeId id, std::vector<TypeId> types) : id_(id), types_(std::move(types)) {
  columns_.reserve(types_.size());
  const TypeId max_type = types_.empty() ? 0 : types_.back();
  column_index_.assign(types_.empty() ? 0 : std::size_t{max_type} + 1, -1);
  for (std::size_t i = 0; i < types_.size(); ++i) {
    columns_.emplace_back(types_[i]);
    column_index_[types_[i]] = static_cast<std::int32_t>(i);
    set_add_edge(types_[i], {this, static_cast<std::uint32_t>(i)});
  }
}

// Runs before the columns free their arrays, while the row count is still known.
Archetype::~Archetype() {
  for (Column& column : columns_) {
    for (std::uint32_t row = 0; row < size(); ++row) column.destroy(row);
  }
}

// Capacity goes 0, 8, 16, 32. `push_row` calls this before appending the entity, so `size()`
// counts just the rows to carry over.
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

// Slots opened by the resize hold a null `to`, which reads as not yet known.
void Archetype::set_add_edge(TypeId type, Edge edge) {
  if (type >= add_edges_.size()) add_edges_.resize(std::size_t{type} + 1);
  add_edges_[type] = edge;
}

void Archetype::set_remove_edge(TypeId type, Edge edge) {
  if (type >= remove_edges_.size()) remove_edges_.resize(std::size_t{type} + 1);
  remove_edges_[type] = edge;
}

const Archetype::BundleEdge* Archetype::bundle_insert_edge(BundleId bundle) const {
  for (const auto& edge : insert_bundle_edges_) {
    if (edge->bundle == bundle) return edge.get();
  }
  return nullptr;
}

const Archetype::BundleEdge* Archetype::bundle_remove_edge(BundleId bundle) const {
  for (const auto& edge : remove_bundle_edges_) {
    if (edge->bundle == bundle) return edge.get();
  }
  return nullptr;
}

// Adds without looking for an existing entry; the lookup returns the first match, so a second edge
// for the same bundle would never be found.
const Archetype::BundleEdge& Archetype::set_bundle_insert_edge(BundleEdge edge) {
  return *insert_bundle_edges_.emplace_back(std::make_unique<BundleEdge>(std::move(edge)));
}

const Archetype::BundleEdge& Archetype::set_bundle_remove_edge(BundleEdge edge) {
  return *remove_bundle_edges_.emplace_back(std::make_unique<BundleEdge>(std::move(edge)));
}

}  // namespace ov_ecs
