// This file defines `walk_sample_town`, a knight's walk through the sample town heard as the game hears it: the
// local game ticks with the stick held forward, the figures presenter puts the knight's feet down, and each
// frame's footsteps, event cues and the sound presenter's surroundings go through the game's sound steps into a
// mixer rendered offline at 48 kHz, one frame's worth after each frame's steps. The walk keeps what was put
// down and what the mixer started, so a test can hold the buffer against the footstep table.
//
//   const ov_app::testing::WalkSound walk = ov_app::testing::walk_sample_town(4.0);
//   // walk.steps[k].frame: where the k-th footfall's cue must start in walk.stereo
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
  std::vector<float> stereo;  // interleaved, kWalkRate
  std::vector<Step> steps;
  std::vector<Started> started;
  double walked = 0.0;        // metres on the ground between the knight's first and last place
  std::uint32_t dropped = 0;  // requests the full ring dropped
};

// `seconds` of walking (after a second standing for the town to settle, not recorded).
WalkSound walk_sample_town(double seconds);

}  // namespace ov_app::testing
