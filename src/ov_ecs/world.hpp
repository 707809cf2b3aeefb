// This file defines `World`: the entities of one entity-component world, their components in archetype tables,
// the resources keyed by type, change ticks, component hooks and the records read by removed-component readers.
// Several worlds may exist at once; each is used by one thread at a time. Systems reach a world through their
// parameters (system_param.hpp); plain code calls it directly.
//
// Storage. A component lives in its entity's archetype table unless its type says otherwise:
//   struct Stun { float seconds; static constexpr ov_ecs::Storage kStorage = ov_ecs::Storage::SparseSet; };
// keeps every Stun in one sparse set of the world (sparse_set.hpp), outside the tables. Adding or removing it
// then costs a few writes to the set, where a table component moves the entity's whole row (every column and
// its ticks) to another table; the price is a look-up of the row's entity in the set for every row a query that
// names the type visits, and no dense column to walk. Choose it for a component added and removed often (a
// stun, an effect, a state) on entities that are otherwise stable, and keep tables for what is iterated. Every
// operation, hook, observer, removal record, tick, command and query term treats the two kinds alike; an
// entity's table is decided by its table components only, so iteration order is that of the tables.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_ecs/archetype.hpp"
#include "ov_ecs/bundle.hpp"
#include "ov_ecs/change_detection.hpp"
#include "ov_ecs/command_queue.hpp"
#include "ov_ecs/entity.hpp"
#include "ov_ecs/sparse_set.hpp"
#include "ov_ecs/type_info.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ov_ecs {

class DeferredWorld;
class Commands;
class EntityRef;
class EntityMut;

// A unique id per world made in this process.
using WorldId = std::uint32_t;

// A function run when a component is added to, inserted into, replaced on or removed from an entity. Hooks may
// read and write components and resources and queue commands through `DeferredWorld::commands`; the queued
// commands are applied before the operation that ran the hook returns (so before the next bundle is inserted).
using ComponentHook = void (*)(DeferredWorld& world, Entity entity);

// The hooks of one component type.
//   on_add:     the entity did not have the component and now has it (after it was written);
//   on_insert:  the component was written by a spawn or insert, new or replacing (after on_add);
//   on_replace: an existing value is about to be overwritten or removed (before on_remove);
//   on_remove:  the component is about to be removed or its entity despawned.
struct ComponentHooks {
  ComponentHook on_add = nullptr;
  ComponentHook on_insert = nullptr;
  ComponentHook on_replace = nullptr;
  ComponentHook on_remove = nullptr;
};

// The moments at which hooks and observers of a component run.
enum class ComponentEvent : std::uint8_t { Add, Insert, Replace, Remove };

// A function run, after the component's hook, at one moment of one component type; any number may be added.
using Observer = std::function<void(DeferredWorld& world, Entity entity)>;

// Where an entity's components live.
struct EntityLocation {
  ArchetypeId archetype = kNoArchetype;
  std::uint32_t row = 0;
};

// Where non-fatal problems of the framework (a command on an entity that is gone) are reported; the default
// writes "warning: " and the message to standard error. Returns the handler it replaces.
using WarningHandler = void (*)(std::string_view message);
WarningHandler set_warning_handler(WarningHandler handler);
void warn(std::string_view message);

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  World(World&&) noexcept = default;
  World& operator=(World&&) noexcept = default;

  WorldId id() const { return id_; }

  // ---- Entities ----------------------------------------------------------------------------------------------

  // Spawns an entity with the components of `bundles` (components, tuples or named bundles).
  template <class... Bs>
  Entity spawn(Bs&&... bundles) {
    const Entity entity = allocate_entity();
    spawn_unchecked(entity, std::forward<Bs>(bundles)...);
    return entity;
  }

  // Reserves an id that `spawn_reserved` later brings to life. Until then `contains` is false for it.
  Entity reserve_entity() { return allocate_entity(); }

  // Spawns the reserved entity `entity`. Stops the program when its slot has passed to another generation
  // (InvalidEntityError) or when it was spawned already (AlreadySpawned).
  template <class... Bs>
  void spawn_reserved(Entity entity, Bs&&... bundles) {
    check_spawnable(entity);
    spawn_unchecked(entity, std::forward<Bs>(bundles)...);
  }

  // Despawns `entity` and drops its components. An entity that does not exist is reported as a warning and
  // nothing happens; returns whether it existed.
  bool despawn(Entity entity);

  // True when `entity` exists (is spawned and not despawned).
  bool contains(Entity entity) const { return location(entity).archetype != kNoArchetype; }

  // Inserts the components of `bundles` into `entity`, replacing values it already has. Stops the program when
  // the entity does not exist, naming it and its current generation.
  template <class... Bs>
  void insert(Entity entity, Bs&&... bundles);

  // Removes the components `Ts...` that `entity` has (the others are ignored). An entity that does not exist is
  // reported as a warning.
  template <class... Ts>
  void remove(Entity entity) {
    if constexpr (kOneSparseComponent<Ts...>) {
      remove_sparse<Ts...>(entity, nullptr);
    } else if constexpr (sizeof...(Ts) == 1 && (SingleComponent<Ts> && ...)) {
      remove_one(entity, type_id<Ts...>(), nullptr);
    } else if constexpr (kBundleHasSparse<Ts...>) {
      const BundleParts& parts = bundle_parts<Ts...>();
      remove_bundle(entity, bundle_id<Ts...>(), parts.table, parts.sparse);
    } else {
      const BundleId bundle = bundle_id<Ts...>();
      remove_bundle(entity, bundle, bundle, {});
    }
  }

  // Removes T from `entity` and returns its value, or nothing when the entity or the component is missing.
  template <class T>
  std::optional<T> take(Entity entity) {
    if (!contains(entity) || get<T>(entity) == nullptr) return std::nullopt;
    alignas(T) std::byte buffer[sizeof(T)];
    if constexpr (SparseComponent<T>) {
      remove_sparse<T>(entity, buffer);
    } else {
      remove_one(entity, type_id<T>(), buffer);
    }
    T* moved = std::launder(reinterpret_cast<T*>(buffer));
    std::optional<T> out(std::move(*moved));
    moved->~T();
    return out;
  }

  template <class T>
  bool has(Entity entity) const {
    if constexpr (SparseComponent<T>) {
      return find_sparse(entity, type_id<T>()).set != nullptr;
    } else {
      return contains(entity) && archetypes_[entities_[entity.index()].archetype]->has(type_id<T>());
    }
  }

  // The component T of `entity`, or nullptr.
  template <class T>
  const T* get(Entity entity) const {
    if constexpr (SparseComponent<T>) {
      const SparseSlot found = find_sparse(entity, type_id<T>());
      return found.set != nullptr ? found.set->template value<T>(found.slot) : nullptr;
    } else {
      const Cell cell = find_typed<T>(entity);
      return cell.column != nullptr ? cell.column->template data<T>() + cell.row : nullptr;
    }
  }

  // The component T of `entity` for writing, or nullptr; marks it changed.
  template <class T>
  T* get_mut(Entity entity) {
    if constexpr (SparseComponent<T>) {
      const SparseSlot found = find_sparse(entity, type_id<T>());
      if (found.set == nullptr) return nullptr;
      found.set->slot(found.slot).changed = change_tick_;
      return found.set->template value<T>(found.slot);
    } else {
      const Cell cell = find_typed<T>(entity);
      if (cell.column == nullptr) return nullptr;
      cell.column->changed()[cell.row] = change_tick_;
      return cell.column->template data<T>() + cell.row;
    }
  }

  // A handle on the component T of `entity` that marks it changed only when written (`Mut::set_if_neq`).
  template <class T>
  std::optional<Mut<T>> get_mut_handle(Entity entity) {
    if constexpr (SparseComponent<T>) {
      const SparseSlot found = find_sparse(entity, type_id<T>());
      if (found.set == nullptr) return std::nullopt;
      SparseSet::Slot& slot = found.set->slot(found.slot);
      return Mut<T>(found.set->template value<T>(found.slot), &slot.added, &slot.changed, change_tick_ - 1,
                    change_tick_);
    }
    const EntityLocation loc = location(entity);
    if (loc.archetype == kNoArchetype) return std::nullopt;
    Column* column = archetypes_[loc.archetype]->column(type_id<T>());
    if (column == nullptr) return std::nullopt;
    return Mut<T>(static_cast<T*>(column->at(loc.row)), column->added() + loc.row, column->changed() + loc.row,
                  change_tick_ - 1, change_tick_);
  }

  // A read-only handle on `entity`, or nothing when it does not exist.
  std::optional<EntityRef> entity(Entity entity) const;
  // A writable handle on `entity`, or nothing when it does not exist.
  std::optional<EntityMut> entity_mut(Entity entity);

  // Look-up of a component by its type id, for code that works with ids. Null when absent.
  const void* get_by_id(Entity entity, TypeId type) const;
  // As `get_by_id`, for writing; marks the component changed.
  void* get_mut_by_id(Entity entity, TypeId type);

  // When T was added to `entity` and last changed, or nothing.
  template <class T>
  std::optional<ComponentTicks> component_ticks(Entity entity) const {
    if constexpr (SparseComponent<T>) {
      const SparseSlot found = find_sparse(entity, type_id<T>());
      if (found.set == nullptr) return std::nullopt;
      return found.set->ticks(found.slot);
    }
    const EntityLocation loc = location(entity);
    if (loc.archetype == kNoArchetype) return std::nullopt;
    const Column* column = archetypes_[loc.archetype]->column(type_id<T>());
    if (column == nullptr) return std::nullopt;
    return column->ticks(loc.row);
  }

  // Where `entity` lives; archetype kNoArchetype when it does not exist (the row then means nothing).
  EntityLocation location(Entity entity) const {
    const EntityMeta meta = entry_of(entity);
    return {meta.generation == entity.generation() ? meta.archetype : kNoArchetype, meta.row};
  }

  // The number of existing entities.
  std::uint32_t entity_count() const { return live_count_; }

  // ---- Resources ---------------------------------------------------------------------------------------------

  // Inserts `value` as the resource of its type, replacing (and dropping) a previous value.
  template <class T>
  void insert_resource(T value) {
    ResourceSlot& slot = resource_slot(type_id<T>());
    if (slot.value != nullptr) {
      // Rebuilt in place, so the value keeps its address.
      T* old = static_cast<T*>(slot.value.get());
      old->~T();
      ::new (old) T(std::move(value));
      slot.ticks.changed = change_tick_;
    } else {
      slot.value = box_resource(new T(std::move(value)));
      slot.ticks = {change_tick_, change_tick_};
    }
  }

  // Inserts T built from `args` only when the world has no T yet. Returns the resource (not marked changed
  // when it already existed).
  template <class T, class... Args>
  T& init_resource(Args&&... args) {
    ResourceSlot& slot = resource_slot(type_id<T>());
    if (slot.value == nullptr) {
      slot.value = box_resource(new T(std::forward<Args>(args)...));
      slot.ticks = {change_tick_, change_tick_};
    }
    return *static_cast<T*>(slot.value.get());
  }

  template <class T>
  bool contains_resource() const {
    return find_resource(type_id<T>()) != nullptr;
  }

  // The resource T; a missing one stops the program with "Resource does not exist" and T's name.
  template <class T>
  const T& resource(std::source_location where = std::source_location::current()) const {
    const void* value = find_resource(type_id<T>());
    if (value == nullptr) missing_resource(type_id<T>(), where);
    return *static_cast<const T*>(value);
  }

  // The resource T for writing; marks it changed. A missing one stops the program as `resource` does.
  template <class T>
  T& resource_mut(std::source_location where = std::source_location::current()) {
    T* value = get_resource_mut<T>();
    if (value == nullptr) missing_resource(type_id<T>(), where);
    return *value;
  }

  // The resource T, or nullptr.
  template <class T>
  const T* get_resource() const {
    return static_cast<const T*>(find_resource(type_id<T>()));
  }

  // The resource T for writing (marked changed), or nullptr.
  template <class T>
  T* get_resource_mut() {
    const TypeId id = type_id<T>();
    if (id >= resources_.size() || resources_[id].value == nullptr) return nullptr;
    resources_[id].ticks.changed = change_tick_;
    return static_cast<T*>(resources_[id].value.get());
  }

  // A handle on the resource T that marks it changed only when written, or nothing.
  template <class T>
  std::optional<Mut<T>> get_resource_handle() {
    const TypeId id = type_id<T>();
    if (id >= resources_.size() || resources_[id].value == nullptr) return std::nullopt;
    ResourceSlot& slot = resources_[id];
    return Mut<T>(static_cast<T*>(slot.value.get()), &slot.ticks.added, &slot.ticks.changed, change_tick_ - 1,
                  change_tick_);
  }

  // Removes the resource T and returns it, or nothing.
  template <class T>
  std::optional<T> remove_resource() {
    const TypeId id = type_id<T>();
    if (id >= resources_.size() || resources_[id].value == nullptr) return std::nullopt;
    const ResourceBox taken = std::move(resources_[id].value);
    return std::optional<T>(std::move(*static_cast<T*>(taken.get())));
  }

  // When the resource T was added and last changed, or nothing.
  template <class T>
  std::optional<ComponentTicks> resource_ticks() const {
    const TypeId id = type_id<T>();
    if (id >= resources_.size() || resources_[id].value == nullptr) return std::nullopt;
    return resources_[id].ticks;
  }

  // Takes the resource T out of the world, calls `f(world, resource)` and puts it back (marked changed). While
  // `f` runs the world has no T, so `f` may use the world freely. A missing T stops the program with
  // "Resource does not exist"; inserting a T inside `f` stops it too.
  template <class T, class F>
  decltype(auto) resource_scope(F&& f, std::source_location where = std::source_location::current()) {
    const TypeId id = type_id<T>();
    if (id >= resources_.size() || resources_[id].value == nullptr) missing_resource_in_scope(id, where);
    struct PutBack {
      World* world;
      TypeId id;
      ResourceBox value;
      ~PutBack() { world->put_back_resource(id, std::move(value)); }
    } put_back{this, id, std::move(resources_[id].value)};
    return std::forward<F>(f)(*this, *static_cast<T*>(put_back.value.get()));
  }

  // Type-erased resource access for code that works with ids; null when absent.
  const void* get_resource_by_id(TypeId type) const { return find_resource(type); }

  // The stored value and ticks of a resource, for system parameters; value null when absent.
  struct ResourceEntry {
    void* value = nullptr;
    ComponentTicks* ticks = nullptr;
  };
  ResourceEntry resource_entry(TypeId type) {
    if (type >= resources_.size() || resources_[type].value == nullptr) return {};
    return {resources_[type].value.get(), &resources_[type].ticks};
  }

  // ---- Change ticks ------------------------------------------------------------------------------------------

  // The tick that changes made now are stamped with.
  Tick change_tick() const { return change_tick_; }
  // Returns the current tick and moves the world on to the next one; each system run takes one tick this way.
  Tick increment_change_tick() {
    const Tick tick = change_tick_++;
    if (change_tick_ - last_check_tick_ >= kCheckTickThreshold) check_change_ticks();
    return tick;
  }
  // Clamps every stored tick that is older than kMaxChangeAge, so that wrap-around never makes it look new.
  void check_change_ticks();

  // ---- Hooks and removals ------------------------------------------------------------------------------------

  // Sets the hooks of component T (replacing earlier ones).
  template <class T>
  void set_component_hooks(ComponentHooks hooks) {
    set_hooks_by_id(type_id<T>(), hooks);
  }
  void set_hooks_by_id(TypeId type, ComponentHooks hooks);

  // Adds an observer of `event` on component T. Observers run after the hook, in the order they were added,
  // with the same view of the world and the same rules for their commands.
  template <class T>
  void add_observer(ComponentEvent event, Observer observer) {
    add_observer_by_id(type_id<T>(), event, std::move(observer));
  }
  void add_observer_by_id(TypeId type, ComponentEvent event, Observer observer);
  const ComponentHooks* hooks_of(TypeId type) const { return type < hooks_.size() ? &hooks_[type] : nullptr; }

  // Where one removed-component reader has read to: the sequence number of the next record it reads.
  struct RemovalCursor {
    std::uint64_t next = 0;
  };
  // Registers a reader of the removals of `type` (removed components and despawned entities that had it) and
  // starts recording them. The reader sees the removals made from now on. The world and the reader share the
  // cursor; once the reader drops its share, the world stops keeping records for it.
  std::shared_ptr<RemovalCursor> add_removal_reader(TypeId type);
  // Starts recording removals of `type` without a reader; removals before the first call are not recorded.
  void track_removals(TypeId type);
  // The recorded removals of one type still kept: every record some live reader has not yet passed, up to
  // `removal_record_limit` records. Past the limit the oldest records are dropped (with a warning naming what a
  // reader missed), so a reader that never runs cannot make the records grow without bound.
  struct RemovedLog {
    bool tracked = false;
    std::vector<Entity> entities;  // oldest first
    std::uint64_t base = 0;        // sequence number of entities[0]
    std::vector<std::shared_ptr<RemovalCursor>> readers;
    std::uint64_t end() const { return base + entities.size(); }
  };
  const RemovedLog* removed_log(TypeId type) const { return type < removed_.size() ? &removed_[type] : nullptr; }
  // The most records kept per component type (at least 2); 1,048,576 unless set.
  void set_removal_record_limit(std::size_t limit) { removal_record_limit_ = std::max<std::size_t>(limit, 2); }
  std::size_t removal_record_limit() const { return removal_record_limit_; }

  // ---- Commands ----------------------------------------------------------------------------------------------

  // The world's own command queue, used by hooks and by code without a system.
  CommandQueue& command_queue() { return *queue_; }
  // Commands that go into the world's own queue; applied by `flush` (and after every world operation that ran
  // hooks).
  Commands commands();
  // Applies the world's own command queue. Called while that queue is being applied (by an operation of one of
  // its commands), applies only what was queued since that command started: a hook's commands always apply
  // before the operation that ran the hook returns.
  void flush();

  // For a stretch of queued inserts of the sparse component T (`commands[k].entity`, `commands[k].value`):
  // applies, in order, as many of the first as it can while no hook or observer of T would run, no command is
  // waiting to be applied after each and every entity exists, and returns how many, their values moved from. The
  // set, its flags and the queue are looked at once for all of them; each does what `insert` does.
  template <class T, class C>
  std::size_t insert_sparse_quiet(C* commands, std::size_t n);
  // The same for queued removals of T (`commands[k].entity`), stopping before an entity that does not exist.
  template <class T, class C>
  std::size_t remove_sparse_quiet(const C* commands, std::size_t n);

  // ---- Storage, for queries ----------------------------------------------------------------------------------

  std::uint32_t archetype_count() const { return static_cast<std::uint32_t>(archetypes_.size()); }
  Archetype& archetype(ArchetypeId id) { return *archetypes_[id]; }
  const Archetype& archetype(ArchetypeId id) const { return *archetypes_[id]; }

 private:
  struct EntityMeta {
    std::uint32_t generation = 0;
    ArchetypeId archetype = kNoArchetype;
    std::uint32_t row = 0;
  };
  // Destroys and frees a resource made with `new T`, for the T it was made as.
  struct ResourceDeleter {
    void (*destroy)(void* value);  // no initialiser: a nested type's initialisers wait for the enclosing class
    void operator()(void* value) const { destroy(value); }
  };
  // A resource value of a type the slot does not name, owned with the deleter of its type.
  using ResourceBox = std::unique_ptr<void, ResourceDeleter>;
  template <class T>
  static ResourceBox box_resource(T* value) {
    return ResourceBox(value, ResourceDeleter{[](void* v) { delete static_cast<T*>(v); }});
  }
  struct ResourceSlot {
    ResourceBox value;
    ComponentTicks ticks;
  };
  struct TypesHash {
    std::size_t operator()(const std::vector<TypeId>& types) const noexcept {
      std::size_t h = 0xcbf29ce484222325ull;
      for (TypeId t : types) h = (h ^ t) * 0x100000001b3ull;
      return h;
    }
  };

  Entity allocate_entity() {
    if (!free_.empty()) {
      const std::uint32_t index = free_.back();
      free_.pop_back();
      // The id is put together as one 64-bit value: built from its two halves, g++ kept the generation in a
      // 4-byte stack slot and read it back as 8 bytes, a load the store cannot forward to, which stalled every
      // spawn that reuses a slot for as long as the store took to land.
      const std::uint64_t generation = entities_[index].generation;
      return Entity::from_bits(generation << 32 | index);
    }
    entities_.push_back({});
    return Entity(static_cast<std::uint32_t>(entities_.size() - 1), 0);
  }

  // Where the component `type` of `entity` is: its column and row; a null column when the entity does not exist
  // or lacks the component.
  struct Cell {
    Column* column = nullptr;
    std::uint32_t row = 0;
  };
  // The look-up of `get` and `get_mut`, inline: a scattered series of them is a miss on the entity's entry and
  // one on the value, and out of line the call and the reloads behind it kept fewer of those misses in flight.
  // From the entry it is one read to the column (`columns_by_type_`) and one to its storage; the typed callers
  // address the row with the type's own size, a shift rather than a multiply on the way to the value. Such a
  // series goes as fast as the core keeps look-ups in flight, and its window of instructions bounds that: every
  // instruction a look-up spends, cached or not, costs about as much as another would (padding a query's look-up
  // with 20 no-ops made it as slow as a world look-up of two components, 20 instructions longer).
  Cell find_cell(Entity entity, TypeId type) const {
    // The entry is read whole before anything is tested, an index past the end reading one that names no table:
    // then every way out has read it, and a second look-up of the same entity (a `get` after a `get_mut`)
    // takes it from registers instead of reading and testing it again.
    const EntityMeta meta = entry_of(entity);
    // kNoArchetype is past the end of every list.
    const ArchetypeId archetype = meta.generation == entity.generation() ? meta.archetype : kNoArchetype;
    if (type >= columns_by_type_.size()) return {};
    const TypeColumns& columns = columns_by_type_[type];
    if (archetype >= columns.count) return {};
    return {columns.by_archetype[archetype], meta.row};
  }
  // `find_cell` for T. T's id comes from this thread's copy (internal::t_type_id): a plain load, where
  // `type_id` reads a guard that g++ takes for a fence, reading every entry and table again after it. One test
  // sends both an id this thread has not learned (kNoType) and one the world has no columns for the slow way,
  // which is what a look-up of such a type costs: a call, then the same answer.
  template <class T>
  Cell find_typed(Entity entity) const {
    using U = std::remove_cvref_t<T>;
    TypeId type = internal::t_type_id<U>;
    if (type >= columns_by_type_.size()) [[unlikely]] {
      type = internal::learned_type_id<U>();
    }
    return find_cell(entity, type);
  }
  // The entry of `entity`'s index, read whole; an index past the end reads one that names no table. One read and
  // no test of its own before the caller's, as a scattered series of look-ups wants them (see `find_cell`).
  EntityMeta entry_of(Entity entity) const {
    static constexpr EntityMeta kNoEntry;
    const EntityMeta* entry = entity.index() < entities_.size() ? &entities_[entity.index()] : &kNoEntry;
    return *entry;
  }
  const void* find_component(Entity entity, TypeId type) const {
    const Cell cell = find_cell(entity, type);
    return cell.column != nullptr ? cell.column->at(cell.row) : nullptr;
  }
  void* find_component_mut(Entity entity, TypeId type) {
    const Cell cell = find_cell(entity, type);
    if (cell.column == nullptr) return nullptr;
    cell.column->changed()[cell.row] = change_tick_;
    return cell.column->at(cell.row);
  }

  // Where a sparse component of an entity is: its set and slot, or a null set.
  struct SparseSlot {
    SparseSet* set = nullptr;
    std::uint32_t slot = 0;
  };
  SparseSlot find_sparse(Entity entity, TypeId type) const {
    if (!contains(entity)) return {};
    SparseSet* const set = sparse_->find(type);
    if (set == nullptr) return {};
    const std::uint32_t slot = set->find(entity);
    return slot != SparseSet::kAbsent ? SparseSlot{set, slot} : SparseSlot{};
  }
  // The set of the sparse type `type`, made at its first use.
  SparseSet& sparse_set(TypeId type) {
    if (SparseSet* set = sparse_->find(type)) [[likely]] {
      return *set;
    }
    return make_sparse_set(type);
  }
  [[gnu::cold, gnu::noinline]] SparseSet& make_sparse_set(TypeId type);
  // The hooks of one sparse component, out of line: the add and removal around them are a few stores.
  [[gnu::cold, gnu::noinline]] void after_sparse_insert(Entity entity, TypeId type, bool added);
  [[gnu::cold, gnu::noinline]] void before_sparse_remove(Entity entity, TypeId type);
  void refresh_reaction_flags(SparseSet& set) const;
  // Sets the four reaction flags of `target` (a table or a sparse set) that type `t`'s hooks or observers ask
  // for, leaving the others as they are.
  template <class Target>
  void add_reactions(Target& target, TypeId t) const {
    if (t < hooks_.size()) {
      target.has_add_hook |= hooks_[t].on_add != nullptr;
      target.has_insert_hook |= hooks_[t].on_insert != nullptr;
      target.has_replace_hook |= hooks_[t].on_replace != nullptr;
      target.has_remove_hook |= hooks_[t].on_remove != nullptr;
    }
    if (t < observers_.size()) {
      const auto& o = observers_[t];
      target.has_add_hook |= !o[0].empty();
      target.has_insert_hook |= !o[1].empty();
      target.has_replace_hook |= !o[2].empty();
      target.has_remove_hook |= !o[3].empty();
    }
  }
  // Which of a bundle's sparse components (`types`, ascending) an entity had before an operation: bit k for
  // types[k]. Hooks that run for "the components the entity had" or "lacked" read it where a table component's
  // hooks read the entity's old table.
  struct SparseHad {
    std::span<const TypeId> types;
    std::uint64_t mask = 0;
    bool any_add_or_insert_hook = false;      // of every type, had or not
    bool any_replace_or_remove_hook = false;  // of the types had
    bool any_replace_hook = false;            // of the types had
    bool any_tracked = false;                 // of the types had
    bool has(TypeId type) const {
      for (std::size_t k = 0; k < types.size(); ++k) {
        if (types[k] == type) return ((mask >> k) & 1) != 0;
      }
      return false;
    }
  };
  // With `make_sets`, makes the sets that do not exist yet (an insert is about to write to them).
  SparseHad sparse_had(Entity entity, std::span<const TypeId> types, bool make_sets);
  // Inlined everywhere, queued commands' run functions included: without their hooks they are a few loads and
  // stores, and a call around them cost a quarter of a deferred add + remove.
  template <class T>
  [[gnu::always_inline]] inline void remove_sparse(Entity entity, void* take_into);
  void despawn_with_sparse(Entity entity, std::span<SparseSet* const> sets, std::vector<TypeId>& types);
  // The despawned entity's row, freed from `archetype`, and its id, given back.
  void free_row(Entity entity, Archetype& archetype);
  template <class C>
  [[gnu::always_inline]] inline void insert_sparse(Entity entity, C&& component);
  template <class... Bs>
  void insert_mixed(Entity entity, Bs&&... bundles);
  template <class... Bs>
  void spawn_mixed(Entity entity, Bs&&... bundles);

  void check_spawnable(Entity entity) const;
  [[noreturn]] void dead_entity_insert(Entity entity, std::span<const TypeId> types) const;
  [[noreturn]] void missing_resource(TypeId type, std::source_location where) const;
  [[noreturn]] void missing_resource_in_scope(TypeId type, std::source_location where) const;
  void put_back_resource(TypeId type, ResourceBox value);

  ArchetypeId spawn_archetype(BundleId bundle) {
    if (bundle < spawn_cache_.size() && spawn_cache_[bundle] != kNoArchetype) return spawn_cache_[bundle];
    return spawn_archetype_slow(bundle);
  }
  ArchetypeId spawn_archetype_slow(BundleId bundle);
  // Where a single inserted component is written: its column and row in the entity's table, which is already the
  // table with the component.
  struct InsertSlot {
    Column* column = nullptr;
    std::uint32_t row = 0;
    bool replacing = false;  // the entity had the component, and the old value is still in place
    bool run_hooks = false;  // the table has add or insert hooks or observers
    ArchetypeId from = kNoArchetype;
  };
  template <class C>
  void insert_one(Entity entity, C&& component);
  InsertSlot make_room(Entity entity, TypeId type);
  Archetype::Edge add_edge_slow(ArchetypeId from, TypeId type);
  Archetype::Edge remove_edge_slow(ArchetypeId from, TypeId type);
  const Archetype::BundleEdge& insert_edge(ArchetypeId from, BundleId bundle);
  const Archetype::BundleEdge& remove_edge(ArchetypeId from, BundleId bundle);
  ArchetypeId archetype_with(std::vector<TypeId> types);
  // Points `meta` (the moving entity's) at its new table and row, and the entity that filled its old row at that
  // row: one write each.
  void relocated(EntityMeta& meta, const Archetype& target, std::uint32_t new_row, Entity moved) {
    if (moved != Entity::placeholder()) entities_[moved.index()].row = meta.row;
    meta.archetype = target.id();
    meta.row = new_row;
  }
  // Writes a bundle's component into its column at `row`: over the value there when `replacing`, else as a
  // value added now.
  template <class C>
  static void write_column(Column& column, std::uint32_t row, bool replacing, Tick tick, C&& component) {
    using T = std::remove_cvref_t<C>;
    T* slot = static_cast<T*>(column.at(row));
    if (replacing) {
      slot->~T();
    } else {
      column.added()[row] = tick;
    }
    ::new (slot) T(std::forward<C>(component));
    column.changed()[row] = tick;
  }
  // Moves `entity`, which lives in table `from`, along `edge` when it leads to another table; returns the
  // entity's row in `edge.to`.
  std::uint32_t follow_bundle_edge(Entity entity, ArchetypeId from, const Archetype::BundleEdge& edge) {
    EntityMeta& meta = entities_[entity.index()];
    if (edge.to == from) return meta.row;
    Archetype& to = *archetypes_[edge.to];
    Entity moved;
    const std::uint32_t row = archetypes_[from]->move_row_mapped(meta.row, to, edge.column_map, moved);
    relocated(meta, to, row, moved);
    return row;
  }
  // Removes one component type (moving it into `take_into` when given).
  void remove_one(Entity entity, TypeId type, void* take_into);
  // Removes a bundle: its table part (`table`, the whole bundle when it has no sparse components) by one move
  // along the table's edge, and its sparse components (`sparse`, ascending) from their sets.
  void remove_bundle(Entity entity, BundleId bundle, BundleId table, std::span<const TypeId> sparse);
  [[gnu::cold]] void missing_entity_remove(Entity entity, std::span<const TypeId> types) const;
  // Runs the hooks and observers of `event` for `types`; with a `source`, only for the types it has (`in_source`)
  // or lacks.
  void run_hooks(ComponentEvent event, Entity entity, std::span<const TypeId> types, const Archetype* source = nullptr,
                 bool in_source = true, const SparseHad* sparse_source = nullptr);
  void refresh_reaction_flags(Archetype& archetype) const;
  void after_spawn(Entity entity, BundleId bundle);
  void after_insert(Entity entity, ArchetypeId from, std::span<const TypeId> types,
                    const SparseHad* sparse_source = nullptr);
  [[gnu::cold]] void before_insert(Entity entity, std::span<const TypeId> types);
  void record_removal(TypeId type, Entity entity) {
    if (type >= removed_.size() || !removed_[type].tracked) return;
    RemovedLog& log = removed_[type];
    // Room is made only when the storage is full, so records cost no allocation once it has grown.
    if (log.entities.size() == log.entities.capacity()) make_removal_room(type);
    log.entities.push_back(entity);
  }
  void make_removal_room(TypeId type);
  // Inline for the frame's many resource reads; the table grows out of line, once per new type.
  ResourceSlot& resource_slot(TypeId type) {
    if (type >= resources_.size()) [[unlikely]] {
      grow_resources(type);
    }
    return resources_[type];
  }
  [[gnu::cold]] void grow_resources(TypeId type);
  const void* find_resource(TypeId type) const {
    return type < resources_.size() ? resources_[type].value.get() : nullptr;
  }

  template <class... Bs>
  void spawn_unchecked(Entity entity, Bs&&... bundles) {
    if constexpr (kBundleHasSparse<std::remove_cvref_t<Bs>...>) {
      spawn_mixed(entity, std::forward<Bs>(bundles)...);
      return;
    }
    const BundleId bundle = bundle_id<std::remove_cvref_t<Bs>...>();
    const ArchetypeId archetype_id = spawn_archetype(bundle);
    Archetype& archetype = *archetypes_[archetype_id];
    const std::uint32_t row = archetype.push_row(entity);
    const Tick tick = change_tick_;
    auto write = [&]<class C>(C&& component) {
      write_column(*archetype.column(type_id<std::remove_cvref_t<C>>()), row, false, tick, std::forward<C>(component));
    };
    (for_each_component(std::forward<Bs>(bundles), write), ...);
    EntityMeta& meta = entities_[entity.index()];
    meta.archetype = archetype_id;
    meta.row = row;
    ++live_count_;
    if (archetype.has_add_hook || archetype.has_insert_hook) after_spawn(entity, bundle);
  }

  WorldId id_;
  std::vector<EntityMeta> entities_;
  std::vector<std::uint32_t> free_;
  std::uint32_t live_count_ = 0;
  std::vector<std::unique_ptr<Archetype>> archetypes_;
  // One type's column in each table, by archetype id: null in the tables without the type, and `count` as far
  // as the last table with it. A pointer and a count, so that an entry is 16 bytes and read with two loads.
  struct TypeColumns {
    std::unique_ptr<Column*[]> by_archetype;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
  };
  // By type id. Columns never move once their table is made.
  std::vector<TypeColumns> columns_by_type_;
  std::unordered_map<std::vector<TypeId>, ArchetypeId, TypesHash> archetype_index_;
  std::vector<ArchetypeId> spawn_cache_;                         // by bundle id
  std::vector<ResourceSlot> resources_;                          // by type id
  std::vector<ComponentHooks> hooks_;                            // by type id
  std::vector<std::array<std::vector<Observer>, 4>> observers_;  // by type id, then event
  std::vector<RemovedLog> removed_;                              // by type id
  std::size_t removal_record_limit_ = std::size_t{1} << 20;
  // Behind a pointer, which the tables keep for queries: it stays put when the world moves.
  std::unique_ptr<SparseSets> sparse_ = std::make_unique<SparseSets>();
  // The component types of an entity being despawned, table and sparse, ascending; kept for its storage.
  std::vector<TypeId> despawn_types_;
  std::vector<SparseSet*> despawn_sets_;
  // After the storage, so that it goes first: commands still queued when the world goes are dropped, not applied,
  // and no hook runs while the world is torn down.
  std::unique_ptr<CommandQueue> queue_;
  Tick change_tick_ = 1;
  Tick last_check_tick_ = 0;
};

// A read-only handle on one existing entity: the world, the entity and where it lives. Valid until the world is
// next changed.
class EntityRef {
 public:
  EntityRef(const World& world, Entity entity, EntityLocation location)
      : world_(&world), entity_(entity), location_(location) {}
  Entity id() const { return entity_; }
  EntityLocation location() const { return location_; }
  const World& world() const { return *world_; }
  template <class T>
  const T* get() const {
    return world_->get<T>(entity_);
  }
  template <class T>
  bool has() const {
    return world_->has<T>(entity_);
  }
  template <class T>
  std::optional<ComponentTicks> ticks() const {
    return world_->component_ticks<T>(entity_);
  }

 private:
  const World* world_;
  Entity entity_;
  EntityLocation location_;
};

// A writable handle on one entity; each call goes through the world, so it stays usable across inserts and
// removals (not across a despawn).
class EntityMut {
 public:
  EntityMut(World& world, Entity entity) : world_(&world), entity_(entity) {}
  Entity id() const { return entity_; }
  World& world() const { return *world_; }
  bool exists() const { return world_->contains(entity_); }
  template <class T>
  const T* get() const {
    return world_->get<T>(entity_);
  }
  // Marks T changed.
  template <class T>
  T* get_mut() {
    return world_->get_mut<T>(entity_);
  }
  // A handle that marks T changed only when written.
  template <class T>
  std::optional<Mut<T>> get_mut_handle() {
    return world_->get_mut_handle<T>(entity_);
  }
  template <class T>
  bool has() const {
    return world_->has<T>(entity_);
  }
  template <class... Bs>
  EntityMut& insert(Bs&&... bundles) {
    world_->insert(entity_, std::forward<Bs>(bundles)...);
    return *this;
  }
  template <class... Ts>
  EntityMut& remove() {
    world_->template remove<Ts...>(entity_);
    return *this;
  }
  template <class T>
  std::optional<T> take() {
    return world_->take<T>(entity_);
  }
  void despawn() { world_->despawn(entity_); }

 private:
  World* world_;
  Entity entity_;
};

inline std::optional<EntityRef> World::entity(Entity entity) const {
  const EntityLocation loc = location(entity);
  if (loc.archetype == kNoArchetype) return std::nullopt;
  return EntityRef(*this, entity, loc);
}

inline std::optional<EntityMut> World::entity_mut(Entity entity) {
  if (!contains(entity)) return std::nullopt;
  return EntityMut(*this, entity);
}

template <class... Bs>
void World::insert(Entity entity, Bs&&... bundles) {
  if constexpr (kOneSparseComponent<Bs...>) {
    insert_sparse(entity, std::forward<Bs>(bundles)...);
  } else if constexpr (sizeof...(Bs) == 1 && (SingleComponent<std::remove_cvref_t<Bs>> && ...)) {
    insert_one(entity, std::forward<Bs>(bundles)...);
    return;
  } else if constexpr (kBundleHasSparse<std::remove_cvref_t<Bs>...>) {
    insert_mixed(entity, std::forward<Bs>(bundles)...);
  } else {
    const BundleId bundle = bundle_id<std::remove_cvref_t<Bs>...>();
    const std::span<const TypeId> ids = bundle_components(bundle);
    if (!contains(entity)) dead_entity_insert(entity, ids);
    const ArchetypeId from = entities_[entity.index()].archetype;
    if (archetypes_[from]->has_replace_hook) before_insert(entity, ids);
    const Archetype::BundleEdge& edge = insert_edge(from, bundle);
    const std::uint32_t row = follow_bundle_edge(entity, from, edge);
    const Archetype& source = *archetypes_[from];
    Archetype& target = *archetypes_[edge.to];
    const Tick tick = change_tick_;
    auto write = [&]<class C>(C&& component) {
      const TypeId id = type_id<std::remove_cvref_t<C>>();
      write_column(*target.column(id), row, source.has(id), tick, std::forward<C>(component));
    };
    (for_each_component(std::forward<Bs>(bundles), write), ...);
    if (target.has_add_hook || target.has_insert_hook) {
      after_insert(entity, from, ids);
    } else if (!queue_->empty()) {
      flush();
    }
  }
}

// One component: a cached edge and a column-by-column move, with no bundle id, search or allocation.
template <class C>
void World::insert_one(Entity entity, C&& component) {
  using T = std::remove_cvref_t<C>;
  const TypeId id = type_id<T>();
  const InsertSlot slot = make_room(entity, id);
  T* value = static_cast<T*>(slot.column->at(slot.row));
  if (slot.replacing) {
    value->~T();
  } else {
    slot.column->added()[slot.row] = change_tick_;
  }
  ::new (value) T(std::forward<C>(component));
  slot.column->changed()[slot.row] = change_tick_;
  if (slot.run_hooks) {
    after_insert(entity, slot.from, {&id, 1});
  } else if (!queue_->empty()) {
    flush();
  }
}

// One sparse component: the set's own add or overwrite; the entity's table row stays where it is.
template <class C>
inline void World::insert_sparse(Entity entity, C&& component) {
  using T = std::remove_cvref_t<C>;
  const TypeId id = type_id<T>();
  if (!contains(entity)) dead_entity_insert(entity, {&id, 1});
  SparseSet& set = sparse_set(id);
  const std::uint32_t slot = set.find(entity);
  if (slot == SparseSet::kAbsent) {
    set.template emplace<T>(entity, change_tick_, std::forward<C>(component));
    if (set.has_add_hook || set.has_insert_hook) [[unlikely]] {
      after_sparse_insert(entity, id, true);
      return;
    }
  } else {
    if (set.has_replace_hook) [[unlikely]] {
      run_hooks(ComponentEvent::Replace, entity, {&id, 1});
    }
    // Hooks change no storage (their structural changes are queued), so the slot still holds the value.
    set.template replace<T>(slot, change_tick_, std::forward<C>(component));
    if (set.has_insert_hook) [[unlikely]] {
      after_sparse_insert(entity, id, false);
      return;
    }
  }
  if (!queue_->empty()) flush();
}

template <class T>
inline void World::remove_sparse(Entity entity, void* take_into) {
  const TypeId id = type_id<T>();
  // Only a live entity is in a set (a despawn empties its slots, and a slot keeps its entity's generation), so
  // the entity list is read only when the set has no value for it.
  SparseSet* const set = sparse_->find(id);
  const std::uint32_t slot = set != nullptr ? set->find(entity) : SparseSet::kAbsent;
  if (slot == SparseSet::kAbsent) {
    if (!contains(entity)) [[unlikely]] {
      missing_entity_remove(entity, {&id, 1});
    }
    return;
  }
  if (set->has_replace_hook || set->has_remove_hook) [[unlikely]] {
    before_sparse_remove(entity, id);
  }
  if (set->tracks_removals) record_removal(id, entity);
  set->template erase<T>(slot, take_into);
  if (!queue_->empty()) flush();
}

template <class T, class C>
std::size_t World::insert_sparse_quiet(C* commands, std::size_t n) {
  const TypeId id = type_id<T>();
  // Every insert here either adds or replaces: with none of the three hooked, none runs user code, so the flags
  // and the queue stay as read here, and the flush after each would apply nothing.
  if (!queue_->applies_nothing()) return 0;
  SparseSet* const found = sparse_->find(id);
  if (found == nullptr) return 0;
  SparseSet& set = *found;
  if (set.has_add_hook || set.has_insert_hook || set.has_replace_hook) return 0;
  const Tick tick = change_tick_;
  for (std::size_t k = 0; k < n; ++k) {
    const Entity entity = commands[k].entity;
    // A set only holds live entities, so one it holds exists.
    const std::uint32_t slot = set.find(entity);
    if (slot == SparseSet::kAbsent) {
      if (!contains(entity)) [[unlikely]] {
        return k;
      }
      set.template emplace<T>(entity, tick, std::move(commands[k].value));
    } else {
      set.template replace<T>(slot, tick, std::move(commands[k].value));
    }
  }
  return n;
}

template <class T, class C>
std::size_t World::remove_sparse_quiet(const C* commands, std::size_t n) {
  const TypeId id = type_id<T>();
  if (!queue_->applies_nothing()) return 0;
  SparseSet* const set = sparse_->find(id);
  if (set == nullptr || set->has_replace_hook || set->has_remove_hook) return 0;
  const bool tracked = set->tracks_removals;
  for (std::size_t k = 0; k < n; ++k) {
    const Entity entity = commands[k].entity;
    const std::uint32_t slot = set->find(entity);
    if (slot == SparseSet::kAbsent) {
      if (!contains(entity)) [[unlikely]] {
        return k;
      }
      continue;
    }
    if (tracked) record_removal(id, entity);
    set->template erase<T>(slot, nullptr);
    // A removal record that passes its limit warns, and the warning handler may queue: as `remove` does.
    if (tracked && !queue_->applies_nothing()) [[unlikely]] {
      flush();
      return k + 1;
    }
  }
  return n;
}

// A bundle with sparse components: the table components go as a table bundle does, the sparse ones to their
// sets; hooks run for the whole bundle in type order, as they do for a table bundle.
template <class... Bs>
void World::insert_mixed(Entity entity, Bs&&... bundles) {
  const BundleId bundle = bundle_id<std::remove_cvref_t<Bs>...>();
  const BundleParts& parts = bundle_parts<std::remove_cvref_t<Bs>...>();
  const std::span<const TypeId> ids = bundle_components(bundle);
  if (!contains(entity)) dead_entity_insert(entity, ids);
  const SparseHad had = sparse_had(entity, parts.sparse, true);
  const ArchetypeId from = entities_[entity.index()].archetype;
  if (archetypes_[from]->has_replace_hook || had.any_replace_hook) {
    run_hooks(ComponentEvent::Replace, entity, ids, archetypes_[from].get(), true, &had);
  }
  const Archetype::BundleEdge& edge = insert_edge(from, parts.table);
  const std::uint32_t row = follow_bundle_edge(entity, from, edge);
  const Archetype& source = *archetypes_[from];
  Archetype& target = *archetypes_[edge.to];
  const Tick tick = change_tick_;
  auto write = [&]<class C>(C&& component) {
    using T = std::remove_cvref_t<C>;
    const TypeId id = type_id<T>();
    if constexpr (SparseComponent<T>) {
      SparseSet& set = *sparse_->find(id);
      const std::uint32_t slot = set.find(entity);
      if (slot == SparseSet::kAbsent) {
        set.template emplace<T>(entity, tick, std::forward<C>(component));
      } else {
        set.template replace<T>(slot, tick, std::forward<C>(component));
      }
    } else {
      write_column(*target.column(id), row, source.has(id), tick, std::forward<C>(component));
    }
  };
  (for_each_component(std::forward<Bs>(bundles), write), ...);
  if (target.has_add_hook || target.has_insert_hook || had.any_add_or_insert_hook) {
    after_insert(entity, from, ids, &had);
  } else if (!queue_->empty()) {
    flush();
  }
}

template <class... Bs>
void World::spawn_mixed(Entity entity, Bs&&... bundles) {
  const BundleParts& parts = bundle_parts<std::remove_cvref_t<Bs>...>();
  const ArchetypeId archetype_id = spawn_archetype(parts.table);
  Archetype& archetype = *archetypes_[archetype_id];
  const std::uint32_t row = archetype.push_row(entity);
  const Tick tick = change_tick_;
  bool reacts = archetype.has_add_hook || archetype.has_insert_hook;
  auto write = [&]<class C>(C&& component) {
    using T = std::remove_cvref_t<C>;
    if constexpr (SparseComponent<T>) {
      SparseSet& set = sparse_set(type_id<T>());
      set.template emplace<T>(entity, tick, std::forward<C>(component));
      reacts = reacts || set.has_add_hook || set.has_insert_hook;
    } else {
      write_column(*archetype.column(type_id<T>()), row, false, tick, std::forward<C>(component));
    }
  };
  (for_each_component(std::forward<Bs>(bundles), write), ...);
  EntityMeta& meta = entities_[entity.index()];
  meta.archetype = archetype_id;
  meta.row = row;
  ++live_count_;
  if (reacts) after_spawn(entity, bundle_id<std::remove_cvref_t<Bs>...>());
}

}  // namespace ov_ecs
