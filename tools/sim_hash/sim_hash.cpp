// sim_hash: runs the simulation's replay script (ov_sim/testing/replay.hpp) for its 600 steps and prints one
// line per step, the clock's tick and the step's digest in hexadecimal ("17 0123456789abcdef"). Two builds,
// machines or worker counts that simulate alike print the same lines; `diff` shows the first step that
// differs.
#include "ov_sim/testing/replay.hpp"

#include <fmt/format.h>

#include <cstdio>

int main() {
  ov_sim::testing::Replay replay;
  while (replay.steps_taken() < ov_sim::testing::kReplaySteps) {
    const ov_sim::StepOutput out = replay.step();
    fmt::print("{} {:016x}\n", out.tick, ov_sim::testing::step_digest(replay.sim(), out));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
