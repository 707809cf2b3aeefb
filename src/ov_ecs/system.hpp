// This file defines systems: plain functions or lambdas whose parameter types declare what they read and write
// (system_param.hpp). `make_system` wraps one into a `System` that a schedule runs; `function_name<F>()` gives
// the readable name of a function used as a system.
#pragma once

#include "ov_base/fatal.hpp"
#include "ov_ecs/system_param.hpp"
#include "ov_ecs/world.hpp"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ov_ecs {

// A unit of behaviour run by a schedule.
class System {
 public:
  // Runs a system once; a schedule keeps it beside the system in its run plan, so that running a system costs
  // one call through a pointer already at hand rather than a look-up through the object.
  using RunFunction = void (*)(System& system, World& world);

  virtual ~System() = default;

  const std::string& name() const { return meta_.name; }
  const SystemMeta& meta() const { return meta_; }
  bool is_initialized() const { return initialized_; }

  // Registers what the system's parameters name and builds their state; done once per system, against one world.
  virtual void initialize(World& world) = 0;
  // Runs the system once: takes a tick from the world, fetches the parameters and calls the function.
  void run(World& world) { run_(*this, world); }
  RunFunction run_function() const { return run_; }
  // Applies the commands the system queued.
  virtual void apply_deferred(World& world) = 0;

 protected:
  System(std::string name, RunFunction run) : run_(run) { meta_.name = std::move(name); }
  SystemMeta meta_;
  bool initialized_ = false;
  WorldId world_id_ = 0;

 private:
  RunFunction run_;
};

namespace internal {

template <class F>
struct CallableArgs : CallableArgs<decltype(&F::operator())> {};
template <class R, class... A>
struct CallableArgs<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct CallableArgs<R(A...)> : CallableArgs<R (*)(A...)> {};
template <class C, class R, class... A>
struct CallableArgs<R (C::*)(A...) const> : CallableArgs<R (*)(A...)> {};
template <class C, class R, class... A>
struct CallableArgs<R (C::*)(A...)> : CallableArgs<R (*)(A...)> {};

// The parameter type a function argument stands for: `World&` as written, anything else without cv-ref.
template <class A>
using ParamOf = std::conditional_t<std::is_same_v<A, World&>, World&, std::remove_cvref_t<A>>;

template <auto V>
std::string_view raw_value_name() {
  return __PRETTY_FUNCTION__;
}

// The text after "V = " in a pretty function name, without a leading '&' and the closing bracket.
std::string_view value_name_from_pretty(std::string_view pretty);

// The function F as a type: a system made from it calls F directly, where the optimiser can see its body,
// rather than through a pointer held at run time.
template <auto F>
struct FunctionConstant {
  template <class... P>
  void operator()(P&&... params) const {
    F(std::forward<P>(params)...);
  }
};
template <auto F>
struct CallableArgs<FunctionConstant<F>> : CallableArgs<decltype(F)> {};

template <class F, class ArgsTuple>
class FunctionSystem;

template <class F, class... A>
class FunctionSystem<F, std::tuple<A...>> final : public System {
 public:
  FunctionSystem(std::string name, F f) : System(std::move(name), &run_system), f_(std::move(f)) {}
  FunctionSystem(const FunctionSystem&) = delete;
  FunctionSystem& operator=(const FunctionSystem&) = delete;
  ~FunctionSystem() override {
    if (initialized_) states_.~States();
  }

  void initialize(World& world) override {
    if (initialized_) {
      if (world.id() != world_id_) {
        ov_base::fatal("Encountered a mismatched World: system {} was initialised with world {} and used with world {}",
                       meta_.name, world_id_, world.id());
      }
      return;
    }
    world_id_ = world.id();
    meta_.last_run = world.change_tick() - kMaxChangeAge;
    // In place, so that the states are built left to right and a run reaches them without a pointer between.
    ::new (static_cast<void*>(&states_)) States{{SystemParam<ParamOf<A>>::init(world, meta_)}...};
    initialized_ = true;
  }

  void apply_deferred(World& world) override { apply_at(world, std::index_sequence_for<A...>{}); }

 private:
  using States = SlotList<typename SystemParam<ParamOf<A>>::State...>;
  using Params = SlotList<ParamOf<A>...>;

  static void run_system(System& base, World& world) {
    auto& self = static_cast<FunctionSystem&>(base);
    const Tick this_run = world.increment_change_tick();
    clamp_tick(self.meta_.last_run, this_run);
    self.run_at(world, this_run, std::index_sequence_for<A...>{});
    self.meta_.last_run = this_run;
  }

  template <std::size_t... I>
  void run_at([[maybe_unused]] World& world, [[maybe_unused]] Tick this_run, std::index_sequence<I...>) {
    // Braces fetch the parameters left to right, so the first missing resource is the one reported.
    [[maybe_unused]] Params params{{SystemParam<ParamOf<A>>::fetch(slot<I>(states_), world, meta_, this_run)}...};
    f_(slot<I>(params)...);  // as lvalues: parameters may be taken by value or by reference
  }

  template <std::size_t... I>
  void apply_at([[maybe_unused]] World& world, std::index_sequence<I...>) {
    (internal::apply_param<ParamOf<A>>(slot<I>(states_), world), ...);
  }

  F f_;
  union {
    States states_;  // alive once initialised
  };
};

}  // namespace internal

// The readable name of the function F ("ov_sim::clock_system").
template <auto F>
std::string function_name() {
  return std::string(internal::value_name_from_pretty(internal::raw_value_name<F>()));
}

// Wraps `f` (a function pointer, lambda or function object returning void) into a system named `name`.
template <class F>
std::unique_ptr<System> make_system(std::string name, F f) {
  using Fn = std::decay_t<F>;
  using Args = typename internal::CallableArgs<std::remove_pointer_t<Fn>>::Args;
  static_assert(std::is_void_v<typename internal::CallableArgs<std::remove_pointer_t<Fn>>::Result>,
                "a system returns nothing");
  return std::make_unique<internal::FunctionSystem<Fn, Args>>(std::move(name), std::move(f));
}

}  // namespace ov_ecs
