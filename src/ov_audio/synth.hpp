// This file defines `SynthCtx`, the context one cue is built in when the mixer starts a voice: the slots the
// cue's partials, formant voices and take requests go into, the cue's parameters and its random sequence.
// The draws (`next_u32`, `uniform`, `jitter`), the partial reset and the push rule every builder ends with
// live here; the builders themselves are in builders.hpp, the take service in bank.hpp.
//
// Names: the build context of a starting voice is also called `SoundBuild`; its take layers are the
// `TakeRequest`s here.
#pragma once

#include "ov_audio/partial.hpp"
#include "ov_audio/voices.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace ov_audio::bank {
class BankTable;
}

namespace ov_audio::synth {

// One recorded take a cue asked for.
struct TakeRequest {
  float start = 0.0f;  // seconds on the cue's time axis
  float gain = 0.0f;
  float rate = 1.0f;   // playback speed factor
  std::uint16_t take = 0;
  std::uint8_t bank = 0;  // the bank row
};

// The context of one cue. Slots are borrowed from the voice for the length of the build.
struct SynthCtx {
  std::array<TakeRequest, 4> takes{};
  std::uint64_t take_count = 0;                      // 0..4
  std::span<partial::Partial> partials;              // the voice's 64 slots
  std::span<voices::FormantVoice> formant_voices;    // the voice's 3 slots
  std::uint64_t partials_used = 0;
  std::uint64_t formant_voices_used = 0;
  std::uint64_t dropped = 0;                         // every partial, voice or take that found no slot
  const bank::BankTable* bank = nullptr;             // none when no banks are loaded; borrowed
  float voice_lowpass = 0.0f;                        // Hz, 0 = none
  std::uint32_t seed = 1;                            // state of the cue's random sequence
  std::array<float, 10> p{1.0f, 1.0f};               // p0 intensity, p1 pitch factor, p2..p9 cue-specific
  bool deterministic = false;                        // jitter draws skipped (the push rule still draws)

  // One xorshift32 step on the seed; the new state.
  std::uint32_t next_u32();
  // (next_u32 >> 8) * 2^-24, in [0, 1).
  float uniform();
  // v * (1 + k * (2u - 1)) with one draw; v unchanged and no draw in deterministic mode.
  float jitter(float v, float k);
  // lo + (hi - lo) * u with one draw; the midpoint and no draw in deterministic mode.
  float range(float lo, float hi);
};

// The seed a 32-bit value gives a context or a noise source: fmix32(s ^ 0x9E3779B9), 1 instead of 0.
std::uint32_t derive_seed(std::uint32_t s);

// Prepares a filled-in partial to sound from its beginning with `seed`.
void reset_partial(partial::Partial& p, std::uint32_t seed);

// Resets `p` with one draw of the context and copies it into the next free slot; the slot, or none (and
// one more dropped, no draw) when the voice is full.
partial::Partial* push_partial(SynthCtx& ctx, partial::Partial p);

// Copies a formant voice into the next free slot; none (and one more dropped) when the voice is full.
voices::FormantVoice* push_formant_voice(SynthCtx& ctx, const voices::FormantVoice& v);

// The cue synthesiser: builds cue `cue` into `ctx` starting at `start` seconds on the voice's axis and gives
// the content's duration from `start`.
using CueSynthesiser = float (*)(std::uint8_t cue, SynthCtx& ctx, float start);

}  // namespace ov_audio::synth
