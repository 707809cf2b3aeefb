// This file defines `sound_frame`, the play flow's sound work of one frame, in order: the sound cues of the
// frame's events (with the voice-lines setting copied in first), the sound files step, and the sound
// presenter over what the play world holds of the sources it reads.
#pragma once

#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/sound/cues.hpp"

#include <array>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::sound {

// The presenter's sources as the play world holds them this frame (views into the world: valid until it
// next changes).
SoundSources sources_of(ov_ecs::World& play_world, const play::sim_host::SimHost* host);

// `muffled` while the world is heard from behind the controls' hold (the mixer's 650 Hz cut-off); `pulse`
// while the player's view has a maximum health; `health` its share of it.
void sound_frame(GameState& game, const play::sim_host::SimHost& host, std::array<double, 3> listener, double yaw,
                 double dt, bool muffled, bool pulse, double health);

}  // namespace ov_app::sound
