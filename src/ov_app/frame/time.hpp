// This file defines the play world's per-frame time that every presenter may read: `FrameTime`, this frame's
// step, and `Clock`, the game time they add up to. The game step writes both once a frame (their start comes
// from the play world build's `init_frame_and_quality`, knobs.hpp); presenters only read them.
#pragma once

namespace ov_app::game {

// Resource: this frame's time step in seconds; 0 before the first frame. Written by the game step.
struct FrameTime {
  double seconds = 0.0;
};

// Resource: the game time in seconds, the running sum of the frames' time steps. Written by the game step.
struct Clock {
  double seconds = 0.0;
};

}  // namespace ov_app::game
