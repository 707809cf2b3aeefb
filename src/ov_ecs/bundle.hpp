// This file defines bundles: the groups of components that are spawned or inserted in one step. Any component
// is a bundle of one; several components passed together form a bundle; and a struct becomes a named bundle by
// listing its fields:
//
//   struct SkeletonFoeBundle {
//     Id id; Kind kind; Body body; ...
//     using ecs_bundle = ov_ecs::Fields<&SkeletonFoeBundle::id, &SkeletonFoeBundle::kind, &SkeletonFoeBundle::body>;
//   };
//
// Fields of a named bundle may themselves be bundles. A bundle may not hold one component type twice. A bundle
// may mix table and sparse-set components (type_info.hpp), up to 64 sparse ones.
#pragma once

#include "ov_ecs/type_info.hpp"

#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_ecs {

// A list of member pointers, naming the fields of a named bundle (`ecs_bundle`) or of a parameter bundle
// (`ecs_params`, system_param.hpp).
template <auto... Members>
struct Fields {};

template <class B>
concept NamedBundle = requires {
  typename B::ecs_bundle;
};

struct BundleParts;

namespace internal {

template <class T>
struct IsTuple : std::false_type {};
template <class... Ts>
struct IsTuple<std::tuple<Ts...>> : std::true_type {};

}  // namespace internal

// A bundle that is one component itself, neither a tuple nor a named bundle.
template <class B>
concept SingleComponent = !NamedBundle<B> && !internal::IsTuple<B>::value;

namespace internal {

template <class B>
void collect_bundle_ids(std::vector<TypeId>& out);
BundleParts split_bundle(BundleId bundle);

template <class B, auto... Members>
void collect_field_ids(std::vector<TypeId>& out, Fields<Members...>) {
  (collect_bundle_ids<std::remove_cvref_t<decltype(std::declval<B&>().*Members)>>(out), ...);
}

template <class B>
void collect_bundle_ids(std::vector<TypeId>& out) {
  if constexpr (NamedBundle<B>) {
    collect_field_ids<B>(out, typename B::ecs_bundle{});
  } else if constexpr (IsTuple<B>::value) {
    [&]<class... Ts>(std::type_identity<std::tuple<Ts...>>) {
      (collect_bundle_ids<std::remove_cvref_t<Ts>>(out), ...);
    }(std::type_identity<B>{});
  } else {
    out.push_back(type_id<B>());
  }
}

}  // namespace internal

// Calls `f` with every component of `bundle`, forwarding each as the bundle was passed.
template <class B, class F>
void for_each_component(B&& bundle, F& f) {
  using D = std::remove_cvref_t<B>;
  if constexpr (NamedBundle<D>) {
    [&]<auto... Members>(Fields<Members...>) { (for_each_component(std::forward<B>(bundle).*Members, f), ...); }
    (typename D::ecs_bundle{});
  } else if constexpr (internal::IsTuple<D>::value) {
    std::apply([&](auto&&... parts) { (for_each_component(std::forward<decltype(parts)>(parts), f), ...); },
               std::forward<B>(bundle));
  } else {
    f(std::forward<B>(bundle));
  }
}

// The dense id of the bundle made of `Bs...` (each a component, a tuple or a named bundle).
template <class... Bs>
BundleId bundle_id() {
  static const BundleId id = [] {
    std::vector<TypeId> ids;
    (internal::collect_bundle_ids<std::remove_cvref_t<Bs>>(ids), ...);
    return internal::register_bundle(std::move(ids));
  }();
  return id;
}

namespace internal {

template <class B>
consteval bool bundle_has_sparse() {
  if constexpr (NamedBundle<B>) {
    return []<auto... Members>(Fields<Members...>) {
      return (false || ... || bundle_has_sparse<std::remove_cvref_t<decltype(std::declval<B&>().*Members)>>());
    }
    (typename B::ecs_bundle{});
  } else if constexpr (IsTuple<B>::value) {
    return []<class... Ts>(std::type_identity<std::tuple<Ts...>>) {
      return (false || ... || bundle_has_sparse<std::remove_cvref_t<Ts>>());
    }(std::type_identity<B>{});
  } else {
    return SparseComponent<B>;
  }
}

}  // namespace internal

// True when the bundle of `Bs...` holds a sparse-set component; the world takes its mixed paths only then.
template <class... Bs>
inline constexpr bool kBundleHasSparse = (false || ... || internal::bundle_has_sparse<std::remove_cvref_t<Bs>>());

// True when `Bs...` is one sparse-set component alone: inserting, removing and queueing it go straight to its set.
template <class... Bs>
inline constexpr bool kOneSparseComponent = sizeof...(Bs) == 1 && (SingleComponent<std::remove_cvref_t<Bs>> && ...) &&
                                            (SparseComponent<std::remove_cvref_t<Bs>> && ...);

// A bundle split by storage: the bundle of its table components, which decides the entity's table, and its
// sparse components in ascending id order (the order of `bundle_components`).
struct BundleParts {
  BundleId table = 0;
  std::vector<TypeId> sparse;
};

// The parts of the bundle made of `Bs...`.
template <class... Bs>
const BundleParts& bundle_parts() {
  static const BundleParts parts = internal::split_bundle(bundle_id<Bs...>());
  return parts;
}

}  // namespace ov_ecs
