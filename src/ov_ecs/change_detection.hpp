// This file defines the handles through which systems and plain code see components and resources together with
// their change ticks: `Ref<T>` reads, `Mut<T>` writes and marks the value changed on every mutable access, and
// `set_if_neq` writes (and marks) only when the new value differs. `Res`, `ResMut` and their `Option` forms are
// the resource parameters of systems.
#pragma once

#include "ov_ecs/entity.hpp"

#include <utility>

namespace ov_ecs {

// A read-only view of a component or resource with its change ticks.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const T* value, const Tick* added, const Tick* changed, Tick last_run, Tick this_run)
      : value_(value), added_(added), changed_(changed), last_run_(last_run), this_run_(this_run) {}
  // On a row of a table.
  Ref(const T* value, const StoredTick* added, const StoredTick* changed, Tick last_run, Tick this_run)
      : Ref(value, added->get(), changed->get(), last_run, this_run) {}

  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  const T& get() const { return *value_; }
  // True when the value was added since the reader last ran.
  bool is_added() const { return is_newer_than(*added_, last_run_, this_run_); }
  // True when the value was added or mutably accessed since the reader last ran.
  bool is_changed() const { return is_newer_than(*changed_, last_run_, this_run_); }
  ComponentTicks ticks() const { return {*added_, *changed_}; }

 protected:
  const T* value_ = nullptr;
  const Tick* added_ = nullptr;
  const Tick* changed_ = nullptr;
  Tick last_run_ = 0;
  Tick this_run_ = 0;
};

// A writable view of a component or resource. Every mutable access (`*`, `->`, `get_mut`) marks the value
// changed, even when the written value equals the old one; `read` and the const operators do not.
template <class T>
class Mut {
 public:
  Mut() = default;
  Mut(T* value, Tick* added, Tick* changed, Tick last_run, Tick this_run)
      : value_(value), added_(added), changed_(changed), last_run_(last_run), this_run_(this_run) {}
  // On a row of a table.
  Mut(T* value, StoredTick* added, StoredTick* changed, Tick last_run, Tick this_run)
      : Mut(value, added->get(), changed->get(), last_run, this_run) {}

  T& operator*() { return get_mut(); }
  T* operator->() { return &get_mut(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  T& get_mut() {
    *changed_ = this_run_;
    return *value_;
  }
  // Reads without marking the value changed.
  const T& read() const { return *value_; }
  // Writes `value` and marks the change only when it differs from the current value. Returns whether it wrote.
  bool set_if_neq(T value) {
    if (*value_ == value) return false;
    get_mut() = std::move(value);
    return true;
  }
  // Marks the value changed without touching it.
  void set_changed() { *changed_ = this_run_; }
  // Writes without marking the value changed; for bookkeeping that readers must not react to.
  T& bypass_change_detection() { return *value_; }
  bool is_added() const { return is_newer_than(*added_, last_run_, this_run_); }
  bool is_changed() const { return is_newer_than(*changed_, last_run_, this_run_); }
  ComponentTicks ticks() const { return {*added_, *changed_}; }

 protected:
  T* value_ = nullptr;
  Tick* added_ = nullptr;
  Tick* changed_ = nullptr;
  Tick last_run_ = 0;
  Tick this_run_ = 0;
};

// System parameter: read access to the resource T. A missing resource stops the program with
// "Resource does not exist" and the type's name.
template <class T>
class Res : public Ref<T> {
 public:
  using Ref<T>::Ref;
  Res() = default;
  // Written out so that a system takes the handle through the address of the copy its run builds in place.
  // Copied as a trivially copyable 32-byte value it travels as a block of memory, which the compiler fills a
  // field at a time and then reads back whole; the read waits for the narrower writes to land, and that wait
  // was about half the cost of running a small system.
  Res(const Res& other) noexcept : Ref<T>(other) {}
  Res& operator=(const Res&) = default;
};

// System parameter: write access to the resource T; mutable access marks it changed.
template <class T>
class ResMut : public Mut<T> {
 public:
  using Mut<T>::Mut;
  ResMut() = default;
  // Written out for the reason given at `Res`.
  ResMut(const ResMut& other) noexcept : Mut<T>(other) {}
  ResMut& operator=(const ResMut&) = default;
};

// System parameter or query data that may be absent. `Option<Res<T>>` and `Option<ResMut<T>>` are resources that
// may be missing (test with `if (opt)`); in queries, `Option<const T&>` and `Option<T&>` fetch a pointer that is
// null for entities without T.
template <class P>
class Option;

template <class T>
class Option<Res<T>> : public Res<T> {
 public:
  using Res<T>::Res;
  explicit operator bool() const { return this->value_ != nullptr; }
};

template <class T>
class Option<ResMut<T>> : public ResMut<T> {
 public:
  using ResMut<T>::ResMut;
  explicit operator bool() const { return this->value_ != nullptr; }
};

}  // namespace ov_ecs
