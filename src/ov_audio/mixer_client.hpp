// This file defines `MixerClient`, the game side's one handle on the mixer: the single producer of the
// command ring, which stamps every command it sends with the next seed of its generator, so that each sound
// varies and a whole run stays reproducible from the fixed starting seed. Main thread only.
//
// Names: the sound cues' `VoiceSender` is this `MixerClient`; its push is `send`.
#pragma once

#include "ov_audio/mixer.hpp"
#include "ov_audio/ring.hpp"

#include <cstdint>
#include <memory>

namespace ov_audio::mixer_client {

// The seed generator's state at start-up.
inline constexpr std::uint32_t kFirstSeed = 24301;

class MixerClient {
 public:
  MixerClient(std::shared_ptr<ring::CommandRing> ring, std::shared_ptr<mixer::MixerShared> shared);

  // Sends `command` as cue `cue` with the next seed; skipped without a trace while disabled; counted in
  // `dropped` when the ring is full.
  void send(std::uint8_t cue, ring::PlayCommand command);
  // Sends the stop-all message (no seed; counted in `dropped` when the ring is full).
  void stop_all();

  bool enabled = false;

  std::uint64_t sent() const { return sent_; }
  std::uint32_t dropped() const { return dropped_; }
  std::uint32_t seed() const { return seed_; }
  mixer::MixerShared& shared() { return *shared_; }

 private:
  std::shared_ptr<ring::CommandRing> ring_;
  std::shared_ptr<mixer::MixerShared> shared_;
  std::uint64_t sent_ = 0;  // commands offered while enabled, fitted or not
  std::uint32_t seed_ = kFirstSeed;
  std::uint32_t dropped_ = 0;
};

}  // namespace ov_audio::mixer_client
