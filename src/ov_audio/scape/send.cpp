/*
 * Shapes numbers for the soundscape stages and passes their output to the mixer client: emitter
 * values go straight into shared slots, single sounds go out as play commands.
 */
#include "ov_audio/scape/send.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/random.hpp"

#include <cmath>

namespace ov_audio::scape {

float draw(std::uint32_t& rng) { return ov_base::xorshift32_unit(rng); }

float unit(float x) { return ov_base::clamp(x, 0.0f, 1.0f); }

float smooth(float x) {
  x = unit(x);
  return x * x * (3.0f - 2.0f * x);
}

// `w` is the width of the rise and must not be 0. With `a` 0.6 and `w` 0.3, 0.75 gives 0.5.
float window(float n, float a, float w) { return smooth((n - a) / w); }

float approach(float value, float target, float k) {
  value += (target - value) * k;
  return std::fabs(value - target) < 1e-6f ? target : value;
}

void set_emitter(mixer_client::MixerClient& client, std::size_t slot, const emitters::EmitterValues& values) {
  if (slot >= client.shared().emitters.size()) return;
  emitters::write(client.shared().emitters[slot], values);
}

void send(mixer_client::MixerClient& client, const Sound& s) {
  ring::PlayCommand c;
  // Having a position is what makes a sound positional; without one, `c.position` keeps its
  // default.
  c.placement = s.at ? ring::Placement::Positional : ring::Placement::Flat;
  if (s.at) c.position = *s.at;
  c.start_time = s.start;
  c.pan = s.pan;
  c.law = s.law;
  c.params = s.params;
  c.gain = s.gain;
  c.intensity = s.intensity;
  c.pitch = s.pitch;
  c.reverb_send = s.reverb;
  c.echo_send = s.echo;
  c.velocity = s.velocity;
  c.world = s.world;
  c.bus = s.bus;
  client.send(s.cue, c);
}

}  // namespace ov_audio::scape
