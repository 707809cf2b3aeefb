// This file defines `FormantVoice`, the spoken-voice generator of a synthesised voice: a band-limited
// sawtooth with breath noise, shimmer and growl, shaped by a resonant low-pass, three formant peaks and a
// high shelf. `update_formants` sets the four formant filters from their curves (at the voice's start and
// every 32 samples after); `render` adds the voice's samples into a block. A voice holds up to 3.
#pragma once

#include "ov_audio/dsp.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ov_audio::voices {

// A curve of up to 6 points with linear segments (minimum segment 1e-6 s): the first value before the first
// point, the last after the last, 0 without points.
struct FormantCurve {
  std::array<float, 6> times{};   // seconds on the voice's axis, ascending
  std::array<float, 6> values{};  // Hz for the filter curves
  std::uint8_t count = 0;         // 0..6

  // Appends a point; a seventh stops the program.
  void push(float time, float value);
  float value_at(float t) const;
};

// One spoken voice. The builder fills the description; the renderer owns the state below it.
struct FormantVoice {
  float start = 0.0f;        // seconds on the voice's axis
  float voiced_end = 0.0f;   // the voiced source stops here
  float release_end = 0.0f;  // the voice ends here
  FormantCurve pitch;        // Hz
  FormantCurve amplitude;    // level of the voiced source
  FormantCurve breath;       // level of the breath noise
  FormantCurve deviation;    // pitch deviation, cents
  FormantCurve lowpass;      // low-pass cutoff, Hz
  std::array<FormantCurve, 3> formants;  // centre frequencies, Hz
  float lowpass_resonance = 0.0f;        // dB
  std::array<float, 3> widths{1.0f, 1.0f, 1.0f};  // formant Q
  float shelf_gain = 0.0f;    // dB
  float shelf_corner = 4000.0f;  // Hz
  float gain = 1.0f;
  float shimmer = 0.0f;
  float growl_start = 0.0f;
  float growl_end = 0.0f;
  std::uint32_t noise_state = 1;  // xorshift32

  // Renderer state.
  float phase = 0.0f;        // source phase φ
  float growl_phase = 0.0f;  // ψ
  float level = 0.0f;        // smoothed source l
  std::array<dsp::Coeffs, 5> coeffs{};  // low-pass, formants 1 to 3, shelf
  std::array<dsp::BiquadState, 5> states{};
  std::uint32_t next_update = 0;
  std::uint8_t started = 0;

  // Adds voice samples [from, from + out.size()) into `out` at `rate`; false once the voice has ended (its
  // release end falls inside or before this block).
  bool render(std::span<float> out, std::uint32_t from, float rate);
};

// Peak gains of the three formant filters (+15, +12 and +9 dB).
inline constexpr std::array<float, 3> kFormantGains{2.3713737f, 1.9952624f, 1.678804f};

// Rewrites the voice's low-pass and formant coefficients from its curves at `t` seconds at `rate`.
void update_formants(FormantVoice& voice, float t, float rate);

// Voice looks. A look packs a speaker's voice in a u32: byte 0 is 1 for the higher voice, byte 1 the pitch
// step (0..7, more counts as 7), byte 2 the age (0 young, 2 old, else adult), byte 3 the timbre (1 or 2, any
// other value 0). `voice_params` turns it into the five inputs p5..p9 of a spoken line.
//
// Names: the sound cues' voice code is this look and `describe_voice` is `voice_params`; the cues' "age"
// byte (the top one) is the timbre here, their "tone" byte the age.
struct VoiceParams {
  float pitch = 0.0f;        // Hz
  float scale_one = 0.0f;    // vocal tract scale
  float scale_two = 0.0f;    // breath loudness
  float amount = 0.0f;       // roughness, never below 0
  float scale_three = 0.0f;  // clarity
  friend bool operator==(const VoiceParams&, const VoiceParams&) = default;
};

VoiceParams voice_params(std::uint32_t look);

// Speaker id to look, in insertion order, each id once.
using VoiceLooks = std::vector<std::pair<std::int32_t, std::uint32_t>>;

// Replaces the look of `speaker`, or appends it.
void set_voice_look(VoiceLooks& looks, std::int32_t speaker, std::uint32_t look);

}  // namespace ov_audio::voices
