/*
 * Hand-driven stepping for tests: a pass of the schedule starts jobs into a queue, and the test
 * drains that queue itself.
 */
#include "ov_app/testing/held_world.hpp"

#include "ov_world/region_map_set.hpp"
#include "ov_world/settle.hpp"

#include <utility>

namespace ov_app::testing {

HeldWorld::HeldWorld(std::string schedule_name) : schedule(std::move(schedule_name)) {
  world.init_resource<ov_world::settle::Pending>();
  world.insert_resource(ov_world::regions::RegionMapSet{.data = nullptr, .loaded = true});
}

std::function<void(std::move_only_function<void()>)> HeldWorld::hold_jobs() {
  // The starter keeps a pointer to this world, so it must not be called after the world is gone.
  return [this](std::move_only_function<void()> job) { held.push_back(std::move(job)); };
}

bool HeldWorld::initialize() { return schedule.initialize(world).has_value(); }

std::uint32_t HeldWorld::run() {
  world.resource_mut<ov_world::settle::Pending>().reset();
  schedule.run(world);
  return world.resource<ov_world::settle::Pending>().get();
}

void HeldWorld::run_jobs() {
  while (!held.empty()) {
    // A job may append to the queue while it runs in place, since a deque's push_back leaves
    // references to its elements valid.
    held.front()();
    held.pop_front();
  }
}

}  // namespace ov_app::testing
