// This file defines the mixer, the audio thread's half of the audio engine. `Mixer::render` turns the play
// commands the game side pushes on the command ring into interleaved stereo float frames: it starts voices
// (at once or at their start sample), renders and places them, adds the voice-chat streams, runs the echo,
// the muffle stage, the slap-back and the reverberator, then the master volume, the master low-pass and the
// limiter, in sub-blocks of at most 128 frames. It never locks, waits or allocates once made.
//
// The game side reaches it through the four shared objects `Mixer::create` hands back (`MixerEnds`): the
// command ring (through the `MixerClient`), `MixerShared` (volumes, flags, listener; the status counters
// back), the `BankTable` and the voice-chat streams.
//
// A mixer builds its voices with the `CueSynthesiser` it is made with: the game's is
// `cues::synthesise_cue`; tests pass their own recipes from ov_audio/testing, or none (takes only). The
// continuous sounds are the 32 emitter slots of `MixerShared` (ov_audio/emitters), rendered after the voices.
#pragma once

#include "ov_audio/atomic.hpp"
#include "ov_audio/bank.hpp"
#include "ov_audio/dsp.hpp"
#include "ov_audio/effects.hpp"
#include "ov_audio/emitters.hpp"
#include "ov_audio/reverb.hpp"
#include "ov_audio/ring.hpp"
#include "ov_audio/synth.hpp"
#include "ov_audio/voice_chat.hpp"
#include "ov_audio/voice_slot.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ov_audio::mixer {

inline constexpr std::size_t kSlots = 36;
inline constexpr std::size_t kPlaying = 32;
inline constexpr std::size_t kPending = 256;

// The record the game side and the mixer share: every field one atomic with one writer, relaxed.
struct MixerShared {
  // Written by the game side.
  std::array<emitters::Emitter, emitters::kEmitters> emitters{};
  std::array<atomic::AtomicDouble, 3> listener{};  // position
  atomic::AtomicDouble yaw{0.0};                    // radians; 0 looks along -z, +x is to the right
  atomic::AtomicFloat master{0.8f};
  atomic::AtomicFloat sfx{1.0f};                    // effects and interface buses
  atomic::AtomicFloat ambience{0.7f};
  atomic::AtomicFloat music{0.5f};
  atomic::AtomicFloat voice{1.0f};                  // voice chat
  atomic::AtomicFloat enclosure{0.0f};              // 0..1: slap-back and ambience ducking
  atomic::AtomicFloat openness{1.0f};               // 0..1 (1 = open air): the muffle filter
  std::atomic<std::uint8_t> muted{0};
  std::atomic<std::uint8_t> muffled{0};             // master low-pass at 650 Hz instead of 20000 Hz

  // Written by the mixer at the end of every render.
  std::atomic<std::uint64_t> sub_blocks{0};
  std::atomic<std::uint64_t> clock{0};              // frames
  std::atomic<std::uint32_t> active_voices{0};      // last sub-block
  std::atomic<std::uint32_t> active_partials{0};    // last sub-block
  std::atomic<std::uint32_t> peak_voices{0};
  std::atomic<std::uint32_t> stolen{0};
  std::atomic<std::uint32_t> dropped{0};            // starts dropped (pending list full, no slot)
  std::atomic<std::uint32_t> refused{0};            // commands with a non-finite field, dropped at intake
  std::atomic<std::uint32_t> rate{0};
  std::atomic<std::uint32_t> active_emitters{0};
};

// The game-side ends of a mixer's shared objects.
struct MixerEnds {
  std::shared_ptr<ring::CommandRing> ring;
  std::shared_ptr<MixerShared> shared;
  std::shared_ptr<bank::BankTable> banks;
  std::shared_ptr<voice_chat::Streams> chat;
};

// The listener as one sub-block sees it.
struct Listener {
  std::array<double, 3> position{};
  std::array<double, 3> right{1.0, 0.0, 0.0};
  std::array<double, 3> forward{0.0, 0.0, -1.0};

  static Listener from_yaw(std::array<double, 3> position, double yaw);
};

// Left, right and reverb-send gains of one sound.
struct PanGains {
  float left = 1.0f;
  float right = 1.0f;
  float send = 1.0f;
};

// The pan angle of a source at offset `d` from the listener: 0 hard left, π/4 centre, π/2 hard right; a
// source behind is panned as its mirror image in front.
double pan_angle(const std::array<double, 3>& d, const Listener& listener);

// The placement of `command` at `age` samples: 3D by distance law and azimuth, 2D by its pan.
PanGains voice_pan(const ring::PlayCommand& command, std::uint32_t age, float rate, const Listener& listener);

class Mixer {
 public:
  // A mixer at 48000 Hz and its shared objects; `synthesiser` builds the cues (none: takes only).
  static std::pair<std::unique_ptr<Mixer>, MixerEnds> create(synth::CueSynthesiser synthesiser = nullptr);

  // Clamps `rate` to [8000, 192000], retunes the effects and gives the stored rate.
  std::uint32_t set_sample_rate(float rate);
  // Fills `out` (interleaved stereo, a whole number of frames) at `device_rate` Hz.
  void render(std::span<float> out, std::uint32_t device_rate);
  // Starts a voice for `command` at `offset` seconds into the current sub-block; its length in samples, or
  // none when it was dropped.
  std::optional<std::uint32_t> start_voice(const ring::PlayCommand& command, float offset);

  float rate() const { return rate_; }
  std::uint64_t clock() const { return clock_; }
  const voice_slot::VoiceSlot& slot(std::size_t i) const { return slots_.at(i); }
  std::size_t pending() const { return pending_count_; }
  const reverb::Reverb& reverb() const { return reverb_; }
  const effects::Echo& echo() const { return echo_; }
  const effects::SlapBack& slap_back() const { return slap_; }
  const emitters::EmitterState& bed(std::size_t i) const { return beds_.at(i); }

  struct Pending {
    std::uint64_t start = 0;
    ring::PlayCommand command;
  };
  struct Smoothed {
    dsp::SmoothedParam effects{0.0f, 0.0f, 0.03f};
    dsp::SmoothedParam ambience{0.0f, 0.0f, 0.03f};
    dsp::SmoothedParam music{0.0f, 0.0f, 0.03f};
    dsp::SmoothedParam voice{0.0f, 0.0f, 0.03f};
    dsp::SmoothedParam master{0.0f, 0.0f, 0.03f};
    dsp::SmoothedParam master_cutoff{20000.0f, 20000.0f, 0.08f};
    dsp::SmoothedParam enclosure{0.0f, 0.0f, 0.3f};
    dsp::SmoothedParam muffle_cutoff{20000.0f, 20000.0f, 0.25f};
    dsp::SmoothedParam world_gain{1.0f, 1.0f, 0.25f};
    dsp::SmoothedParam world_reverb{1.0f, 1.0f, 0.25f};
  };

 private:
  Mixer() = default;

  void intake();
  void render_sub_block(std::span<float> out, std::size_t n);
  void mix_voice(voice_slot::VoiceSlot& voice, const PanGains& pan, std::size_t n);
  std::uint32_t mix_emitters(std::size_t n);
  void mix_chat(std::size_t n, float volume);
  void master(std::span<float> out, std::size_t n);
  void write_status();

  MixerEnds ends_;
  synth::CueSynthesiser synthesiser_ = nullptr;
  float rate_ = 48000.0f;
  std::uint32_t rate_u32_ = 48000;
  std::uint64_t clock_ = 0;
  std::uint64_t sub_blocks_ = 0;
  std::vector<voice_slot::VoiceSlot> slots_;  // kSlots, allocated once
  std::vector<Pending> pending_;              // kPending, allocated once
  std::size_t pending_count_ = 0;
  std::array<voice_chat::StreamState, voice_chat::kStreams> chat_{};
  std::array<emitters::EmitterState, emitters::kEmitters> beds_{};
  Listener listener_;
  Smoothed params_;
  std::array<float, 2> bus_effects_{};  // old, new of this sub-block
  std::array<float, 2> bus_ambience_{};
  std::array<float, 2> bus_music_{};
  effects::Mono scratch_{};
  effects::Pair p0_, p1_, p2_, p3_, w0_, w1_, reverb_return_;
  effects::Mono r_{}, rw_{}, e_{};
  reverb::Reverb reverb_;
  effects::Echo echo_;
  effects::SlapBack slap_;
  effects::Muffle muffle_;
  effects::Limiter limiter_;
  std::array<dsp::BiquadState, 2> master_lowpass_{};
  std::uint32_t stolen_ = 0;
  std::uint32_t dropped_ = 0;
  std::uint32_t refused_ = 0;
  std::uint32_t peak_voices_ = 0;
  std::uint32_t active_voices_ = 0;
  std::uint32_t active_partials_ = 0;
  std::uint32_t active_emitters_ = 0;
};

}  // namespace ov_audio::mixer
