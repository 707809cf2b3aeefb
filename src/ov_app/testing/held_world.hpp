// This file defines `HeldWorld`, the hand-made play world a presenter's tests start from: the settle
// counter and a loaded region set without a map, one schedule, and the presenter's jobs held in a queue
// until the test runs them.
//
//   struct StonesWorld : ov_app::testing::HeldWorld {
//     StonesWorld() : HeldWorld("stones") { state.start_job = hold_jobs(); ... }
//   };
//   w.run();       // one pass of the schedule: the settle counter's pending count
//   w.run_jobs();  // every held job, in the order they were started
#pragma once

#include "ov_ecs/ecs.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace ov_app::testing {

struct HeldWorld {
  explicit HeldWorld(std::string schedule_name);
  HeldWorld(const HeldWorld&) = delete;
  HeldWorld& operator=(const HeldWorld&) = delete;

  // A job starter that keeps the job in `held`.
  std::function<void(std::move_only_function<void()>)> hold_jobs();
  // The schedule's initialisation over the world; false when it fails.
  bool initialize();
  // One pass of the schedule with the settle counter reset first; the count it left pending.
  std::uint32_t run();
  // Runs the held jobs, those they start too, until none is left.
  void run_jobs();

  ov_ecs::World world;
  ov_ecs::Schedule schedule;
  std::deque<std::move_only_function<void()>> held;
};

}  // namespace ov_app::testing
