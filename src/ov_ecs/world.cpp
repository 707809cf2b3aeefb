/*
 * Does the out-of-line work of a world: makes archetype tables and the cached edges between them,
 * moves and frees entity rows, runs hooks and observers, and keeps removal records and change
 * ticks. A removal finds its target table through an edge, runs the Replace and Remove reactions
 * while the old values are still in place, records the removal, moves the row, and applies queued
 * commands last. Tables and sparse sets carry flags that say whether one of their types has
 * reactions or tracked removals, so making storage and registering a hook, an observer or tracking
 * must both bring the flags up to date.
 */
#include "ov_ecs/world.hpp"

#include "ov_ecs/commands.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace ov_ecs {
namespace {

// Atomic, so worlds constructed on different threads still get different ids.
std::atomic<WorldId> g_next_world_id{0};

// A string_view need not end in a null character, so its length is passed as the precision of
// `%.*s`.
void default_warning(std::string_view message) {
  std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(message.size()), message.data());
}

// Never null: `set_warning_handler` stores the default in place of a null, which is why `warn`
// calls it without a test.
std::atomic<WarningHandler> g_warning_handler{&default_warning};

std::string type_list(std::span<const TypeId> types) {
  std::string out;
  for (TypeId t : types) {
    if (!out.empty()) out += ", ";
    out += info_of(t).name;
  }
  return out;
}

}  // namespace

// Null restores the default handler. The exchange is one atomic step, so the returned handler is
// exactly the one replaced and can be set again later.
WarningHandler set_warning_handler(WarningHandler handler) {
  return g_warning_handler.exchange(handler != nullptr ? handler : &default_warning);
}

void warn(std::string_view message) { g_warning_handler.load()(message); }

// `sparse_` is ready before this body runs, through its member initialiser; `archetype_with` needs
// it, because a table is given the pointer to the world's sparse sets when it is made.
World::World() : id_(g_next_world_id.fetch_add(1)), queue_(std::make_unique<CommandQueue>()) {
  archetype_with({});  // archetype 0: entities without components
}

World::~World() = default;

// A reserved id passes: its generation matches its slot and the slot names no table yet. The
// generation is tested first, so an old id of a reused slot (generation 2 where the slot is at 3)
// is reported as invalid, not as already spawned. An index past the end is reported with current
// generation 0.
void World::check_spawnable(Entity entity) const {
  const std::uint32_t index = entity.index();
  const std::uint32_t current = index < entities_.size() ? entities_[index].generation : 0;
  if (index >= entities_.size() || current != entity.generation()) {
    ov_base::fatal("Could not spawn entity {}: InvalidEntityError {{ entity: {}, current_generation: {} }}", entity,
                   entity, current);
  }
  if (entities_[index].archetype != kNoArchetype) {
    ov_base::fatal("Could not spawn entity {}: AlreadySpawned", entity);
  }
}

// Also reached for an id that is reserved but not yet spawned; the current generation printed is
// then the entity's own.
void World::dead_entity_insert(Entity entity, std::span<const TypeId> types) const {
  const std::uint32_t index = entity.index();
  const std::uint32_t current = index < entities_.size() ? entities_[index].generation : 0;
  ov_base::fatal(
      "Could not insert a bundle (of {}) into entity {} because it does not exist in this world "
      "(InvalidEntityError {{ entity: {}, current_generation: {} }})",
      type_list(types), entity, entity, current);
}

void World::missing_resource(TypeId type, std::source_location where) const {
  ov_base::fatal("Resource does not exist: {} (requested at {}:{})", info_of(type).name, where.file_name(),
                 where.line());
}

void World::missing_resource_in_scope(TypeId type, std::source_location where) const {
  ov_base::fatal("Resource does not exist: {} (taken for a resource scope at {}:{})", info_of(type).name,
                 where.file_name(), where.line());
}

// Called from the destructor in `resource_scope`, so it also runs when the scope's function
// throws. The slot is looked up anew because that function may have grown `resources_`. Only the
// changed tick is stamped: the ticks stayed in the slot while the value was out, so the added tick
// survives the scope.
void World::put_back_resource(TypeId type, ResourceBox value) {
  ResourceSlot& slot = resource_slot(type);
  if (slot.value != nullptr) {
    ov_base::fatal(
        "Resource {} was inserted during a resource scope of the same type; the scope puts its own value back",
        info_of(type).name);
  }
  slot.value = std::move(value);
  slot.ticks.changed = change_tick_;
}

// The existence of a set tells the storage kind. A sparse type that has no set yet falls through
// to the table look-up, which finds no column for it and gives null.
const void* World::get_by_id(Entity entity, TypeId type) const {
  if (sparse_->find(type) != nullptr) {
    const SparseSlot found = find_sparse(entity, type);
    return found.set != nullptr ? found.set->at(found.slot) : nullptr;
  }
  return find_component(entity, type);
}

void* World::get_mut_by_id(Entity entity, TypeId type) {
  if (sparse_->find(type) != nullptr) {
    const SparseSlot found = find_sparse(entity, type);
    if (found.set == nullptr) return nullptr;
    found.set->slot(found.slot).changed = change_tick_;
    return found.set->at(found.slot);
  }
  return find_component_mut(entity, type);
}

// Hooks, observers and removal tracking may have been registered before the set existed, when
// there was nothing to flag, so a new set picks them all up here.
SparseSet& World::make_sparse_set(TypeId type) {
  SparseSet& set = sparse_->make(type);
  refresh_reaction_flags(set);
  set.tracks_removals = type < removed_.size() && removed_[type].tracked;
  return set;
}

void World::refresh_reaction_flags(SparseSet& set) const {
  // Cleared first because `add_reactions` only turns flags on; a hook replaced by null would
  // otherwise leave its flag set.
  set.has_add_hook = set.has_insert_hook = set.has_replace_hook = set.has_remove_hook = false;
  add_reactions(set, set.id());
}

void World::after_sparse_insert(Entity entity, TypeId type, bool added) {
  if (added) run_hooks(ComponentEvent::Add, entity, {&type, 1});
  run_hooks(ComponentEvent::Insert, entity, {&type, 1});
  flush();
}

// Runs while the value is still in the set, so the hooks can read it; `remove_sparse` erases it
// afterwards.
void World::before_sparse_remove(Entity entity, TypeId type) {
  run_hooks(ComponentEvent::Replace, entity, {&type, 1});
  run_hooks(ComponentEvent::Remove, entity, {&type, 1});
}

// Must be called before the operation changes anything, since hooks, records and erasing all go by
// this snapshot. Example: for types {4, 9, 12} and an entity holding only 9, the mask is binary
// 010. `split_bundle` allows at most 64 sparse types, which keeps the shift below 64.
World::SparseHad World::sparse_had(Entity entity, std::span<const TypeId> types, bool make_sets) {
  SparseHad had{.types = types};
  for (std::size_t k = 0; k < types.size(); ++k) {
    SparseSet* set = make_sets ? &sparse_set(types[k]) : sparse_->find(types[k]);
    if (set == nullptr) continue;
    // Taken before the `contains` test, because Add or Insert can run for a component the entity
    // lacked. The flags below concern an old value and so count only where there is one.
    had.any_add_or_insert_hook |= set->has_add_hook || set->has_insert_hook;
    if (!set->contains(entity)) continue;
    had.mask |= std::uint64_t{1} << k;
    had.any_replace_hook |= set->has_replace_hook;
    had.any_replace_or_remove_hook |= set->has_replace_hook || set->has_remove_hook;
    had.any_tracked |= set->tracks_removals;
  }
  return had;
}

// `types` must be ascending and free of duplicates: the index compares whole lists, so {2, 5} and
// {5, 2} would become two tables for one set of components. Making a table may reallocate
// `archetypes_`, but the tables sit behind pointers and references to them stay valid.
ArchetypeId World::archetype_with(std::vector<TypeId> types) {
  if (auto it = archetype_index_.find(types); it != archetype_index_.end()) return it->second;
  const auto id = static_cast<ArchetypeId>(archetypes_.size());
  auto archetype = std::make_unique<Archetype>(id, types);
  archetype->set_sparse_sets(sparse_.get());
  refresh_reaction_flags(*archetype);
  // Tracking may have begun before this table existed, and `track_removals` flags only the tables
  // it finds.
  for (TypeId t : types) {
    if (t < removed_.size() && removed_[t].tracked) archetype->tracks_removals = true;
  }
  for (Column& column : archetype->columns()) {
    if (column.id() >= columns_by_type_.size()) columns_by_type_.resize(std::size_t{column.id()} + 1);
    TypeColumns& columns = columns_by_type_[column.id()];
    if (id >= columns.capacity) {
      // At least doubling keeps repeated growth cheap, and `id + 1` covers a jump: from capacity
      // 4, id 5 gives max(6, 8) = 8 and id 20 gives 21.
      const std::uint32_t capacity = std::max(id + 1, 2 * columns.capacity);
      auto grown = std::make_unique<Column*[]>(capacity);  // null-filled
      std::copy_n(columns.by_archetype.get(), columns.count, grown.get());
      columns.by_archetype = std::move(grown);
      columns.capacity = capacity;
    }
    columns.by_archetype[id] = &column;
    // Table ids only grow, so this is always the new end. Entries skipped since the last table
    // with the type stay null, which look-ups read as "not in this table".
    columns.count = id + 1;
  }
  archetypes_.push_back(std::move(archetype));
  archetype_index_.emplace(std::move(types), id);
  return id;
}

// A bundle's ids are stored sorted and unique, as `archetype_with` requires. Growing the cache
// fills the gap with kNoArchetype, so bundles not yet looked up still take this path.
ArchetypeId World::spawn_archetype_slow(BundleId bundle) {
  const std::span<const TypeId> ids = bundle_components(bundle);
  const ArchetypeId id = archetype_with(std::vector<TypeId>(ids.begin(), ids.end()));
  if (bundle >= spawn_cache_.size()) spawn_cache_.resize(std::size_t{bundle} + 1, kNoArchetype);
  spawn_cache_[bundle] = id;
  return id;
}

// Leaves the entity in a table that has a column for `type` and tells `insert_one` which cell to
// write. The value and its ticks are not written here. With `replacing` false the cell holds no
// value, so the caller must construct one without destroying first.
World::InsertSlot World::make_room(Entity entity, TypeId type) {
  if (!contains(entity)) dead_entity_insert(entity, {&type, 1});
  const ArchetypeId from = entities_[entity.index()].archetype;
  Archetype& source = *archetypes_[from];
  Archetype::Edge edge = source.add_edge(type);
  if (edge.to == nullptr) edge = add_edge_slow(from, type);
  // An edge back to the same table means the entity already has the component, so no row moves.
  // Replace reactions run now, before the caller destroys the old value, and the row is read from
  // the entity list after them.
  if (edge.to == &source) {
    if (source.has_replace_hook) before_insert(entity, {&type, 1});
    return {.column = &source.columns()[edge.column],
            .row = entities_[entity.index()].row,
            .replacing = true,
            .run_hooks = source.has_add_hook || source.has_insert_hook,
            .from = from};
  }
  Archetype& target = *edge.to;
  EntityMeta& meta = entities_[entity.index()];
  Entity moved;
  const std::uint32_t row = source.move_row_adding(meta.row, target, edge.column, moved);
  relocated(meta, target, row, moved);
  return {.column = &target.columns()[edge.column],
          .row = row,
          .replacing = false,
          .run_hooks = target.has_add_hook || target.has_insert_hook,
          .from = from};
}

// Expects table `from` to lack the type: `upper_bound` inserts without testing, so a present type
// would be listed twice. From {2, 7}, type 5 leads to {2, 5, 7}. The reverse edge is cached too,
// and both hold the type's column in the larger table, the only one of the two that has it.
Archetype::Edge World::add_edge_slow(ArchetypeId from, TypeId type) {
  std::vector<TypeId> types = archetypes_[from]->types();
  types.insert(std::upper_bound(types.begin(), types.end(), type), type);
  Archetype& target = *archetypes_[archetype_with(std::move(types))];
  const Archetype::Edge edge{&target, static_cast<std::uint32_t>(target.column_index(type))};
  archetypes_[from]->set_add_edge(type, edge);
  target.set_remove_edge(type, {archetypes_[from].get(), edge.column});
  return edge;
}

Archetype::Edge World::remove_edge_slow(ArchetypeId from, TypeId type) {
  Archetype& source = *archetypes_[from];
  // A missing type is cached as an edge to the table itself, so later removals skip this path.
  // `remove_one` returns on such an edge before it reads the column, so the 0 is never used.
  if (!source.has(type)) {
    source.set_remove_edge(type, {&source, 0});
    return {&source, 0};
  }
  std::vector<TypeId> types = source.types();
  types.erase(std::find(types.begin(), types.end(), type));
  Archetype& target = *archetypes_[archetype_with(std::move(types))];
  // Here the larger table is the source, so the column is looked up there and not in the target.
  const Archetype::Edge edge{&target, static_cast<std::uint32_t>(source.column_index(type))};
  source.set_remove_edge(type, edge);
  target.set_add_edge(type, {&source, edge.column});
  return edge;
}

// `column_map[i]` is the target column for the source's i-th type. Inserting {5, 7} into a table
// of {2, 7} leads to {2, 5, 7}, and the map has two entries, for 2 and 7; the column of 5 has no
// source.
const Archetype::BundleEdge& World::insert_edge(ArchetypeId from, BundleId bundle) {
  if (const Archetype::BundleEdge* cached = archetypes_[from]->bundle_insert_edge(bundle)) return *cached;
  std::vector<TypeId> types = archetypes_[from]->types();
  for (TypeId t : bundle_components(bundle)) {
    if (!archetypes_[from]->has(t)) types.push_back(t);
  }
  // The bundle's new types were appended at the end, and `archetype_with` needs ascending order.
  std::sort(types.begin(), types.end());
  Archetype::BundleEdge edge{.bundle = bundle, .to = archetype_with(std::move(types)), .column_map = {}};
  for (TypeId t : archetypes_[from]->types()) edge.column_map.push_back(archetypes_[edge.to]->column_index(t));
  return archetypes_[from]->set_bundle_insert_edge(std::move(edge));
}

// Bundle types the table lacks change nothing, so a bundle with none of the table's types gives an
// edge back to `from`. Filtering an ascending list keeps it ascending, so no sort is needed. The
// map has an entry for removed types too, to keep it aligned with the source's columns.
const Archetype::BundleEdge& World::remove_edge(ArchetypeId from, BundleId bundle) {
  if (const Archetype::BundleEdge* cached = archetypes_[from]->bundle_remove_edge(bundle)) return *cached;
  const std::span<const TypeId> ids = bundle_components(bundle);
  std::vector<TypeId> types;
  for (TypeId t : archetypes_[from]->types()) {
    if (std::find(ids.begin(), ids.end(), t) == ids.end()) types.push_back(t);
  }
  Archetype::BundleEdge edge{.bundle = bundle, .to = archetype_with(std::move(types)), .column_map = {}};
  for (TypeId t : archetypes_[from]->types()) edge.column_map.push_back(archetypes_[edge.to]->column_index(t));
  return archetypes_[from]->set_bundle_remove_edge(std::move(edge));
}

// Without `source`, runs for all of `types`. With it, `in_source` true picks the types the entity
// had, as Replace needs, and false those it lacked, as Add needs.
void World::run_hooks(ComponentEvent event, Entity entity, std::span<const TypeId> types, const Archetype* source,
                      bool in_source, const SparseHad* sparse_source) {
  // Indexed by the value of `ComponentEvent`, so the order here must match the enum; `observers_`
  // and `add_reactions` rely on the same order.
  static constexpr ComponentHook ComponentHooks::*kHook[] = {&ComponentHooks::on_add, &ComponentHooks::on_insert,
                                                             &ComponentHooks::on_replace, &ComponentHooks::on_remove};
  const auto e = static_cast<std::size_t>(event);
  DeferredWorld deferred(*this);
  for (TypeId t : types) {
    if (source != nullptr) {
      // A table never holds a sparse type, so for one the entity's old sparse components answer instead.
      const bool had = source->has(t) || (sparse_source != nullptr && sparse_source->has(t));
      if (had != in_source) continue;
    }
    if (t < hooks_.size()) {
      if (ComponentHook hook = hooks_[t].*kHook[e]; hook != nullptr) hook(deferred, entity);
    }
    if (t < observers_.size()) {
      // By index: an observer may add observers.
      for (std::size_t i = 0; i < observers_[t][e].size(); ++i) {
        // Copied before the call: adding an observer can reallocate the list and would destroy the
        // function object while it runs.
        Observer observer = observers_[t][e][i];
        observer(deferred, entity);
      }
    }
  }
}

void World::refresh_reaction_flags(Archetype& archetype) const {
  archetype.has_add_hook = archetype.has_insert_hook = false;
  archetype.has_replace_hook = archetype.has_remove_hook = false;
  for (TypeId t : archetype.types()) add_reactions(archetype, t);
}

// A new entity had nothing before, so Add runs for the whole bundle without a filter, and for all
// its types before the first Insert.
void World::after_spawn(Entity entity, BundleId bundle) {
  const std::span<const TypeId> ids = bundle_components(bundle);
  run_hooks(ComponentEvent::Add, entity, ids);
  run_hooks(ComponentEvent::Insert, entity, ids);
  flush();
}

void World::before_insert(Entity entity, std::span<const TypeId> types) {
  const Archetype& source = *archetypes_[entities_[entity.index()].archetype];
  run_hooks(ComponentEvent::Replace, entity, types, &source, true);
}

// `from` is the table the entity had before the insert, not its present one. For an entity with A
// that receives A and B, Add runs for B only and Insert for both.
void World::after_insert(Entity entity, ArchetypeId from, std::span<const TypeId> ids, const SparseHad* sparse_source) {
  run_hooks(ComponentEvent::Add, entity, ids, archetypes_[from].get(), false, sparse_source);
  run_hooks(ComponentEvent::Insert, entity, ids);
  flush();
}

void World::remove_one(Entity entity, TypeId type, void* take_into) {
  if (!contains(entity)) [[unlikely]] {
    missing_entity_remove(entity, {&type, 1});
    return;
  }
  const ArchetypeId from = entities_[entity.index()].archetype;
  Archetype& source = *archetypes_[from];
  Archetype::Edge edge = source.remove_edge(type);
  if (edge.to == nullptr) edge = remove_edge_slow(from, type);
  // The entity lacks the component: nothing to run, record or move, and no warning.
  if (edge.to == &source) return;
  if (source.has_replace_hook || source.has_remove_hook) [[unlikely]] {
    run_hooks(ComponentEvent::Replace, entity, {&type, 1});
    run_hooks(ComponentEvent::Remove, entity, {&type, 1});
  }
  // The flag covers the whole table and may be set for another of its types; `record_removal`
  // tests this type itself.
  if (source.tracks_removals) record_removal(type, entity);
  // Looked up after the hooks: a hook may have reserved entities, which can move the entity list.
  EntityMeta& meta = entities_[entity.index()];
  Entity moved;
  const std::uint32_t row = source.move_row_removing(meta.row, *edge.to, edge.column, take_into, moved);
  relocated(meta, *edge.to, row, moved);
  // Comes last, once the row and both entity entries are settled, because queued commands may move
  // or despawn entities.
  if (!queue_->empty()) flush();
}

void World::missing_entity_remove(Entity entity, std::span<const TypeId> types) const {
  warn(fmt::format("could not remove {} from entity {}: it does not exist", type_list(types), entity));
}

// `bundle` names all the components, for hooks and records; `table` is only the part that decides
// the edge.
void World::remove_bundle(Entity entity, BundleId bundle, BundleId table, std::span<const TypeId> sparse) {
  const std::span<const TypeId> ids = bundle_components(bundle);
  if (!contains(entity)) {
    missing_entity_remove(entity, ids);
    return;
  }
  const ArchetypeId from = entities_[entity.index()].archetype;
  const Archetype::BundleEdge& edge = remove_edge(from, table);
  const SparseHad had = sparse_had(entity, sparse, false);
  // Both tests are needed: an entity can lack every table component of the bundle and still hold a
  // sparse one.
  if (edge.to == from && had.mask == 0) return;
  Archetype& source = *archetypes_[from];
  if (source.has_replace_hook || source.has_remove_hook || had.any_replace_or_remove_hook) {
    run_hooks(ComponentEvent::Replace, entity, ids, &source, true, &had);
    run_hooks(ComponentEvent::Remove, entity, ids, &source, true, &had);
  }
  if (source.tracks_removals || had.any_tracked) {
    for (TypeId t : ids) {
      if (source.has(t) || had.has(t)) record_removal(t, entity);
    }
  }
  follow_bundle_edge(entity, from, edge);
  for (std::size_t k = 0; k < sparse.size(); ++k) {
    if (((had.mask >> k) & 1) == 0) continue;
    // The set exists and holds the entity, since its mask bit is set, so neither look-up needs a
    // test.
    SparseSet& set = *sparse_->find(sparse[k]);
    set.erase_any(set.find(entity), nullptr);
  }
  if (!queue_->empty()) flush();
}

bool World::despawn(Entity entity) {
  if (!contains(entity)) {
    warn(fmt::format("could not despawn entity {}: it does not exist", entity));
    return false;
  }
  if (!sparse_->all().empty()) [[unlikely]] {
    // The world has sparse components: the entity's are dropped with the rest, in one type order with its
    // table's. The lists are taken out of the world while in use and put back, keeping their storage.
    std::vector<SparseSet*> sets = std::move(despawn_sets_);
    // The list still holds the sets of the previous despawn; clearing drops them and keeps the
    // storage.
    sets.clear();
    for (SparseSet* set : sparse_->all()) {
      if (set->contains(entity)) sets.push_back(set);
    }
    if (!sets.empty()) {
      std::vector<TypeId> types = std::move(despawn_types_);
      despawn_with_sparse(entity, sets, types);
      despawn_types_ = std::move(types);
      despawn_sets_ = std::move(sets);
      // Flushed only after both lists are back, so a despawn among the queued commands can use
      // their storage again.
      if (!queue_->empty()) flush();
      return true;
    }
    despawn_sets_ = std::move(sets);
  }
  EntityMeta& meta = entities_[entity.index()];
  // `meta` is not used past this line: the hooks below may reserve entities and move the list, so
  // `free_row` looks the entry up again.
  Archetype& archetype = *archetypes_[meta.archetype];
  if (archetype.has_replace_hook || archetype.has_remove_hook) {
    run_hooks(ComponentEvent::Replace, entity, archetype.types());
    run_hooks(ComponentEvent::Remove, entity, archetype.types());
  }
  if (archetype.tracks_removals) {
    for (TypeId t : archetype.types()) record_removal(t, entity);
  }
  free_row(entity, archetype);
  if (!queue_->empty()) flush();
  return true;
}

// Merges the table's and the sets' types into one ascending list, so hooks run in type order
// whatever the storage. The values are dropped only after the hooks and records. `types` is the
// caller's buffer, and its old contents are overwritten.
void World::despawn_with_sparse(Entity entity, std::span<SparseSet* const> sets, std::vector<TypeId>& types) {
  Archetype& archetype = *archetypes_[entities_[entity.index()].archetype];
  types.assign(archetype.types().begin(), archetype.types().end());
  bool hooks = archetype.has_replace_hook || archetype.has_remove_hook;
  bool tracked = archetype.tracks_removals;
  for (const SparseSet* set : sets) {
    types.push_back(set->id());
    hooks |= set->has_replace_hook || set->has_remove_hook;
    tracked |= set->tracks_removals;
  }
  std::sort(types.begin(), types.end());
  if (hooks) {
    run_hooks(ComponentEvent::Replace, entity, types);
    run_hooks(ComponentEvent::Remove, entity, types);
  }
  if (tracked) {
    for (TypeId t : types) record_removal(t, entity);
  }
  for (SparseSet* set : sets) set->erase_any(set->find(entity), nullptr);
  free_row(entity, archetype);
}

// Another entity may fill the freed row; its entry must take that row number, or its look-ups
// would read the wrong cell. The placeholder means that no entity moved.
void World::free_row(Entity entity, Archetype& archetype) {
  const std::uint32_t row = entities_[entity.index()].row;
  const Entity moved = archetype.swap_remove_row(row);
  if (moved != Entity::placeholder()) entities_[moved.index()].row = row;
  EntityMeta& gone = entities_[entity.index()];
  gone.archetype = kNoArchetype;
  gone.row = 0;
  // Makes ids already handed out stale: after (index 5, generation 2) is despawned, `contains`
  // rejects it and the slot's next id carries generation 3. `free_` is used from the back, so the
  // slot freed last is reused first.
  ++gone.generation;
  free_.push_back(entity.index());
  --live_count_;
}

// Replaces all four hooks at once, so a null member removes an earlier hook. Operations test the
// cached flags before they call `run_hooks`, so tables and the set made earlier must be refreshed
// or they would skip the new hooks.
void World::set_hooks_by_id(TypeId type, ComponentHooks hooks) {
  if (type >= hooks_.size()) hooks_.resize(std::size_t{type} + 1);
  hooks_[type] = hooks;
  for (auto& archetype : archetypes_) {
    if (archetype->has(type)) refresh_reaction_flags(*archetype);
  }
  if (SparseSet* set = sparse_->find(type)) refresh_reaction_flags(*set);
}

void World::add_observer_by_id(TypeId type, ComponentEvent event, Observer observer) {
  if (type >= observers_.size()) observers_.resize(std::size_t{type} + 1);
  observers_[type][static_cast<std::size_t>(event)].push_back(std::move(observer));
  for (auto& archetype : archetypes_) {
    if (archetype->has(type)) refresh_reaction_flags(*archetype);
  }
  if (SparseSet* set = sparse_->find(type)) refresh_reaction_flags(*set);
}

void World::track_removals(TypeId type) {
  if (type >= removed_.size()) removed_.resize(std::size_t{type} + 1);
  // Tracking is never turned off, so a second call has nothing to flag and skips the walk over the
  // tables.
  if (removed_[type].tracked) return;
  removed_[type].tracked = true;
  for (auto& archetype : archetypes_) {
    if (archetype->has(type)) archetype->tracks_removals = true;
  }
  if (SparseSet* set = sparse_->find(type)) set->tracks_removals = true;
}

std::shared_ptr<World::RemovalCursor> World::add_removal_reader(TypeId type) {
  track_removals(type);
  // Taken after `track_removals`, which may resize `removed_`. Starting the cursor at the log's
  // end hides the records made before this reader.
  RemovedLog& log = removed_[type];
  auto cursor = std::make_shared<RemovalCursor>(RemovalCursor{log.end()});
  log.readers.push_back(cursor);
  return cursor;
}

// Only for a `type` past the end; a smaller one would shrink the list. Resource values stay at
// their addresses because the slots own them by pointer, but the ticks lie in the slots and move.
void World::grow_resources(TypeId type) { resources_.resize(std::size_t{type} + 1); }

// Called when the storage is full; afterwards at least one more record fits. With 64 records, base
// 0 and the slowest reader at 40, the 24 unread ones are moved to the front and base becomes 40.
// With that reader at 10, 54 would remain, more than half, so the storage grows to 128 as well.
void World::make_removal_room(TypeId type) {
  RemovedLog& log = removed_[type];
  // A cursor that only the world still holds belongs to a reader that is gone.
  std::erase_if(log.readers, [](const std::shared_ptr<RemovalCursor>& cursor) { return cursor.use_count() == 1; });
  std::uint64_t oldest_unread = log.end();
  // A cursor can lie behind `base` when records it had not read were dropped; it counts as
  // standing at `base`, or the subtraction below would wrap. With no readers left, every record
  // counts as passed.
  for (const auto& cursor : log.readers) oldest_unread = std::min(oldest_unread, std::max(cursor->next, log.base));
  auto passed = static_cast<std::size_t>(oldest_unread - log.base);
  const std::size_t capacity = log.entities.capacity();
  const std::size_t kept = log.entities.size() - passed;
  std::size_t grow_to = capacity;
  // Compacting moves the kept records; keeping them to at most half the storage makes that at most two moves
  // per record over time.
  if (capacity == 0 || kept > capacity / 2) {
    if (capacity < removal_record_limit_) {
      grow_to = std::min(std::max<std::size_t>(64, capacity * 2), removal_record_limit_);
    } else {
      // Keeps the newest half of the limit: with a limit and capacity of 1000 and 800 unread, 300
      // are dropped and 500 stay. This cannot wrap, since `kept` exceeds half a capacity that is
      // at least the limit.
      const std::size_t missed = kept - removal_record_limit_ / 2;
      warn(
          fmt::format("removal records of {}: {} records not yet read by every reader were dropped (the limit of {} "
                      "records was reached)",
                      info_of(type).name, missed, removal_record_limit_));
      passed += missed;
    }
  }
  log.entities.erase(log.entities.begin(), log.entities.begin() + static_cast<std::ptrdiff_t>(passed));
  // Must advance by exactly the number erased, so that the remaining records keep their sequence
  // numbers and the readers' cursors stay right.
  log.base += passed;
  // Reserved after the erase, so that only the kept records are copied to the new storage.
  if (grow_to > log.entities.capacity()) log.entities.reserve(grow_to);
}

// Visits the ticks of all table rows, sparse sets and resource slots, so its cost grows with the
// whole world. Recording `now` at the end makes `increment_change_tick` wait another
// kCheckTickThreshold ticks before it calls this again.
void World::check_change_ticks() {
  const Tick now = change_tick_;
  for (auto& archetype : archetypes_) {
    for (Column& column : archetype->columns()) {
      for (std::uint32_t row = 0; row < archetype->size(); ++row) {
        clamp_tick(column.added()[row], now);
        clamp_tick(column.changed()[row], now);
      }
    }
  }
  for (SparseSet* set : sparse_->all()) set->check_change_ticks(now);
  for (ResourceSlot& slot : resources_) {
    clamp_tick(slot.ticks.added, now);
    clamp_tick(slot.ticks.changed, now);
  }
  last_check_tick_ = now;
}

Commands World::commands() { return Commands(*queue_, *this); }

void World::flush() {
  // Inside a flush (a queued command whose operation ran hooks) this applies only what was queued since that
  // command started, so the hooks' commands land before the next queued command runs.
  queue_->apply(*this);
}

}  // namespace ov_ecs
