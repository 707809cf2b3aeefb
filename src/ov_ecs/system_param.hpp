// This file defines how a system's parameter types declare and fetch their access. A parameter type says three
// things: what it registers when the system is initialised, what it reads and writes (added to the system's
// access), and how it is fetched from the world for one run.
//
// Parameters: Res<T>, ResMut<T>, Option<Res<T>>, Option<ResMut<T>>, Query<...>, Commands, Local<T>,
// RemovedComponents<T>, World& (an exclusive system) and parameter bundles, structs that group parameters under
// one name:
//
//   struct FightParam {
//     ov_ecs::ResMut<Ids> ids;
//     ov_ecs::Res<Tuning> tuning;
//     ov_ecs::Query<const Id&, Body&, With<Player>> players;
//     using ecs_params = ov_ecs::Fields<&FightParam::ids, &FightParam::tuning, &FightParam::players>;
//   };
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_ecs/access.hpp"
#include "ov_ecs/bundle.hpp"
#include "ov_ecs/change_detection.hpp"
#include "ov_ecs/commands.hpp"
#include "ov_ecs/query.hpp"
#include "ov_ecs/world.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_ecs {

// What a system knows of itself: its name, its access, whether it queues commands, the tick it last ran, and
// the problems its own parameters have (reported when the schedule is built).
struct SystemMeta {
  std::string name;
  SystemAccess access;
  bool has_deferred = false;
  Tick last_run = 0;
  std::vector<std::string> errors;
};

// System parameter: state kept by the system between runs, default-constructed when the system is initialised.
template <class T>
class Local {
 public:
  Local() = default;
  explicit Local(T& value) : value_(&value) {}
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  T* value_ = nullptr;
};

// System parameter: the entities that lost component T (removed, or despawned while having it) since this
// system last read, in the order of removal. Each reader has its own cursor, and the world keeps every record
// until all its readers have read it (up to the world's `removal_record_limit`), so a reader in a schedule that
// runs less often than another sees every removal.
template <class T>
class RemovedComponents {
 public:
  RemovedComponents() = default;
  RemovedComponents(const World::RemovedLog* log, World::RemovalCursor* cursor) : log_(log), cursor_(cursor) {}

  // The entities not yet read by this system; reading moves its cursor past them.
  std::span<const Entity> read() {
    if (log_ == nullptr) return {};
    const std::uint64_t start = std::max(cursor_->next, log_->base);
    cursor_->next = log_->end();
    return std::span<const Entity>(log_->entities).subspan(static_cast<std::size_t>(start - log_->base));
  }
  std::size_t unread() const {
    if (log_ == nullptr) return 0;
    return static_cast<std::size_t>(log_->end() - std::max(cursor_->next, log_->base));
  }

 private:
  const World::RemovedLog* log_ = nullptr;
  World::RemovalCursor* cursor_ = nullptr;
};

template <class B>
concept ParamBundle = requires {
  typename B::ecs_params;
};

// Each `fetch` is inlined into the run of the system that takes the parameter, so that a system's run is one
// function without calls of its own: in a file of many systems the compiler otherwise keeps a fetch out of line
// and pays a call and a returned copy for every parameter of every run.
template <class P>
struct SystemParam {
  static_assert(internal::kAlwaysFalse<P>,
                "not a system parameter: use Res, ResMut, Option<Res>, Option<ResMut>, Query, Commands, Local, "
                "RemovedComponents, World& or a parameter bundle with ecs_params");
};

namespace internal {

inline void add_resource_read(SystemMeta& meta, TypeId id) {
  if (meta.access.resource_writes.contains(id)) {
    meta.errors.push_back(fmt::format("it reads and writes the resource {} in two parameters", info_of(id).name));
  }
  meta.access.resource_reads.insert(id);
}

inline void add_resource_write(SystemMeta& meta, TypeId id) {
  if (meta.access.resource_writes.contains(id) || meta.access.resource_reads.contains(id)) {
    meta.errors.push_back(
        fmt::format("it accesses the resource {} in two parameters, one of them writing", info_of(id).name));
  }
  meta.access.resource_writes.insert(id);
}

[[noreturn]] inline void missing_system_resource(const SystemMeta& meta, TypeId id) {
  ov_base::fatal("Resource does not exist: {} (requested by system {})", info_of(id).name, meta.name);
}

template <class C, class M>
M member_type_of(M C::*);

}  // namespace internal

template <class T>
struct SystemParam<Res<T>> {
  using State = TypeId;
  static State init(World&, SystemMeta& meta) {
    internal::add_resource_read(meta, type_id<T>());
    return type_id<T>();
  }
  [[gnu::always_inline]] static Res<T> fetch(State& id, World& world, SystemMeta& meta, Tick this_run) {
    const World::ResourceEntry e = world.resource_entry(id);
    if (e.value == nullptr) internal::missing_system_resource(meta, id);
    return Res<T>(static_cast<const T*>(e.value), &e.ticks->added, &e.ticks->changed, meta.last_run, this_run);
  }
};

template <class T>
struct SystemParam<ResMut<T>> {
  using State = TypeId;
  static State init(World&, SystemMeta& meta) {
    internal::add_resource_write(meta, type_id<T>());
    return type_id<T>();
  }
  [[gnu::always_inline]] static ResMut<T> fetch(State& id, World& world, SystemMeta& meta, Tick this_run) {
    const World::ResourceEntry e = world.resource_entry(id);
    if (e.value == nullptr) internal::missing_system_resource(meta, id);
    return ResMut<T>(static_cast<T*>(e.value), &e.ticks->added, &e.ticks->changed, meta.last_run, this_run);
  }
};

template <class T>
struct SystemParam<Option<Res<T>>> {
  using State = TypeId;
  static State init(World&, SystemMeta& meta) {
    internal::add_resource_read(meta, type_id<T>());
    return type_id<T>();
  }
  [[gnu::always_inline]] static Option<Res<T>> fetch(State& id, World& world, SystemMeta& meta, Tick this_run) {
    const World::ResourceEntry e = world.resource_entry(id);
    if (e.value == nullptr) return {};
    return Option<Res<T>>(static_cast<const T*>(e.value), &e.ticks->added, &e.ticks->changed, meta.last_run, this_run);
  }
};

template <class T>
struct SystemParam<Option<ResMut<T>>> {
  using State = TypeId;
  static State init(World&, SystemMeta& meta) {
    internal::add_resource_write(meta, type_id<T>());
    return type_id<T>();
  }
  [[gnu::always_inline]] static Option<ResMut<T>> fetch(State& id, World& world, SystemMeta& meta, Tick this_run) {
    const World::ResourceEntry e = world.resource_entry(id);
    if (e.value == nullptr) return {};
    return Option<ResMut<T>>(static_cast<T*>(e.value), &e.ticks->added, &e.ticks->changed, meta.last_run, this_run);
  }
};

template <class... Ts>
struct SystemParam<Query<Ts...>> {
  using State = QueryState<Ts...>;
  static State init(World& world, SystemMeta& meta) {
    State state(world);
    for (const FilteredAccess& other : meta.access.queries) {
      for (TypeId id : state.access().conflicts(other)) {
        meta.errors.push_back(fmt::format(
            "two of its queries access the component {}, one of them writing, and their filters do not keep them apart",
            info_of(id).name));
      }
    }
    meta.access.queries.push_back(state.access());
    return state;
  }
  [[gnu::always_inline]] static Query<Ts...> fetch(State& state, World& world, SystemMeta& meta, Tick this_run) {
    state.update_archetypes(world);
    return Query<Ts...>(state, world, meta.last_run, this_run);
  }
};

template <>
struct SystemParam<Commands> {
  using State = CommandQueue;
  static State init(World&, SystemMeta& meta) {
    meta.has_deferred = true;
    return State();
  }
  [[gnu::always_inline]] static Commands fetch(State& queue, World& world, SystemMeta&, Tick) {
    return Commands(queue, world);
  }
  static void apply(State& queue, World& world) { queue.apply(world); }
};

template <class T>
struct SystemParam<Local<T>> {
  using State = T;
  static State init(World&, SystemMeta&) { return T(); }
  [[gnu::always_inline]] static Local<T> fetch(State& value, World&, SystemMeta&, Tick) { return Local<T>(value); }
};

template <class T>
struct SystemParam<RemovedComponents<T>> {
  using State = std::shared_ptr<World::RemovalCursor>;
  static State init(World& world, SystemMeta&) { return world.add_removal_reader(type_id<T>()); }
  [[gnu::always_inline]] static RemovedComponents<T> fetch(State& cursor, World& world, SystemMeta&, Tick) {
    return RemovedComponents<T>(world.removed_log(type_id<T>()), cursor.get());
  }
};

template <>
struct SystemParam<World&> {
  struct State {};
  static State init(World&, SystemMeta& meta) {
    meta.access.exclusive = true;
    return {};
  }
  [[gnu::always_inline]] static World& fetch(State&, World& world, SystemMeta&, Tick) { return world; }
};

namespace internal {

template <class P>
concept DeferredParam = requires(typename SystemParam<P>::State& s, World& w) {
  SystemParam<P>::apply(s, w);
};

template <class P>
void apply_param(typename SystemParam<P>::State& state, World& world) {
  if constexpr (DeferredParam<P>) SystemParam<P>::apply(state, world);
}

// One value of a list held by index (a parameter's state, or a fetched parameter): `Slots` of these stand for
// a std::tuple in the code every system and bundle instantiates. A tuple's constructors and constraints cost
// the compiler far more, once for each of the hundreds of systems, and are functions of their own in a build
// without optimisation; a slot is a plain member, built in place by aggregate initialisation.
template <std::size_t I, class T>
struct Slot {
  T value;
};

template <class Indices, class... T>
struct Slots;
template <std::size_t... I, class... T>
struct Slots<std::index_sequence<I...>, T...> : Slot<I, T>... {};

// The list of `T...` in slots 0, 1, ...: aggregate-initialised as `{{t0}, {t1}, ...}`, left to right.
template <class... T>
using SlotList = Slots<std::index_sequence_for<T...>, T...>;

template <std::size_t I, class T>
T& slot(Slot<I, T>& s) {
  return s.value;
}

template <class Fields>
struct BundleParams;
template <auto... Members>
struct BundleParams<Fields<Members...>> {
  using State = SlotList<typename SystemParam<decltype(member_type_of(Members))>::State...>;
};

}  // namespace internal

template <ParamBundle B>
struct SystemParam<B> {
  using Bundle = internal::BundleParams<typename B::ecs_params>;
  using State = typename Bundle::State;

  static State init(World& world, SystemMeta& meta) { return init_each(world, meta, typename B::ecs_params{}); }
  [[gnu::always_inline]] static B fetch(State& state, World& world, SystemMeta& meta, Tick this_run) {
    B out{};
    fetch_each(out, state, world, meta, this_run, typename B::ecs_params{});
    return out;
  }
  static void apply(State& state, World& world) { apply_each(state, world, typename B::ecs_params{}); }

 private:
  template <auto... Members>
  static State init_each(World& world, SystemMeta& meta, Fields<Members...>) {
    return State{{SystemParam<decltype(internal::member_type_of(Members))>::init(world, meta)}...};
  }
  template <auto... Members>
  static void fetch_each(B& out, State& state, World& world, SystemMeta& meta, Tick this_run, Fields<Members...>) {
    fetch_at(out, state, world, meta, this_run, Fields<Members...>{}, std::index_sequence_for<decltype(Members)...>{});
  }
  template <auto... Members, std::size_t... I>
  static void fetch_at(B& out, State& state, World& world, SystemMeta& meta, Tick this_run, Fields<Members...>,
                       std::index_sequence<I...>) {
    ((out.*Members = SystemParam<decltype(internal::member_type_of(Members))>::fetch(internal::slot<I>(state), world,
                                                                                     meta, this_run)),
     ...);
  }
  template <auto... Members>
  static void apply_each(State& state, World& world, Fields<Members...>) {
    apply_at(state, world, Fields<Members...>{}, std::index_sequence_for<decltype(Members)...>{});
  }
  template <auto... Members, std::size_t... I>
  static void apply_at(State& state, World& world, Fields<Members...>, std::index_sequence<I...>) {
    (internal::apply_param<decltype(internal::member_type_of(Members))>(internal::slot<I>(state), world), ...);
  }
};

}  // namespace ov_ecs
