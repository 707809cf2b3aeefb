// This file defines the dense ids that component, resource and bundle types get at first use, with what the
// framework needs to know of each type: its readable name, size, alignment and how to move and destroy it.
// Ids are shared by every world of the program, so access sets and query states index bit sets with them.
#pragma once

#include "ov_base/demangle.hpp"

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ov_ecs {

// A dense id of a component or resource type, 0, 1, 2, ... in order of first use.
using TypeId = std::uint32_t;
// A dense id of a bundle type (a set of components spawned or inserted together).
using BundleId = std::uint32_t;

inline constexpr TypeId kNoType = 0xFFFF'FFFF;

// Where a world keeps the values of a component type. `Table`, the default: in a column of the archetype table of
// each entity, walked as a plain array by queries; adding or removing the type moves the entity's whole row to
// another table. `SparseSet`: in one packed set per type beside the tables (sparse_set.hpp); adding or removing it
// moves nothing else, and a query that names it looks each row's entity up in the set. A type chooses it with
// `static constexpr ov_ecs::Storage kStorage = ov_ecs::Storage::SparseSet;` among its members.
enum class Storage : std::uint8_t { Table, SparseSet };

// The storage T declares (Table when it declares none).
template <class T>
consteval Storage storage_of() {
  using U = std::remove_cvref_t<T>;
  if constexpr (requires { U::kStorage; }) {
    static_assert(std::is_same_v<std::remove_cv_t<decltype(U::kStorage)>, Storage>,
                  "a component's kStorage must be an ov_ecs::Storage");
    return U::kStorage;
  } else {
    return Storage::Table;
  }
}

// A component type kept in a sparse set.
template <class T>
concept SparseComponent = storage_of<T>()
== Storage::SparseSet;

// What the framework knows of a type it stores.
struct TypeInfo {
  std::string name;        // readable full name, "ov_sim::components::Body"
  std::string short_name;  // without namespaces, "Body"
  std::size_t size = 0;
  std::size_t align = 0;
  bool trivially_relocatable = false;  // moved with memcpy, destroyed by doing nothing
  Storage storage = Storage::Table;
  void (*destroy)(void* value) = nullptr;
  // Move-constructs *dst from *src, then destroys *src.
  void (*relocate)(void* dst, void* src) = nullptr;
};

namespace internal {

using ov_base::demangle;
TypeId register_type(TypeInfo info);
BundleId register_bundle(std::vector<TypeId> components);

template <class T>
TypeInfo make_type_info() {
  TypeInfo info;
  info.name = demangle(typeid(T).name());
  info.size = sizeof(T);
  info.align = alignof(T);
  info.trivially_relocatable = std::is_trivially_copyable_v<T>;
  info.storage = storage_of<T>();
  info.destroy = [](void* p) { static_cast<T*>(p)->~T(); };
  info.relocate = [](void* dst, void* src) {
    T* from = static_cast<T*>(src);
    ::new (dst) T(std::move(*from));
    from->~T();
  };
  return info;
}

// The registration of T, kept out of line: `type_id` is asked for on every resource and component access, and
// with the registration's code inside it was too big to be inlined.
template <class T>
[[gnu::noinline, gnu::cold]] TypeId register_type_of() {
  return register_type(make_type_info<T>());
}

}  // namespace internal

// Removes the namespace qualifiers of every name in `name`: "ov_ecs::Query<ov_sim::Body const&>" becomes
// "Query<Body const&>".
std::string shorten_type_name(std::string_view name);

// The dense id of T (cv-qualifiers and references ignored), registered at first use.
template <class T>
TypeId type_id() {
  using U = std::remove_cvref_t<T>;
  static_assert(std::is_object_v<U>, "only object types can be components or resources");
  static_assert(std::is_move_constructible_v<U>, "components and resources must be movable");
  static const TypeId id = internal::register_type_of<U>();
  return id;
}

namespace internal {

// This thread's copy of T's id: kNoType until the thread first looks a component T up through `learned_type_id`.
// Read with a plain load. `type_id` reads its guard instead, an atomic load that g++ takes for a fence: every
// entity entry and table read before it is read again after it, so that a `get` after a `get_mut` did the whole
// look-up twice.
template <class T>
inline constinit thread_local TypeId t_type_id = kNoType;

// T's id, copied into this thread's `t_type_id`; T is registered here when this is its first use in the program.
// Declared pure although it writes: every call returns the same id and what it writes is read again only through
// it, so the optimiser keeps what the caller read before the call (after a plain call, a look-up read the entity's
// entry again). The other side of it: a call whose id goes unused may be left out, so call it for the id only.
template <class T>
[[gnu::noinline, gnu::cold, gnu::pure]] TypeId learned_type_id() {
  const TypeId id = type_id<T>();
  t_type_id<T> = id;
  return id;
}

}  // namespace internal

// What the framework knows of the type with this id.
const TypeInfo& info_of(TypeId id);

// The readable full name of T ("ov_sim::components::Body").
template <class T>
const std::string& type_name() {
  return info_of(type_id<T>()).name;
}

// The sorted, duplicate-free component ids of a bundle.
std::span<const TypeId> bundle_components(BundleId id);

}  // namespace ov_ecs
