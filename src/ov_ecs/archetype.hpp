// This file defines the storage of a world: an archetype table per set of component types, with one column per
// type and one row per entity. Queries walk the columns of the tables they match as plain arrays. Only the world
// and the query code use these types directly.
#pragma once

#include "ov_ecs/entity.hpp"
#include "ov_ecs/type_info.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace ov_ecs {

class SparseSets;

using ArchetypeId = std::uint32_t;
inline constexpr ArchetypeId kNoArchetype = 0xFFFF'FFFF;

// Copies a trivially copyable value; small common sizes are copied inline rather than through a call.
inline void copy_value(void* dst, const void* src, std::size_t size) {
  switch (size) {
    case 1:
      std::memcpy(dst, src, 1);
      return;
    case 2:
      std::memcpy(dst, src, 2);
      return;
    case 4:
      std::memcpy(dst, src, 4);
      return;
    case 8:
      std::memcpy(dst, src, 8);
      return;
    case 12:
      std::memcpy(dst, src, 12);
      return;
    case 16:
      std::memcpy(dst, src, 16);
      return;
    case 24:
      std::memcpy(dst, src, 24);
      return;
    case 32:
      std::memcpy(dst, src, 32);
      return;
    default:
      std::memcpy(dst, src, size);
      return;
  }
}

// The values of one component type in one table, with the ticks of each row beside them.
class Column {
 public:
  explicit Column(TypeId id)
      : id_(id),
        info_(&info_of(id)),
        size_(info_->size),
        trivially_relocatable_(info_->trivially_relocatable),
        move_row_(row_mover(*info_)) {}
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;
  Column(Column&& other) noexcept { *this = std::move(other); }
  Column& operator=(Column&& other) noexcept {
    std::swap(id_, other.id_);
    std::swap(info_, other.info_);
    std::swap(size_, other.size_);
    std::swap(trivially_relocatable_, other.trivially_relocatable_);
    std::swap(move_row_, other.move_row_);
    std::swap(data_, other.data_);
    std::swap(added_, other.added_);
    std::swap(changed_, other.changed_);
    return *this;
  }
  ~Column();

  TypeId id() const { return id_; }
  const TypeInfo& info() const { return *info_; }
  void* at(std::uint32_t row) { return data_ + std::size_t{row} * size_; }
  const void* at(std::uint32_t row) const { return data_ + std::size_t{row} * size_; }
  template <class T>
  T* data() {
    return reinterpret_cast<T*>(data_);
  }
  StoredTick* added() { return added_; }
  StoredTick* changed() { return changed_; }
  ComponentTicks ticks(std::uint32_t row) const { return {added_[row], changed_[row]}; }

  // Moves the first `len` rows into new storage of `capacity` rows.
  void reallocate(std::uint32_t len, std::uint32_t capacity);
  // Moves row `from` (which must hold a value) into row `to` (which must not), with its ticks.
  void relocate_within(std::uint32_t from, std::uint32_t to) { relocate_to(from, *this, to); }
  // Moves row `from` (which must hold a value) into row `to` of `target`, a column of the same type whose row
  // `to` holds none, with its ticks.
  void relocate_to(std::uint32_t from, Column& target, std::uint32_t to) {
    if (trivially_relocatable_) {
      copy_value(target.at(to), at(from), size_);
    } else {
      info_->relocate(target.at(to), at(from));
    }
    target.added_[to] = added_[from];
    target.changed_[to] = changed_[from];
  }
  // Moves row `row` into row `to` of `target`, a column of the same type whose row `to` holds no value, then fills
  // `row` with row `last` (unless they are the same): this column's whole share of moving an entity between
  // tables.
  void move_row_to(std::uint32_t row, Column& target, std::uint32_t to, std::uint32_t last) {
    move_row_(*this, row, target, to, last);
  }
  // Drops the value of row `row`, destroying it or, with a `take_into`, moving it there; then fills `row` with
  // row `last` as `move_row_to` does.
  void drop_row(std::uint32_t row, void* take_into, std::uint32_t last) {
    if (take_into != nullptr) {
      info_->relocate(take_into, at(row));
    } else {
      destroy(row);
    }
    if (row != last) relocate_within(last, row);
  }
  void destroy(std::uint32_t row) {
    if (!trivially_relocatable_) info_->destroy(at(row));
  }
  void free_storage();

 private:
  TypeId id_ = kNoType;
  const TypeInfo* info_ = nullptr;
  std::size_t size_ = 0;  // copies of info_'s, read on every move
  bool trivially_relocatable_ = false;
  // `move_row_to` made for this type once, so that a move between tables asks nothing of the type per row:
  // values of the common sizes are copied by plain loads and stores.
  using RowMover = void (*)(Column& from, std::uint32_t row, Column& target, std::uint32_t to, std::uint32_t last);
  RowMover move_row_ = nullptr;
  static RowMover row_mover(const TypeInfo& info);
  std::byte* data_ = nullptr;
  StoredTick* added_ = nullptr;
  StoredTick* changed_ = nullptr;
};

// The entities that have exactly one set of component types, and their components.
class Archetype {
 public:
  Archetype(ArchetypeId id, std::vector<TypeId> types);
  Archetype(const Archetype&) = delete;
  Archetype& operator=(const Archetype&) = delete;
  ~Archetype();

  ArchetypeId id() const { return id_; }
  // The component types, ascending.
  const std::vector<TypeId>& types() const { return types_; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(entities_.size()); }
  const std::vector<Entity>& entities() const { return entities_; }

  bool has(TypeId type) const { return type < column_index_.size() && column_index_[type] >= 0; }
  // The column of `type`, or nullptr.
  Column* column(TypeId type) {
    return type < column_index_.size() && column_index_[type] >= 0
               ? &columns_[static_cast<std::size_t>(column_index_[type])]
               : nullptr;
  }
  const Column* column(TypeId type) const { return const_cast<Archetype*>(this)->column(type); }
  // The place of the column of `type` in `columns()`, or -1 when absent (kNoType included).
  std::int32_t column_index(TypeId type) const { return type < column_index_.size() ? column_index_[type] : -1; }
  std::vector<Column>& columns() { return columns_; }

  // Appends a row for `entity`; the new row of every column is left without a value.
  std::uint32_t push_row(Entity entity) {
    if (entities_.size() == capacity_) grow();
    entities_.push_back(entity);
    return static_cast<std::uint32_t>(entities_.size() - 1);
  }
  // Removes `row`, whose columns must hold no value any more, by moving the last row into it. Returns the entity
  // that moved into `row`, or a placeholder when `row` was the last.
  Entity swap_remove_empty_row(std::uint32_t row) {
    const auto last = static_cast<std::uint32_t>(entities_.size() - 1);
    if (row == last) {
      entities_.pop_back();
      return Entity::placeholder();
    }
    for (Column& column : columns_) column.relocate_within(last, row);
    const Entity moved = entities_[last];
    entities_[row] = moved;
    entities_.pop_back();
    return moved;
  }
  // Destroys every component of `row`, then removes it as `swap_remove_empty_row` does.
  Entity swap_remove_row(std::uint32_t row);

  // Moving an entity to another table: row `row` and its entity go to a new row of `target` (returned), and the
  // last row fills `row`; `moved` becomes the entity that now holds `row`, or a placeholder when `row` was the
  // last. Columns of `target` that receive nothing are left without a value at the new row.
  //
  // To the table with one more type, whose column `added` is the new one.
  std::uint32_t move_row_adding(std::uint32_t row, Archetype& target, std::uint32_t added, Entity& moved) {
    const std::uint32_t new_row = target.push_row(entities_[row]);
    const auto last = static_cast<std::uint32_t>(entities_.size() - 1);
    Column* to = target.columns_.data();
    Column* const gap = to + added;
    Column* const end = columns_.data() + columns_.size();
    for (Column* from = columns_.data(); from != end; ++from, ++to) {
      if (to == gap) ++to;
      from->move_row_to(row, *to, new_row, last);
    }
    finish_move(row, last, moved);
    return new_row;
  }
  // To the table with one type less, whose column `removed` here is dropped: destroyed or, with a `take_into`,
  // moved there.
  std::uint32_t move_row_removing(std::uint32_t row, Archetype& target, std::uint32_t removed, void* take_into,
                                  Entity& moved) {
    const std::uint32_t new_row = target.push_row(entities_[row]);
    const auto last = static_cast<std::uint32_t>(entities_.size() - 1);
    Column* to = target.columns_.data();
    Column* const dropped = columns_.data() + removed;
    Column* const end = columns_.data() + columns_.size();
    for (Column* from = columns_.data(); from != end; ++from) {
      if (from == dropped) {
        from->drop_row(row, take_into, last);
      } else {
        from->move_row_to(row, *to++, new_row, last);
      }
    }
    finish_move(row, last, moved);
    return new_row;
  }
  // To any table: column i goes to `target`'s column `column_map[i]`, or is destroyed when that is negative.
  std::uint32_t move_row_mapped(std::uint32_t row, Archetype& target, std::span<const std::int32_t> column_map,
                                Entity& moved) {
    const std::uint32_t new_row = target.push_row(entities_[row]);
    const auto last = static_cast<std::uint32_t>(entities_.size() - 1);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (const std::int32_t to = column_map[i]; to >= 0) {
        columns_[i].move_row_to(row, target.columns_[static_cast<std::size_t>(to)], new_row, last);
      } else {
        columns_[i].drop_row(row, nullptr, last);
      }
    }
    finish_move(row, last, moved);
    return new_row;
  }

  // Cached neighbours for one component type: the table with `type` added or removed (null when not yet known,
  // this table itself when it already has, or lacks, the type) and the column of `type` in the table that has
  // it. The other columns keep their order, so a column's place in the other table follows from whether it comes
  // before or after that one: no map to read. A table knows its own types' add edges from the start.
  struct Edge {
    Archetype* to = nullptr;
    std::uint32_t column = 0;
  };
  Edge add_edge(TypeId type) const { return type < add_edges_.size() ? add_edges_[type] : Edge{}; }
  Edge remove_edge(TypeId type) const { return type < remove_edges_.size() ? remove_edges_[type] : Edge{}; }
  void set_add_edge(TypeId type, Edge edge);
  void set_remove_edge(TypeId type, Edge edge);
  // Cached neighbours for a bundle of components: the table the bundle's insert or removal leads to and, for each
  // column of this table, the index of its column there (-1 when the removal drops it).
  struct BundleEdge {
    BundleId bundle = 0;
    ArchetypeId to = kNoArchetype;
    std::vector<std::int32_t> column_map;
  };
  const BundleEdge* bundle_insert_edge(BundleId bundle) const;
  const BundleEdge* bundle_remove_edge(BundleId bundle) const;
  const BundleEdge& set_bundle_insert_edge(BundleEdge edge);
  const BundleEdge& set_bundle_remove_edge(BundleEdge edge);

  // Which hooks any of this archetype's components has; kept up to date by the world.
  bool has_add_hook = false;
  bool has_insert_hook = false;
  bool has_replace_hook = false;
  bool has_remove_hook = false;
  // True when removals of one of this archetype's components are recorded for removed-component readers.
  bool tracks_removals = false;

  // The sparse-set components of the world this table belongs to, where queries look up the types they name
  // that live outside tables. Owned by the world; set once when the table is made.
  SparseSets* sparse_sets() const { return sparse_sets_; }
  void set_sparse_sets(SparseSets* sets) { sparse_sets_ = sets; }

 private:
  // The entity list's share of a move out of `row`, once its columns have moved.
  void finish_move(std::uint32_t row, std::uint32_t last, Entity& moved) {
    moved = row != last ? entities_[last] : Entity::placeholder();
    entities_[row] = entities_[last];
    entities_.pop_back();
  }
  void grow();

  ArchetypeId id_;
  SparseSets* sparse_sets_ = nullptr;
  std::vector<TypeId> types_;
  std::vector<Column> columns_;  // made once, so a column stays put for the table's life (the world keeps pointers)
  std::vector<std::int32_t> column_index_;  // by type id; -1 when absent
  std::vector<Entity> entities_;
  std::size_t capacity_ = 0;
  std::vector<Edge> add_edges_;     // by type id
  std::vector<Edge> remove_edges_;  // by type id
  // Behind pointers, so a returned edge stays put while more are added.
  std::vector<std::unique_ptr<BundleEdge>> insert_bundle_edges_;
  std::vector<std::unique_ptr<BundleEdge>> remove_bundle_edges_;
};

}  // namespace ov_ecs
