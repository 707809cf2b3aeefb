// The schedule row's work, shared by the framework's benchmark and the side-by-side one: 80 trivial systems in
// 20 sets run one after another, each set a chain of 4, every system writing one resource from another as the
// simulation's small systems do.
#pragma once

#include "floors.hpp"
#include "ov_ecs/ecs.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace ov_ecs_bench {

template <int I>
void trivial_system(ov_ecs::ResMut<Counter> counter, ov_ecs::Res<Config> config) {
  trivial_step<I>(*counter, *config);
}

enum class BenchSet : std::uint8_t {};

template <int... I>
void add_trivial_systems(ov_ecs::Schedule& schedule, std::integer_sequence<int, I...>) {
  (schedule.add_systems(
       ov_ecs::chain(ov_ecs::system<&trivial_system<I * 4>>(), ov_ecs::system<&trivial_system<I * 4 + 1>>(),
                     ov_ecs::system<&trivial_system<I * 4 + 2>>(), ov_ecs::system<&trivial_system<I * 4 + 3>>())
           .in_set(static_cast<BenchSet>(I))),
   ...);
}

// Puts the resources into `world` and builds the 80 systems into `schedule`; the error's text if it would not
// build, empty otherwise.
inline std::string build_80_systems(ov_ecs::World& world, ov_ecs::Schedule& schedule) {
  world.insert_resource(Counter{});
  world.insert_resource(Config{});
  schedule.set_build_settings({.ambiguity_detection = ov_ecs::LogLevel::Error});
  for (int k = 1; k < 20; ++k) {
    schedule.configure_sets(ov_ecs::set(static_cast<BenchSet>(k - 1)).before(static_cast<BenchSet>(k)));
  }
  add_trivial_systems(schedule, std::make_integer_sequence<int, 20>{});
  if (auto built = schedule.initialize(world); !built) return built.error().description;
  return {};
}

}  // namespace ov_ecs_bench
