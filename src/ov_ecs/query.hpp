// This file defines queries: `Query<Ts...>` walks the entities whose components match, and `QueryState<Ts...>`
// keeps what a query has learnt about a world (its matched archetypes, in the order they were created) so that
// later runs only test archetypes created since.
//
// `Ts...` mixes the data fetched for every entity with filters, in any order:
//   const T&        read T                       T&            write T (marks it changed on every fetch)
//   Entity          the entity                   Mut<T>        write T, marking only when written
//   Ref<T>          read T with its ticks        Has<T>        whether the entity has T (a bool)
//   Option<const T&>, Option<T&>                 a pointer to T, null for entities without it
// Filters: With<T>, Without<T>, Added<T> (added since the reader last ran), Changed<T> (added or mutably
// accessed since then), and Or<Fs...> (entities that pass any of the filters Fs, for example
// `Or<With<Player>, With<Foe>>`).
//
// Iteration visits the matched archetypes in the order they were created and, inside each, the entities in row
// order; the same sequence of world operations gives the same order. `each(f)` is the fastest way through: it
// calls f with the fetched data as arguments, one dense column walk per archetype.
//
// Every form takes sparse-set components too (type_info.hpp). Tables are matched on the table components alone;
// a term that names a sparse type looks the row's entity up in the type's set, and one that requires it
// (const T&, T&, Mut<T>, Ref<T>, With, Added, Changed) or excludes it (Without) skips the rows that fail, so the
// order is still the tables'. Such a query pays one look-up per row visited for each sparse term.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_ecs/access.hpp"
#include "ov_ecs/change_detection.hpp"
#include "ov_ecs/world.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_ecs {

// Query filter: only entities that have T.
template <class T>
struct With {};
// Query filter: only entities that lack T.
template <class T>
struct Without {};
// Query filter: only entities whose T was added since the reader last ran.
template <class T>
struct Added {};
// Query filter: only entities whose T was added or mutably accessed since the reader last ran.
template <class T>
struct Changed {};
// Query filter: only entities that pass at least one of the filters Fs (With, Without, Added, Changed or Or).
template <class... Fs>
struct Or {};
// Query data: whether the entity has T.
template <class T>
struct Has {};

// Option<const T&> and Option<T&> as query data.
template <class T>
class Option<const T&> {};
template <class T>
class Option<T&> {};

namespace internal {

template <class... Ts>
struct TypeList {};

template <class T>
struct IsFilter : std::false_type {};
template <class T>
struct IsFilter<With<T>> : std::true_type {};
template <class T>
struct IsFilter<Without<T>> : std::true_type {};
template <class T>
struct IsFilter<Added<T>> : std::true_type {};
template <class T>
struct IsFilter<Changed<T>> : std::true_type {};
template <class... Fs>
struct IsFilter<Or<Fs...>> : std::true_type {};

template <class List, class T>
struct Prepend;
template <class... Ts, class T>
struct Prepend<TypeList<Ts...>, T> {
  using type = TypeList<T, Ts...>;
};

// The sparse component a data item requires of every entity it yields, as a With filter (void when it requires
// none or a table one): tables cannot say which rows have a sparse component, so the query tests each row.
template <class D>
struct SparseRequirement {
  using type = void;
};
template <class T>
requires SparseComponent<T>
struct SparseRequirement<const T&> {
  using type = With<T>;
};
template <class T>
requires SparseComponent<T>
struct SparseRequirement<T&> {
  using type = With<std::remove_const_t<T>>;
};
template <class T>
requires SparseComponent<T>
struct SparseRequirement<Mut<T>> {
  using type = With<T>;
};
template <class T>
requires SparseComponent<T>
struct SparseRequirement<Ref<T>> {
  using type = With<T>;
};

template <class... Ts>
struct SplitQuery {
  using Data = TypeList<>;
  using Filters = TypeList<>;
};
template <class T, class... Rest>
struct SplitQuery<T, Rest...> {
  using R = SplitQuery<Rest...>;
  using Required = typename SparseRequirement<T>::type;
  using Data = std::conditional_t<IsFilter<T>::value, typename R::Data, typename Prepend<typename R::Data, T>::type>;
  using Filters = std::conditional_t<IsFilter<T>::value, typename Prepend<typename R::Filters, T>::type,
                                     std::conditional_t<std::is_void_v<Required>, typename R::Filters,
                                                        typename Prepend<typename R::Filters, Required>::type>>;
};

template <class T>
inline constexpr bool kAlwaysFalse = false;

// How one data item of a query is fetched.
template <class D>
struct QueryData {
  static_assert(kAlwaysFalse<D>,
                "query data must be const T&, T&, Entity, Mut<T>, Ref<T>, Has<T>, Option<const T&> or Option<T&>");
};

// The access of a form that reads T, or writes it, and matches only entities with T.
template <class T>
struct ReadsRequired {
  static void add_access(FilteredAccess& a) {
    a.reads.insert(type_id<T>());
    a.add_with(type_id<T>());
  }
};
template <class T>
struct WritesRequired {
  static void add_access(FilteredAccess& a) {
    a.writes.insert(type_id<T>());
    a.add_with(type_id<T>());
  }
};

template <class T>
struct QueryData<const T&> : ReadsRequired<T> {
  using Item = const T&;
  struct Table {
    const T* data;
  };
  static TypeId column_type() { return type_id<T>(); }
  static Table table(Archetype&, Column* c, Tick, Tick) { return {c->template data<T>()}; }
  static Item fetch(const Table& t, std::uint32_t row) { return t.data[row]; }
};

template <class T>
struct QueryData<T&> : WritesRequired<T> {
  static_assert(!std::is_const_v<T>);
  using Item = T&;
  struct Table {
    T* data;
    StoredTick* changed;
    Tick this_run;
  };
  static TypeId column_type() { return type_id<T>(); }
  static Table table(Archetype&, Column* c, Tick, Tick this_run) {
    return {c->template data<T>(), c->changed(), this_run};
  }
  static Item fetch(const Table& t, std::uint32_t row) {
    t.changed[row] = t.this_run;
    return t.data[row];
  }
};

template <>
struct QueryData<Entity> {
  using Item = Entity;
  struct Table {
    const Entity* entities;
  };
  static void add_access(FilteredAccess&) {}
  static TypeId column_type() { return kNoType; }
  static Table table(Archetype& archetype, Column*, Tick, Tick) { return {archetype.entities().data()}; }
  static Item fetch(const Table& t, std::uint32_t row) { return t.entities[row]; }
};

template <class T>
struct QueryData<Mut<T>> : WritesRequired<T> {
  using Item = Mut<T>;
  struct Table {
    T* data;
    StoredTick* added;
    StoredTick* changed;
    Tick last_run;
    Tick this_run;
  };
  static TypeId column_type() { return type_id<T>(); }
  static Table table(Archetype&, Column* c, Tick last_run, Tick this_run) {
    return {c->template data<T>(), c->added(), c->changed(), last_run, this_run};
  }
  static Item fetch(const Table& t, std::uint32_t row) {
    return Mut<T>(t.data + row, t.added + row, t.changed + row, t.last_run, t.this_run);
  }
};

template <class T>
struct QueryData<Ref<T>> : ReadsRequired<T> {
  using Item = Ref<T>;
  struct Table {
    const T* data;
    const StoredTick* added;
    const StoredTick* changed;
    Tick last_run;
    Tick this_run;
  };
  static TypeId column_type() { return type_id<T>(); }
  static Table table(Archetype&, Column* c, Tick last_run, Tick this_run) {
    return {c->template data<T>(), c->added(), c->changed(), last_run, this_run};
  }
  static Item fetch(const Table& t, std::uint32_t row) {
    return Ref<T>(t.data + row, t.added + row, t.changed + row, t.last_run, t.this_run);
  }
};

template <class T>
struct QueryData<Has<T>> {
  using Item = bool;
  struct Table {
    bool has;
  };
  static void add_access(FilteredAccess&) {}
  static TypeId column_type() { return type_id<T>(); }
  static Table table(Archetype&, Column* c, Tick, Tick) { return {c != nullptr}; }
  static Item fetch(const Table& t, std::uint32_t) { return t.has; }
};

template <class T>
struct QueryData<Option<const T&>> {
  using Item = const T*;
  struct Table {
    const T* data;
  };
  static void add_access(FilteredAccess& a) { a.reads.insert(type_id<T>()); }
  static TypeId column_type() { return type_id<T>(); }
  static Table table(Archetype&, Column* c, Tick, Tick) { return {c != nullptr ? c->template data<T>() : nullptr}; }
  static Item fetch(const Table& t, std::uint32_t row) { return t.data != nullptr ? t.data + row : nullptr; }
};

template <class T>
struct QueryData<Option<T&>> {
  using Item = T*;
  struct Table {
    T* data;
    StoredTick* changed;
    Tick this_run;
  };
  static void add_access(FilteredAccess& a) { a.writes.insert(type_id<T>()); }
  static TypeId column_type() { return type_id<T>(); }
  static Table table(Archetype&, Column* c, Tick, Tick this_run) {
    if (c == nullptr) return {nullptr, nullptr, this_run};
    return {c->template data<T>(), c->changed(), this_run};
  }
  static Item fetch(const Table& t, std::uint32_t row) {
    if (t.data == nullptr) return nullptr;
    t.changed[row] = t.this_run;
    return t.data + row;
  }
};

// The forms above for a sparse component T: the table part is the rows' entities and T's set, and each fetch
// looks its row's entity up. The required forms only see rows that have T (their With filter, SplitQuery).
template <class T>
SparseSet& sparse_set_of(Archetype& archetype) {
  return archetype.sparse_sets()->find_or_empty(type_id<T>());
}

template <class T>
struct SparseTable {
  const Entity* entities;
  SparseSet* set;
  Tick last_run;
  Tick this_run;
  std::uint32_t slot(std::uint32_t row) const { return set->find(entities[row]); }
};

template <class T>
SparseTable<T> sparse_table(Archetype& archetype, Tick last_run, Tick this_run) {
  return {archetype.entities().data(), &sparse_set_of<T>(archetype), last_run, this_run};
}

// What every form and filter of a sparse T shares: no column, and the rows' entities with T's set as its table part.
template <class T>
struct SparseData {
  using Table = SparseTable<T>;
  static TypeId column_type() { return kNoType; }
  static Table table(Archetype& a, Column*, Tick last_run, Tick this_run) {
    return sparse_table<T>(a, last_run, this_run);
  }
};

template <class T>
requires SparseComponent<T>
struct QueryData<const T&> : SparseData<T>, ReadsRequired<T> {
  using Item = const T&;
  using Table = SparseTable<T>;
  static Item fetch(const Table& t, std::uint32_t row) { return *t.set->template value<T>(t.slot(row)); }
};

template <class T>
requires SparseComponent<T>
struct QueryData<T&> : SparseData<T>, WritesRequired<T> {
  static_assert(!std::is_const_v<T>);
  using Item = T&;
  using Table = SparseTable<T>;
  static Item fetch(const Table& t, std::uint32_t row) {
    const std::uint32_t slot = t.slot(row);
    t.set->slot(slot).changed = t.this_run;
    return *t.set->template value<T>(slot);
  }
};

template <class T>
requires SparseComponent<T>
struct QueryData<Mut<T>> : SparseData<T>, WritesRequired<T> {
  using Item = Mut<T>;
  using Table = SparseTable<T>;
  static Item fetch(const Table& t, std::uint32_t row) {
    const std::uint32_t slot = t.slot(row);
    SparseSet::Slot& s = t.set->slot(slot);
    return Mut<T>(t.set->template value<T>(slot), &s.added, &s.changed, t.last_run, t.this_run);
  }
};

template <class T>
requires SparseComponent<T>
struct QueryData<Ref<T>> : SparseData<T>, ReadsRequired<T> {
  using Item = Ref<T>;
  using Table = SparseTable<T>;
  static Item fetch(const Table& t, std::uint32_t row) {
    const std::uint32_t slot = t.slot(row);
    const SparseSet::Slot& s = t.set->slot(slot);
    return Ref<T>(t.set->template value<T>(slot), &s.added, &s.changed, t.last_run, t.this_run);
  }
};

template <class T>
requires SparseComponent<T>
struct QueryData<Has<T>> : SparseData<T> {
  using Item = bool;
  using Table = SparseTable<T>;
  static void add_access(FilteredAccess&) {}
  static Item fetch(const Table& t, std::uint32_t row) { return t.slot(row) != SparseSet::kAbsent; }
};

template <class T>
requires SparseComponent<T>
struct QueryData<Option<const T&>> : SparseData<T> {
  using Item = const T*;
  using Table = SparseTable<T>;
  static void add_access(FilteredAccess& a) { a.reads.insert(type_id<T>()); }
  static Item fetch(const Table& t, std::uint32_t row) {
    const std::uint32_t slot = t.slot(row);
    return slot != SparseSet::kAbsent ? t.set->template value<T>(slot) : nullptr;
  }
};

template <class T>
requires SparseComponent<T>
struct QueryData<Option<T&>> : SparseData<T> {
  using Item = T*;
  using Table = SparseTable<T>;
  static void add_access(FilteredAccess& a) { a.writes.insert(type_id<T>()); }
  static Item fetch(const Table& t, std::uint32_t row) {
    const std::uint32_t slot = t.slot(row);
    if (slot == SparseSet::kAbsent) return nullptr;
    t.set->slot(slot).changed = t.this_run;
    return t.set->template value<T>(slot);
  }
};

// How one filter of a query tests archetypes and rows.
template <class F>
struct QueryFilter;

// Each filter says what it adds to the query's access, whether an archetype can hold entities that pass it
// (`matches`), and, for the archetypes that can, which rows pass (`table` and `check`; only filters with kPerRow
// test rows, the others pass every row of a matching archetype).
template <class T>
struct QueryFilter<With<T>> {
  static constexpr bool kPerRow = false;
  struct Table {};
  static void add_access(FilteredAccess& a) { a.add_with(type_id<T>()); }
  static bool matches(const Archetype& archetype) { return archetype.has(type_id<T>()); }
  static TypeId column_type() { return kNoType; }
  static Table table(Archetype&, Column*, Tick, Tick) { return {}; }
  static bool check(const Table&, std::uint32_t) { return true; }
};

template <class T>
struct QueryFilter<Without<T>> {
  static constexpr bool kPerRow = false;
  struct Table {};
  static void add_access(FilteredAccess& a) { a.add_without(type_id<T>()); }
  static bool matches(const Archetype& archetype) { return !archetype.has(type_id<T>()); }
  static TypeId column_type() { return kNoType; }
  static Table table(Archetype&, Column*, Tick, Tick) { return {}; }
  static bool check(const Table&, std::uint32_t) { return true; }
};

template <class T, bool kAdded>
struct TickFilter {
  static constexpr bool kPerRow = true;
  struct Table {
    const StoredTick* ticks;
    Tick last_run;
    Tick this_run;
  };
  // Reads the ticks of T (so a writer of T conflicts with it), and only entities with T can pass.
  static void add_access(FilteredAccess& a) {
    a.reads.insert(type_id<T>());
    a.add_with(type_id<T>());
  }
  static bool matches(const Archetype& archetype) { return archetype.has(type_id<T>()); }
  static TypeId column_type() { return type_id<T>(); }
  static Table table(Archetype&, Column* c, Tick last_run, Tick this_run) {
    return {kAdded ? c->added() : c->changed(), last_run, this_run};
  }
  static bool check(const Table& t, std::uint32_t row) { return is_newer_than(t.ticks[row], t.last_run, t.this_run); }
};

template <class T>
struct QueryFilter<Added<T>> : TickFilter<T, true> {};
template <class T>
struct QueryFilter<Changed<T>> : TickFilter<T, false> {};

// The filters for a sparse component T: every table may hold rows that pass, so each tests its rows.
template <class T>
requires SparseComponent<T>
struct QueryFilter<With<T>> : SparseData<T> {
  static constexpr bool kPerRow = true;
  using Table = SparseTable<T>;
  static void add_access(FilteredAccess& a) { a.add_with(type_id<T>()); }
  static bool matches(const Archetype&) { return true; }
  static bool check(const Table& t, std::uint32_t row) { return t.slot(row) != SparseSet::kAbsent; }
};

template <class T>
requires SparseComponent<T>
struct QueryFilter<Without<T>> : SparseData<T> {
  static constexpr bool kPerRow = true;
  using Table = SparseTable<T>;
  static void add_access(FilteredAccess& a) { a.add_without(type_id<T>()); }
  static bool matches(const Archetype&) { return true; }
  static bool check(const Table& t, std::uint32_t row) { return t.slot(row) == SparseSet::kAbsent; }
};

template <class T, bool kAdded>
struct SparseTickFilter : SparseData<T> {
  static constexpr bool kPerRow = true;
  using Table = SparseTable<T>;
  static void add_access(FilteredAccess& a) {
    a.reads.insert(type_id<T>());
    a.add_with(type_id<T>());
  }
  static bool matches(const Archetype&) { return true; }
  static bool check(const Table& t, std::uint32_t row) {
    const std::uint32_t slot = t.slot(row);
    if (slot == SparseSet::kAbsent) return false;
    const SparseSet::Slot& s = t.set->slot(slot);
    return is_newer_than(kAdded ? s.added : s.changed, t.last_run, t.this_run);
  }
};

template <class T>
requires SparseComponent<T>
struct QueryFilter<Added<T>> : SparseTickFilter<T, true> {
};
template <class T>
requires SparseComponent<T>
struct QueryFilter<Changed<T>> : SparseTickFilter<T, false> {
};

// An archetype matches when any branch matches it; a row passes when a branch that matches its archetype passes
// it. A branch that tests no rows (With, Without) passes every row of an archetype it matches.
template <class... Fs>
struct QueryFilter<Or<Fs...>> {
  static_assert(sizeof...(Fs) > 0, "Or needs at least one filter");
  static_assert((IsFilter<Fs>::value && ...), "the branches of Or must be filters: With, Without, Added, Changed, Or");
  static constexpr bool kPerRow = (false || ... || QueryFilter<Fs>::kPerRow);
  struct Table {
    std::tuple<typename QueryFilter<Fs>::Table...> branches;
    std::array<bool, sizeof...(Fs)> active;  // the branch matches this archetype
    bool every_row;                          // an active branch passes every row
  };
  // Each branch brings its reads and its conditions as one alternative; a branch that only requires or excludes
  // components reads nothing.
  static void add_access(FilteredAccess& a) {
    FilteredAccess any;
    any.filters.clear();
    (add_branch<Fs>(any), ...);
    a.and_with(any);
  }
  static bool matches(const Archetype& archetype) { return (false || ... || QueryFilter<Fs>::matches(archetype)); }
  // The branches look their columns up themselves: an Or is rare where look-ups are hot.
  static TypeId column_type() { return kNoType; }
  static Table table(Archetype& archetype, Column*, Tick last_run, Tick this_run) {
    Table t{};
    fill(t, archetype, last_run, this_run, std::index_sequence_for<Fs...>{});
    return t;
  }
  static bool check(const Table& t, std::uint32_t row) {
    return t.every_row || check_any(t, row, std::index_sequence_for<Fs...>{});
  }

 private:
  template <class F>
  static void add_branch(FilteredAccess& any) {
    FilteredAccess branch;
    QueryFilter<F>::add_access(branch);
    any.or_with(branch);
  }
  template <std::size_t... I>
  static void fill(Table& t, Archetype& archetype, Tick last_run, Tick this_run, std::index_sequence<I...>) {
    ((t.active[I] = QueryFilter<Fs>::matches(archetype),
      t.active[I] ? void(std::get<I>(t.branches) = QueryFilter<Fs>::table(
                             archetype, archetype.column(QueryFilter<Fs>::column_type()), last_run, this_run))
                  : void(),
      t.every_row = t.every_row || (t.active[I] && !QueryFilter<Fs>::kPerRow)),
     ...);
  }
  template <std::size_t... I>
  static bool check_any(const Table& t, std::uint32_t row, std::index_sequence<I...>) {
    return (false || ... || (t.active[I] && QueryFilter<Fs>::check(std::get<I>(t.branches), row)));
  }
};

}  // namespace internal

template <class... Ts>
class Query;

namespace internal {

// Stops the program: a query state made for world `made_for` was used with world `used`.
[[noreturn, gnu::cold, gnu::noinline]] inline void mismatched_query_world(WorldId made_for, WorldId used) {
  ov_base::fatal("Encountered a mismatched World: a query state made for world {} was used with world {}", made_for,
                 used);
}

template <class DataList, class FilterList>
struct QueryCore;

template <class... D, class... F>
struct QueryCore<TypeList<D...>, TypeList<F...>> {
  using Item = std::tuple<typename QueryData<D>::Item...>;
  using Tables = std::tuple<typename QueryData<D>::Table...>;
  using FilterTables = std::tuple<typename QueryFilter<F>::Table...>;
  static constexpr bool kPerRow = (false || ... || QueryFilter<F>::kPerRow);

  // One column index per data item, then one per filter, in an archetype; -1 where the item reads no column or
  // the archetype lacks it. Query states keep these per matched archetype.
  static constexpr std::size_t kColumns = sizeof...(D) + sizeof...(F);
  using Columns = std::array<std::int32_t, kColumns>;

  static Columns columns_in(const Archetype& a) {
    const std::array<TypeId, kColumns> types{QueryData<D>::column_type()..., QueryFilter<F>::column_type()...};
    Columns out{};
    for (std::size_t i = 0; i < kColumns; ++i) out[i] = a.column_index(types[i]);
    return out;
  }
  static Column* column_at(Archetype& a, std::int32_t index) {
    return index >= 0 ? a.columns().data() + index : nullptr;
  }
  // The same columns as pointers, null where `columns_in` has -1; they stay valid while the archetype lives (its
  // column list never changes, only the storage each column points at).
  using ColumnPointers = std::array<Column*, kColumns>;
  static ColumnPointers column_pointers(Archetype& a, const Columns& columns) {
    ColumnPointers out{};
    for (std::size_t i = 0; i < kColumns; ++i) out[i] = column_at(a, columns[i]);
    return out;
  }
  static Tables tables_of(Archetype& a, [[maybe_unused]] const ColumnPointers& columns, [[maybe_unused]] Tick last_run,
                          [[maybe_unused]] Tick this_run) {
    return tables_of_at(a, columns, last_run, this_run, std::index_sequence_for<D...>{});
  }
  static FilterTables filter_tables_of(Archetype& a, [[maybe_unused]] const ColumnPointers& columns,
                                       [[maybe_unused]] Tick last_run, [[maybe_unused]] Tick this_run) {
    return filter_tables_of_at(a, columns, last_run, this_run, std::index_sequence_for<F...>{});
  }
  template <std::size_t... I>
  static Tables tables_of_at([[maybe_unused]] Archetype& a, [[maybe_unused]] const ColumnPointers& columns,
                             [[maybe_unused]] Tick last_run, [[maybe_unused]] Tick this_run,
                             std::index_sequence<I...>) {
    return Tables{QueryData<D>::table(a, columns[I], last_run, this_run)...};
  }
  template <std::size_t... I>
  static FilterTables filter_tables_of_at([[maybe_unused]] Archetype& a, [[maybe_unused]] const ColumnPointers& columns,
                                          [[maybe_unused]] Tick last_run, [[maybe_unused]] Tick this_run,
                                          std::index_sequence<I...>) {
    return FilterTables{QueryFilter<F>::table(a, columns[sizeof...(D) + I], last_run, this_run)...};
  }
  static Tables tables(Archetype& a, [[maybe_unused]] const Columns& columns, [[maybe_unused]] Tick last_run,
                       [[maybe_unused]] Tick this_run) {
    return tables_at(a, columns, last_run, this_run, std::index_sequence_for<D...>{});
  }
  static FilterTables filter_tables(Archetype& a, [[maybe_unused]] const Columns& columns,
                                    [[maybe_unused]] Tick last_run, [[maybe_unused]] Tick this_run) {
    return filter_tables_at(a, columns, last_run, this_run, std::index_sequence_for<F...>{});
  }
  template <std::size_t... I>
  static Tables tables_at([[maybe_unused]] Archetype& a, [[maybe_unused]] const Columns& columns,
                          [[maybe_unused]] Tick last_run, [[maybe_unused]] Tick this_run, std::index_sequence<I...>) {
    return Tables{QueryData<D>::table(a, column_at(a, columns[I]), last_run, this_run)...};
  }
  template <std::size_t... I>
  static FilterTables filter_tables_at([[maybe_unused]] Archetype& a, [[maybe_unused]] const Columns& columns,
                                       [[maybe_unused]] Tick last_run, [[maybe_unused]] Tick this_run,
                                       std::index_sequence<I...>) {
    return FilterTables{QueryFilter<F>::table(a, column_at(a, columns[sizeof...(D) + I]), last_run, this_run)...};
  }
  static bool passes([[maybe_unused]] const FilterTables& f, [[maybe_unused]] std::uint32_t row) {
    if constexpr (!kPerRow) {
      return true;
    } else {
      return std::apply([&](const auto&... t) { return (true && ... && QueryFilter<F>::check(t, row)); }, f);
    }
  }
  static Item item(const Tables& t, [[maybe_unused]] std::uint32_t row) {
    return std::apply([&](const auto&... table) { return Item(QueryData<D>::fetch(table, row)...); }, t);
  }
  template <class Fn>
  static void each_row(Fn& fn, const Tables& t, [[maybe_unused]] const FilterTables& f, std::uint32_t n) {
    std::apply(
        [&](const auto&... table) {
          if constexpr (kPerRow) {
            for (std::uint32_t row = 0; row < n; ++row) {
              if (!passes(f, row)) continue;
              fn(QueryData<D>::fetch(table, row)...);
            }
          } else {
            // Written items mark their row as they are fetched: one pass over the table, where marking the
            // whole column first would walk the ticks a second time.
            for (std::uint32_t row = 0; row < n; ++row) fn(QueryData<D>::fetch(table, row)...);
          }
        },
        t);
  }
};

}  // namespace internal

// Marks an entity that queries skip unless they name Disabled themselves (in their data or filters): a way to
// take an entity out of play without despawning it.
struct Disabled {};

// What a query has learnt about one world: the components it fetches and filters on, its access, and the
// archetypes it matches (a bit set by archetype id plus the list in creation order), brought up to date
// incrementally. Build one per query and keep it; `Query` is the view used for one run.
template <class... Ts>
class QueryState {
 public:
  using Split = internal::SplitQuery<Ts...>;
  using Core = internal::QueryCore<typename Split::Data, typename Split::Filters>;
  using Columns = typename Core::Columns;

  explicit QueryState(World& world) : world_id_(world.id()), last_run_(world.change_tick() - kMaxChangeAge) {
    add_all_access(typename Split::Data{}, typename Split::Filters{});
    const TypeId disabled = type_id<Disabled>();
    const bool skip_disabled = !access_.mentions(disabled) && !mentions_disabled(typename Split::Data{});
    for (const AccessFilters& f : access_.filters) {
      Alternative& alternative =
          alternatives_.emplace_back(Alternative{table_types(f.with.members()), table_types(f.without.members())});
      if (skip_disabled) alternative.without.push_back(disabled);
    }
    update_archetypes(world);
  }

  // Tests the archetypes created since the last update. Stops the program when `world` is not the world the
  // state was made for.
  // Inline, its two checks only: a held state is brought up to date on each use and new archetypes are rare, so
  // the test of them and the stop are kept out of line (each state type had its own copy of both, run through
  // on every use).
  void update_archetypes(const World& world) {
    if (world.id() != world_id_) [[unlikely]] {
      internal::mismatched_query_world(world_id_, world.id());
    }
    const std::uint32_t count = world.archetype_count();
    if (count != archetype_count_) [[unlikely]] {
      add_archetypes(world, count);
    }
  }

  // A view for one use outside a schedule: brings the state up to date and takes a tick from the world, so that
  // Added and Changed mean "since this state was last used".
  Query<Ts...> query(World& world) {
    update_archetypes(world);
    const Tick this_run = world.increment_change_tick();
    clamp_tick(last_run_, this_run);
    const Tick last_run = std::exchange(last_run_, this_run);
    return Query<Ts...>(*this, world, last_run, this_run);
  }

  bool matches_archetype(ArchetypeId id) const { return id < match_of_.size() && match_of_[id] != kNotMatched; }
  // The matched archetypes in the order they were created.
  const std::vector<ArchetypeId>& matched_archetypes() const { return matched_; }
  // The column indices of the data and filters in the k-th matched archetype.
  const Columns& matched_columns(std::size_t k) const { return columns_[k]; }
  // The column indices in archetype `id`, or null when the state does not match it.
  const Columns* columns_of(ArchetypeId id) const {
    return id < match_of_.size() && match_of_[id] != kNotMatched ? &columns_[match_of_[id]] : nullptr;
  }
  // What a look-up of one entity needs of a matched archetype: the archetype and its columns, as pointers.
  struct Lookup {
    Archetype* archetype = nullptr;
    typename Core::ColumnPointers columns{};
  };
  // The place of archetype `id`'s look-up entry, or kNotMatched when the state does not match it (kNoArchetype
  // included). A place rather than a pointer: the caller's one test is then the only one.
  std::uint32_t lookup_place(ArchetypeId id) const { return id < match_of_.size() ? match_of_[id] : kNotMatched; }
  const Lookup& lookup_at(std::uint32_t place) const { return lookups_[place]; }
  static constexpr std::uint32_t kNotMatched = 0xFFFF'FFFF;
  const FilteredAccess& access() const { return access_; }
  WorldId world_id() const { return world_id_; }
  std::uint32_t archetype_count() const { return archetype_count_; }

 private:
  // Tests the archetypes from `archetype_count_` up to `count`.
  [[gnu::noinline]] void add_archetypes(const World& world, std::uint32_t count) {
    match_of_.resize(count, kNotMatched);
    for (ArchetypeId id = archetype_count_; id < count; ++id) {
      const Archetype& archetype = world.archetype(id);
      if (matches(archetype)) {
        match_of_[id] = static_cast<std::uint32_t>(matched_.size());
        matched_.push_back(id);
        columns_.push_back(Core::columns_in(archetype));
        // The state is brought up to date through a read-only world, but its look-ups write through a query's
        // writable one: the entry keeps the archetype writable.
        Archetype& writable = const_cast<Archetype&>(archetype);
        lookups_.push_back({&writable, Core::column_pointers(writable, columns_.back())});
      }
    }
    archetype_count_ = count;
  }

  template <class... D, class... F>
  void add_all_access(internal::TypeList<D...>, internal::TypeList<F...>) {
    (internal::QueryData<D>::add_access(access_), ...);
    (internal::QueryFilter<F>::add_access(access_), ...);
  }

  template <class... D>
  static bool mentions_disabled(internal::TypeList<D...>) {
    return (false || ... ||
            (std::is_same_v<D, Has<Disabled>> || std::is_same_v<D, Option<const Disabled&>> ||
             std::is_same_v<D, Option<Disabled&>>));
  }

  // The archetype can hold matching entities: it meets one alternative of the access's conditions (which
  // Added and Changed take part in as requiring their component).
  bool matches(const Archetype& archetype) const {
    return std::any_of(alternatives_.begin(), alternatives_.end(), [&](const Alternative& alternative) {
      return std::all_of(alternative.with.begin(), alternative.with.end(),
                         [&](TypeId t) { return archetype.has(t); }) &&
             std::none_of(alternative.without.begin(), alternative.without.end(),
                          [&](TypeId t) { return archetype.has(t); });
    });
  }

  struct Alternative {
    std::vector<TypeId> with;
    std::vector<TypeId> without;
  };
  // The table types of `types`: sparse ones say nothing of a table, and the terms that name them test rows.
  static std::vector<TypeId> table_types(std::vector<TypeId> types) {
    std::erase_if(types, [](TypeId t) { return info_of(t).storage == Storage::SparseSet; });
    return types;
  }

  WorldId world_id_;
  Tick last_run_;
  FilteredAccess access_;
  std::vector<Alternative> alternatives_;
  std::vector<std::uint32_t> match_of_;  // by archetype id: its place in matched_, or kNotMatched
  std::vector<ArchetypeId> matched_;
  std::vector<Columns> columns_;  // beside matched_
  std::vector<Lookup> lookups_;   // beside matched_
  std::uint32_t archetype_count_ = 0;
};

// A query over a world for one run of a system (or one use of a held state). Copying it is cheap.
template <class... Ts>
class Query {
  using Core =
      internal::QueryCore<typename internal::SplitQuery<Ts...>::Data, typename internal::SplitQuery<Ts...>::Filters>;

 public:
  // What iteration and look-ups yield for one entity: a tuple of the fetched data, in the order given.
  using Item = typename Core::Item;
  using State = QueryState<Ts...>;

  Query() = default;
  Query(State& state, World& world, Tick last_run, Tick this_run)
      : state_(&state), world_(&world), last_run_(last_run), this_run_(this_run) {}
  // Written out so that a system takes its query through the address of the copy its run builds in place (see
  // `Res`), not as a block of memory copied whole.
  Query(const Query& other) noexcept
      : state_(other.state_), world_(other.world_), last_run_(other.last_run_), this_run_(other.this_run_) {}
  Query& operator=(const Query&) = default;

  // Calls `fn` with the fetched data of every matching entity, as separate arguments.
  template <class Fn>
  void each(Fn&& fn) const {
    const std::vector<ArchetypeId>& matched = state_->matched_archetypes();
    for (std::size_t k = 0; k < matched.size(); ++k) {
      Archetype& archetype = world_->archetype(matched[k]);
      const std::uint32_t n = archetype.size();
      if (n == 0) continue;
      const auto& columns = state_->matched_columns(k);
      Core::each_row(fn, Core::tables(archetype, columns, last_run_, this_run_),
                     Core::filter_tables(archetype, columns, last_run_, this_run_), n);
    }
  }

  class iterator {
   public:
    using value_type = Item;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(const Query* query) : query_(query), table_count_(query->state_->matched_archetypes().size()) {
      load();
      settle();
    }
    Item operator*() const { return Core::item(tables_, row_); }
    iterator& operator++() {
      // Fast path: the next row of the same table.
      if (++row_ < size_ && Core::passes(filters_, row_)) return *this;
      settle();
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return table_ >= table_count_; }

   private:
    void load() {
      row_ = 0;
      size_ = 0;
      if (table_ >= table_count_) return;
      Archetype& archetype = query_->world_->archetype(query_->state_->matched_archetypes()[table_]);
      size_ = archetype.size();
      if (size_ == 0) return;
      const auto& columns = query_->state_->matched_columns(table_);
      tables_ = Core::tables(archetype, columns, query_->last_run_, query_->this_run_);
      filters_ = Core::filter_tables(archetype, columns, query_->last_run_, query_->this_run_);
    }
    void settle() {
      while (table_ < table_count_) {
        if (row_ < size_) {
          if (Core::passes(filters_, row_)) return;
          ++row_;
          continue;
        }
        ++table_;
        load();
      }
    }

    const Query* query_ = nullptr;
    std::size_t table_count_ = 0;
    std::size_t table_ = 0;
    std::uint32_t row_ = 0;
    std::uint32_t size_ = 0;
    typename Core::Tables tables_{};
    typename Core::FilterTables filters_{};
  };

  iterator begin() const { return iterator(this); }
  std::default_sentinel_t end() const { return {}; }

  // The data of `entity`, or nothing when it does not exist or does not match. The state keeps, for every
  // matched archetype, the archetype and its columns as pointers, so a look-up is the entity's location, that
  // entry and a read of its row: a short chain of loads, most of them cached, before the row's own.
  // A gone entity's location names no table, which the state matches to none.
  std::optional<Item> get(Entity entity) const {
    const EntityLocation loc = world_->location(entity);
    const std::uint32_t place = state_->lookup_place(loc.archetype);
    if (place == State::kNotMatched) return std::nullopt;
    const auto& lookup = state_->lookup_at(place);
    if constexpr (Core::kPerRow) {
      if (!Core::passes(Core::filter_tables_of(*lookup.archetype, lookup.columns, last_run_, this_run_), loc.row)) {
        return std::nullopt;
      }
    }
    return Core::item(Core::tables_of(*lookup.archetype, lookup.columns, last_run_, this_run_), loc.row);
  }

  // True when `entity` exists and matches.
  bool contains(Entity entity) const {
    const EntityLocation loc = world_->location(entity);
    const std::uint32_t place = state_->lookup_place(loc.archetype);
    if (place == State::kNotMatched) return false;
    if constexpr (Core::kPerRow) {
      const auto& lookup = state_->lookup_at(place);
      return Core::passes(Core::filter_tables_of(*lookup.archetype, lookup.columns, last_run_, this_run_), loc.row);
    } else {
      return true;
    }
  }

  // The data of the one matching entity; nothing when none or several match.
  std::optional<Item> single() const {
    iterator it = begin();
    if (it == end()) return std::nullopt;
    std::optional<Item> out(*it);
    ++it;
    if (!(it == end())) return std::nullopt;
    return out;
  }

  // The number of matching entities.
  std::size_t count() const {
    if constexpr (!Core::kPerRow) {
      std::size_t n = 0;
      for (ArchetypeId id : state_->matched_archetypes()) n += world_->archetype(id).size();
      return n;
    } else {
      std::size_t n = 0;
      for (iterator it = begin(); !(it == end()); ++it) ++n;
      return n;
    }
  }
  bool empty() const { return begin() == end(); }

  Tick last_run() const { return last_run_; }
  Tick this_run() const { return this_run_; }

 private:
  State* state_ = nullptr;
  World* world_ = nullptr;
  Tick last_run_ = 0;
  Tick this_run_ = 0;
};

}  // namespace ov_ecs
