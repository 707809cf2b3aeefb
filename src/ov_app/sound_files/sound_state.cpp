/*
 * Sets up the mixer, its game-side ends and the bank requests in one `SoundState`.
 */
#include "ov_app/sound_files/sound_state.hpp"

#include "ov_audio/cues.hpp"

#include <utility>

namespace ov_app::sound_files {

SoundState start_sound(ov_platform::assets::Assets assets) {
  SoundState state;
  auto [mixer, ends] = ov_audio::mixer::Mixer::create(&ov_audio::cues::synthesise_cue);
  mixer->set_sample_rate(kStartRate);
  state.mixer = std::move(mixer);
  state.ends = std::move(ends);
  // Made from the ends in `state`, so it has to follow their move.
  state.sender.emplace(state.ends.ring, state.ends.shared);
  state.banks = request_banks(std::move(assets));
  return state;
}

}  // namespace ov_app::sound_files
