// The frame's action input and one tick's input record for a frame of 32 key events (16 keys going down, 16
// held), beside copying the input snapshot the shell hands the frame. As in the controls step, the key map's
// lookup comes from a cache that checks the map each frame and rebuilds only when it changed; each event is
// then one table read, so `BM_ActionInputAndRecord` should stay within 3× of `BM_CopySnapshot`; neither
// allocates once warm (the counter is reported as allocs_per_frame).
#include "ov_app/controls/action_input.hpp"
#include "ov_app/play/tick_input.hpp"

#include "common/counting_new.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace ov_app::play;
namespace action_input = ov_app::controls::action_input;

ov_platform::input::InputFrame busy_frame() {
  ov_platform::input::InputFrame frame;
  for (std::uint8_t k = 0; k < 16; ++k) {
    frame.keys_pressed.push_back(static_cast<std::uint8_t>(21 + k));  // KeyA onwards
    frame.keys_held.push_back(static_cast<std::uint8_t>(21 + k));
    frame.keys_released.push_back(static_cast<std::uint8_t>(60 + k));
  }
  frame.mouse_motion = {3.0f, -2.0f};
  frame.wheel = 0.25f;
  frame.grabbed = true;
  return frame;
}

void report(benchmark::State& state, std::uint64_t allocations) {
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_CopySnapshot(benchmark::State& state) {
  const ov_platform::input::InputFrame source = busy_frame();
  ov_platform::input::InputFrame copy = source;
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    copy = source;
    benchmark::DoNotOptimize(copy.keys_pressed.data());
  }
  report(state, ov_bench::allocations() - before);
}
BENCHMARK(BM_CopySnapshot);

void BM_ActionInputAndRecord(benchmark::State& state) {
  const ov_platform::input::InputFrame input = busy_frame();
  const input_map::KeyMap map = input_map::default_key_map();
  const settings::PlaySettings settings;
  const std::vector<std::uint8_t> owned = {0, 1, 2};
  action_input::FrameContext frame;
  frame.dt = 1.0 / 60.0;
  frame.owned_slots = owned;
  action_input::ActionState actions;
  action_input::ScreenPresses presses;
  hud_layout::TouchState touch;
  tick_input::TickRequests requests;
  input_map::KeyLookupCache lookups;
  action_input::action_input(actions, presses, input, lookups.lookup(map), settings, frame);
  const std::uint64_t before = ov_bench::allocations();
  for (auto _ : state) {
    frame.clock += frame.dt;
    action_input::action_input(actions, presses, input, lookups.lookup(map), settings, frame);
    const ov_sim::resources::PlayerInput record = tick_input::build_input_record(actions, touch, requests, 1);
    benchmark::DoNotOptimize(record.move_y);
  }
  report(state, ov_bench::allocations() - before);
}
BENCHMARK(BM_ActionInputAndRecord);

}  // namespace
