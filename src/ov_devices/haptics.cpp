#include "ov_devices/haptics.hpp"

#include "ov_base/numeric.hpp"

#include <SDL.h>


namespace ov_platform::haptics {

RumbleParams rumble_params(const Rumble& rumble) {
  // max_num ignores a NaN operand, so a NaN duration counts as 0 (then 1 ms) and a NaN strength as 0.
  const float rounded = ov_base::round_half_away(ov_base::max_num(rumble.duration, 0.0f) * 1000.0f);
  const auto ms = ov_base::clamp(ov_base::saturating_cast<std::uint32_t>(rounded), std::uint32_t{1}, std::uint32_t{5000});
  const auto strength = [](float s) {
    return ov_base::saturating_cast<std::uint16_t>(ov_base::min_num(ov_base::max_num(s, 0.0f), 1.0f) * 65535.0f);
  };
  return RumbleParams{strength(rumble.strong), strength(rumble.weak), (ms + 49) / 50};
}

RumbleEffect::~RumbleEffect() {
  if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(pad_)) SDL_GameControllerRumble(pad, 0, 0, 0);
}

}  // namespace ov_platform::haptics
