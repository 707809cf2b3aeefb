// This file defines `walk_sample_town`, a knight's walk through the sample town heard as the game hears it: the
// local game ticks with the stick held forward, the figures presenter puts the knight's feet down, and each
// frame's footsteps, event cues and the sound presenter's surroundings go through the game's sound steps into a
// mixer rendered offline at 48 kHz, one frame's worth after each frame's steps. The walk keeps what was put
// down and what the mixer started, so a test can hold the buffer against the footstep table.
// `hear_sample_town` runs the same with a plan: standing or walking, and with the animals presenter stepping
// the town's farm animals as the game step does (`animals::sync_animals`), their calls and hoof steps handed to
// the same ring and kept as they were handed over.
//
//   const ov_app::testing::WalkSound walk = ov_app::testing::walk_sample_town(4.0);
//   // walk.steps[k].frame: where the k-th footfall's cue must start in walk.stereo
//   const ov_app::testing::WalkSound farm =
//       ov_app::testing::hear_sample_town({.seconds = 30.0, .walk = false, .farm = true, .by_herd = true});
//   // farm.calls[k].frame: where the k-th animal sound must start
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ov_app::testing {

inline constexpr std::uint32_t kWalkRate = 48000;
inline constexpr double kWalkFrame = 1.0 / 30.0;

struct WalkSound {
  // One foot of the knight put down: the output frame its frame's sound begins at, where, and the cue the
  // footstep table gives the ground there.
  struct Step {
    std::uint64_t frame = 0;
    std::array<double, 3> foot{};
    std::uint8_t step_class = 0;
    std::uint8_t cue = 0;
  };
  // One voice the mixer started: its cue and the output frame it starts at.
  struct Started {
    std::uint8_t cue = 0;
    std::uint64_t frame = 0;
  };
  // One farm animal sound the presenter handed to the ring: its cue, the output frame its frame's sound begins
  // at, its loudness and how far from the listener it was.
  struct Call {
    std::uint8_t cue = 0;
    std::uint64_t frame = 0;
    float volume = 0.0f;
    double distance = 0.0;
  };
  std::vector<float> stereo;  // interleaved, kWalkRate
  std::vector<Step> steps;
  std::vector<Started> started;
  std::vector<Call> calls;
  double walked = 0.0;        // metres on the ground between the knight's first and last place
  std::uint32_t dropped = 0;  // requests the full ring dropped
};

struct WalkPlan {
  double seconds = 4.0;  // recorded, after a second standing for the town to settle
  bool walk = true;      // the stick held forward; else the knight stands
  bool farm = false;     // the farm animals presented and heard
  // The ears (the listener, and the point the animals are chosen round) 4 m beside the farm animal nearest
  // the knight when the recording starts, as a camera standing there hears the town; else at the knight's head.
  bool by_herd = false;
};
WalkSound hear_sample_town(const WalkPlan& plan);

// `seconds` of walking, without the farm animals.
WalkSound walk_sample_town(double seconds);

}  // namespace ov_app::testing
