// This file defines `Commands`, the system parameter that queues world changes (spawn, insert, remove,
// despawn, resources, or any function of the world) to be applied at the next sync point, and
// `DeferredWorld`, the limited view of the world that component hooks get.
//
// Entities spawned through commands get their id at once (reserved from the world) and exist once the queue is
// applied. Applying an insert or spawn on an entity that no longer exists stops the program naming the entity
// and its current generation; a remove or despawn of such an entity is reported as a warning and skipped.
#pragma once

#include "ov_ecs/command_queue.hpp"
#include "ov_ecs/world.hpp"

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ov_ecs {

class Commands;

// Commands that act on one entity; made by `Commands::entity` and `Commands::spawn`.
class EntityCommands {
 public:
  EntityCommands(CommandQueue& queue, Entity entity) : queue_(&queue), entity_(entity) {}

  Entity id() const { return entity_; }
  // Queues an insert of the bundles' components (replacing values the entity has).
  template <class... Bs>
  EntityCommands& insert(Bs&&... bundles);
  // Queues the removal of `Ts...`.
  template <class... Ts>
  EntityCommands& remove();
  // Queues the despawn of the entity.
  void despawn();

 private:
  // The queue itself rather than the `Commands` that made this, which may be a temporary.
  CommandQueue* queue_;
  Entity entity_;
};

class Commands {
 public:
  Commands() = default;
  Commands(CommandQueue& queue, World& world) : queue_(&queue), world_(&world) {}

  // Reserves an entity now and queues its spawn with the bundles' components.
  template <class... Bs>
  EntityCommands spawn(Bs&&... bundles) {
    const Entity entity = world_->reserve_entity();
    push([entity, parts = std::tuple<std::decay_t<Bs>...>(std::forward<Bs>(bundles)...)](World& world) mutable {
      std::apply([&](auto&&... p) { world.spawn_reserved(entity, std::move(p)...); }, std::move(parts));
    });
    return EntityCommands(*queue_, entity);
  }

  // Commands on an existing (or reserved) entity.
  EntityCommands entity(Entity entity) { return EntityCommands(*queue_, entity); }

  // Queues the insertion of a resource, replacing a previous value.
  template <class T>
  void insert_resource(T value) {
    push([value = std::move(value)](World& world) mutable { world.insert_resource(std::move(value)); });
  }
  // Queues the insertion of a default T when the world has none.
  template <class T>
  void init_resource() {
    push([](World& world) { world.init_resource<T>(); });
  }
  template <class T>
  void remove_resource() {
    push([](World& world) { world.remove_resource<T>(); });
  }

  // Queues any function of the world.
  template <class F>
  void queue(F&& f) {
    push(std::forward<F>(f));
  }

  World& world() { return *world_; }

 private:
  template <class F>
  void push(F&& f) {
    queue_->push(std::forward<F>(f));
  }

  CommandQueue* queue_ = nullptr;
  World* world_ = nullptr;
};

namespace internal {

// The queued insert of one sparse component: the entity and the value, which a stretch of them applies in one
// pass (World::insert_sparse_quiet) while nothing reacts to them.
template <class T>
struct alignas(8) InsertSparse {
  Entity entity;
  T value;
  void operator()(World& world) { world.insert(entity, std::move(value)); }
  static std::size_t apply_quiet(World& world, InsertSparse* commands, std::size_t n) {
    return world.insert_sparse_quiet<T>(commands, n);
  }
};

// The queued removal of one sparse component.
template <class T>
struct alignas(8) RemoveSparse {
  Entity entity;
  void operator()(World& world) { world.remove<T>(entity); }
  static std::size_t apply_quiet(World& world, RemoveSparse* commands, std::size_t n) {
    return world.remove_sparse_quiet<T>(commands, n);
  }
};

}  // namespace internal

template <class... Bs>
EntityCommands& EntityCommands::insert(Bs&&... bundles) {
  if constexpr (kOneSparseComponent<Bs...>) {
    queue_->push(internal::InsertSparse<std::remove_cvref_t<Bs>...>{entity_, std::forward<Bs>(bundles)...});
  } else {
    queue_->push([entity = entity_,
                  parts = std::tuple<std::decay_t<Bs>...>(std::forward<Bs>(bundles)...)](World& world) mutable {
      std::apply([&](auto&&... p) { world.insert(entity, std::move(p)...); }, std::move(parts));
    });
  }
  return *this;
}

template <class... Ts>
EntityCommands& EntityCommands::remove() {
  if constexpr (kOneSparseComponent<Ts...>) {
    queue_->push(internal::RemoveSparse<Ts...>{entity_});
  } else {
    queue_->push([entity = entity_](World& world) { world.remove<Ts...>(entity); });
  }
  return *this;
}

inline void EntityCommands::despawn() {
  queue_->push([entity = entity_](World& world) { world.despawn(entity); });
}

// The world as component hooks see it: components and resources may be read and written, structural changes
// go through `commands()` and are applied right after the operation that ran the hook.
class DeferredWorld {
 public:
  explicit DeferredWorld(World& world) : world_(&world) {}

  template <class T>
  const T* get(Entity entity) const {
    return world_->get<T>(entity);
  }
  template <class T>
  T* get_mut(Entity entity) {
    return world_->get_mut<T>(entity);
  }
  bool contains(Entity entity) const { return world_->contains(entity); }
  template <class T>
  const T* get_resource() const {
    return world_->get_resource<T>();
  }
  template <class T>
  T* get_resource_mut() {
    return world_->get_resource_mut<T>();
  }
  template <class T>
  const T& resource(std::source_location where = std::source_location::current()) const {
    return world_->resource<T>(where);
  }
  template <class T>
  T& resource_mut(std::source_location where = std::source_location::current()) {
    return world_->resource_mut<T>(where);
  }
  Commands commands() { return world_->commands(); }
  const World& world() const { return *world_; }

 private:
  World* world_;
};

}  // namespace ov_ecs
