// This file defines `VoiceSlot`, one of the mixer's 36 preallocated voices, and `render_voice`, which makes
// one sub-block of a voice's mono signal from its content: partials, formant voices and recorded takes, then
// the voice's own low-pass and its fade-out. Starting a voice (ranking, stealing, building its content) is
// the mixer's (mixer.hpp); this runs on the audio thread only.
#pragma once

#include "ov_audio/bank.hpp"
#include "ov_audio/partial.hpp"
#include "ov_audio/ring.hpp"
#include "ov_audio/synth.hpp"
#include "ov_audio/voices.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace ov_audio::voice_slot {

inline constexpr std::size_t kPartials = 64;
inline constexpr std::size_t kFormantVoices = 3;
inline constexpr std::size_t kTakes = 4;

struct VoiceSlot {
  ring::PlayCommand command;                 // the command that started it
  bool lowpass_enabled = false;              // the voice's own low-pass
  dsp::Coeffs lowpass;
  dsp::BiquadState lowpass_state;
  std::array<partial::Partial, kPartials> partials{};
  std::uint32_t partial_count = 0;
  std::array<voices::FormantVoice, kFormantVoices> formant_voices{};
  std::uint32_t formant_count = 0;
  std::array<synth::TakeRequest, kTakes> takes{};
  std::uint32_t take_count = 0;
  std::uint32_t fade = 0;                    // samples left of a fade-out; 0 = not fading
  float gain = 1.0f;                         // command gain x cue gain
  std::uint32_t age = 0;                     // output samples since the voice's time axis began
  std::uint32_t length = 0;                  // estimated samples
  float last_left = 0.0f;                    // gains at the end of the previous sub-block
  float last_right = 0.0f;
  float last_send = 0.0f;
  float audibility = 0.0f;
  bool active = false;
  bool first_block = false;
  std::uint8_t klass = 0;                    // priority class (higher survives stealing)

  // True while the voice holds any content.
  bool has_content() const { return partial_count + formant_count + take_count != 0; }
};

// The fade length at `rate`: max(1, trunc(rate * 0.004)) samples.
std::uint32_t fade_samples(float rate);

// Renders the next `x.size()` frames (at most 128) of the voice into `x`, which is cleared first, and ages
// the voice. `banks` may be null (no banks loaded).
void render_voice(VoiceSlot& voice, std::span<float> x, float rate, const bank::BankTable* banks);

}  // namespace ov_audio::voice_slot
