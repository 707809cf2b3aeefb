// This file defines the small pieces every soundscape stage shares: draws from a stage's generator, the
// smoothstep windows over the daylight, the level follower, the usual distance law, and the two ways a stage
// talks to the mixer: writing an emitter slot and sending a play command with an absolute start time.
#pragma once

#include "ov_audio/distance.hpp"
#include "ov_audio/emitters.hpp"
#include "ov_audio/mixer_client.hpp"
#include "ov_audio/ring.hpp"
#include "ov_audio/scape/scene.hpp"

#include <cstdint>
#include <optional>

namespace ov_audio::scape {

// The law most soundscape sounds carry: reference 2 m, maximum 60 m, rolloff 1.3, inverse.
inline constexpr distance::DistanceModel kUsualLaw{2.0f, 60.0f, 1.3f, 0};

// One draw in [0, 1) from a stage's xorshift generator.
float draw(std::uint32_t& rng);
// x clamped to [0, 1].
float unit(float x);
// The smoothstep x^2 (3 - 2x) of x clamped to [0, 1].
float smooth(float x);
// S(clamp((n - a) / w, 0, 1)): a window opening over the daylight n.
float window(float n, float a, float w);
// `value` moved toward `target` by the fraction `k`, set exactly to the target within 1e-6.
float approach(float value, float target, float k);

// Writes slot `slot` of the mixer's emitters; nothing for a slot the mixer does not have.
void set_emitter(mixer_client::MixerClient& client, std::size_t slot, const emitters::EmitterValues& values);

// A play command's fields as the stages set them; the client stamps the cue and seed.
struct Sound {
  std::uint8_t cue = 0;
  std::optional<Position> at;   // none: 2D
  std::optional<double> start;  // absolute seconds; none: at once
  std::optional<float> pan;
  distance::DistanceModel law = kUsualLaw;
  float gain = 1.0f;
  float intensity = 1.0f;
  float pitch = 1.0f;
  float reverb = 0.0f;
  float echo = 0.0f;
  std::array<float, 8> params{};  // p2..p9
  std::array<float, 3> velocity{};
  std::uint8_t world = 1;
  std::uint8_t bus = 1;
};
void send(mixer_client::MixerClient& client, const Sound& sound);

}  // namespace ov_audio::scape
