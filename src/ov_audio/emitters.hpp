// This file defines the continuous sounds of the mixer: the 32 `Emitter` slots the game side keeps current
// in `MixerShared` (wind, rain, water, the hum of a place, the music pads), the 19 built-in ambience bed
// presets they name, and `render_bed`, which synthesises one slot's bed for one sub-block into a mono
// buffer. The mixer places and mixes that buffer like a voice (`Mixer::render`'s emitter step).
//
// A preset is a stack of one to three layers of filtered noise or of a few oscillators, with slow random
// gusts and cutoff drift, so that a bed never repeats. A slot starts when a valid preset id is written,
// follows every change of its level, tone and drives smoothly, restarts when the id changes, and fades out
// with its level time constant when the id becomes invalid; once inaudible it costs nothing.
//
//   emitters::write(shared.emitters[3], {.preset = 5, .level = 0.6f, .tone = 420.0f});
//   emitters::write(shared.emitters[3], {.preset = emitters::kNoPreset});  // fades out, then frees
#pragma once

#include "ov_audio/atomic.hpp"
#include "ov_audio/dsp.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ov_audio::emitters {

inline constexpr std::size_t kEmitters = 32;
inline constexpr std::uint32_t kPresets = 19;
inline constexpr std::uint32_t kNoPreset = 0xFFFFFFFFu;  // any id outside 0..18 means an empty slot

// Flag bits of an emitter.
inline constexpr std::uint32_t kPositional = 1u;  // placed by the distance law and the listener
inline constexpr std::uint32_t kWorld = 2u;       // through the muffle path
// Bits 2-3: the bus (1 ambience, 2 music, anything else effects).
constexpr std::uint32_t bus_of(std::uint32_t flags) { return (flags >> 2) & 3u; }
inline constexpr std::uint32_t kAmbienceBus = 1u << 2;
inline constexpr std::uint32_t kMusicBus = 2u << 2;

// One emitter slot of `MixerShared`: every field its own atomic, written by the game thread, read by the
// mixer with no consistency between fields (a half-updated slot lasts one sub-block).
struct Emitter {
  std::array<atomic::AtomicDouble, 3> position{};
  std::atomic<std::uint32_t> preset{kNoPreset};
  atomic::AtomicFloat level{0.0f};        // target level; negative counts as 0
  atomic::AtomicFloat level_time{0.05f};  // seconds, at least 0.005
  atomic::AtomicFloat tone{0.0f};         // target tone, Hz; 0 = none
  atomic::AtomicFloat tone_time{0.1f};    // seconds, at least 0.005
  atomic::AtomicFloat drive_a{0.0f};      // first intensity input (wind strength, say)
  atomic::AtomicFloat drive_b{0.0f};      // second intensity input
  atomic::AtomicFloat reverb_send{0.0f};
  // Reference distance, maximum distance, rolloff and the law as a number (0.0 inverse, 1.0 linear,
  // 2.0 exponential, truncated; anything else inverse).
  std::array<atomic::AtomicFloat, 4> law{atomic::AtomicFloat(1.0f), atomic::AtomicFloat(60.0f),
                                         atomic::AtomicFloat(1.0f), atomic::AtomicFloat(0.0f)};
  std::atomic<std::uint32_t> flags{0};
};

// The values of one slot as a plain record: what the game side writes and what the mixer reads.
struct EmitterValues {
  std::array<double, 3> position{};
  std::uint32_t preset = kNoPreset;
  float level = 0.0f;
  float level_time = 0.05f;
  float tone = 0.0f;
  float tone_time = 0.1f;
  float drive_a = 0.0f;
  float drive_b = 0.0f;
  float reverb_send = 0.0f;
  std::array<float, 4> law{1.0f, 60.0f, 1.0f, 0.0f};
  std::uint32_t flags = 0;
};

// Writes every field of `slot`, one store each.
void write(Emitter& slot, const EmitterValues& values);
// Reads every field of `slot`, one load each.
EmitterValues read(const Emitter& slot);

// A filter of a layer: `mode` 0 fixed, 1 with a cutoff LFO, 2 absent; `type` 0 none, 1 low-pass, 2 high-pass
// (both taking `q` as a resonance in dB), 3 band-pass (taking `q` directly).
struct FilterDef {
  std::uint8_t mode = 2;
  float lfo_rate = 0.0f;   // Hz
  float lfo_depth = 0.0f;  // Hz
  float cutoff = 0.0f;     // Hz
  float q = 0.0f;
  bool follows_tone = false;  // the emitter's tone, when above 0, is the cutoff
  std::uint8_t type = 0;
};

enum class Wave : std::uint8_t { Sine = 0, Saw = 1, Triangle = 2 };
struct Oscillator {
  float frequency = 0.0f;  // Hz
  float cents = 0.0f;      // detune
  float amplitude = 0.0f;
  Wave wave = Wave::Sine;
};

enum class Colour : std::uint8_t { White = 0, Pink = 1, Brown = 2 };

// A slow random walk (the gust multiplier, or filter 1's cutoff drift): new targets in [minimum, maximum]
// at intervals in [shortest, longest] seconds.
struct WalkDef {
  bool on = false;
  float minimum = 0.0f;
  float maximum = 0.0f;
  float shortest = 0.0f;
  float longest = 0.0f;
};

// One layer of a preset (constant data).
struct AmbienceLayer {
  bool level_follow = false;  // the layer level follows a drive up from `floor`
  float floor = 0.0f;
  FilterDef filter1;
  FilterDef filter2;
  std::array<Oscillator, 6> oscillators{};
  std::uint8_t oscillator_count = 0;  // 0: a noise source of `colour`
  Colour colour = Colour::White;
  WalkDef gust;
  WalkDef drift;
  bool tremolo = false;
  float tremolo_rate = 0.0f;  // Hz
  float tremolo_depth = 0.0f;
  float gain = 1.0f;
  bool uses_drive_b = false;  // otherwise drive A
};

// The layers of preset `id` (0..18).
std::span<const AmbienceLayer> preset_layers(std::uint32_t id);

// A walk's running state.
struct Walk {
  float value = 0.0f;
  float target = 0.0f;
  float time_constant = 1.0f;
  float timer = 0.0f;  // seconds to the next target; infinite when the walk is off
};

struct FilterState {
  dsp::Coeffs coeffs;
  dsp::BiquadState state;
  float cutoff = 0.0f;  // the cutoff the coefficients were made for (0 before the first sub-block)
};

struct LayerState {
  std::uint32_t noise = 1;
  std::array<float, 3> noise_filter{};
  Walk gust;
  Walk drift;
  std::array<float, 6> phases{};
  FilterState filter1;
  FilterState filter2;
  float lfo1 = 0.0f;
  float lfo2 = 0.0f;
  float tremolo = 0.0f;
  dsp::SmoothedParam level{1.0f, 1.0f, 0.25f};
  float last_gain = 0.0f;
};

// The mixer's state of one slot.
struct EmitterState {
  std::uint8_t preset = 255;  // none
  bool restart = true;        // the next audible sub-block starts its gain ramps from the new values
  dsp::SmoothedParam level{0.0f, 0.0f, 0.05f};
  dsp::SmoothedParam tone{0.0f, 0.0f, 0.1f};
  std::uint32_t rng = 1;
  std::array<float, 3> last_gains{};  // left, right, send of the previous sub-block
  std::array<LayerState, 3> layers{};

  // The state of slot `slot` as the mixer makes it.
  static EmitterState for_slot(std::size_t slot);
};

// Synthesises slot values `v` for one sub-block of `x.size()` frames at `rate` Hz into `x` (cleared first).
// Returns false, leaving `x` untouched, when the slot is empty or silent: the bed costs nothing then.
bool render_bed(EmitterState& state, const EmitterValues& v, std::span<float> x, float rate);

}  // namespace ov_audio::emitters
