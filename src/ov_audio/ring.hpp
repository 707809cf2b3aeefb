// This file defines `PlayCommand`, the description of one sound, and `CommandRing`, the single-producer,
// single-consumer ring of fixed-size messages on which the game side hands commands to the mixer. The game
// side writes a slot only while the ring has room and publishes it with release order; the mixer copies the
// slot after an acquire load and then releases it. A message is a `PlayCommand` or the stop-all message; the
// placement field doubles as the tag.
//
// Names: the request record of the sound cues (`VoiceRequest`) is this `PlayCommand`: its aux value is the
// pitch factor, its 8 inputs are p2..p9 and its alternate routing is `world`.
#pragma once

#include "ov_audio/distance.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace ov_audio::ring {

// The placement of a sound; on the ring also the message tag (2: stop every voice).
enum class Placement : std::uint8_t { Flat = 0, Positional = 1, StopAll = 2 };

// Buses: 0 effects, 1 ambience, 2 music, 3 interface.
enum class Bus : std::uint8_t { Effects = 0, Ambience = 1, Music = 2, Interface = 3 };

// One sound, as started; also kept unchanged in the voice it starts.
struct PlayCommand {
  Placement placement = Placement::Flat;
  std::array<double, 3> position{};       // world x, y, z (positional)
  std::optional<double> start_time;       // absolute seconds on the mixer's clock; else `delay` is used
  std::optional<float> pan;               // flat: -1 (left) .. 1 (right); none = no panning
  distance::DistanceModel law;
  std::array<float, 8> params{};          // cue parameters p2..p9
  std::uint32_t seed = 0;                 // stamped by the mixer client
  float gain = 1.0f;                      // linear
  float intensity = 1.0f;                 // p0, 0..1
  float pitch = 1.0f;                     // p1, the pitch factor
  float reverb_send = 0.0f;
  float delay = 0.0f;                     // seconds from now (without a start time)
  std::array<float, 3> velocity{};        // m/s
  float echo_send = 0.0f;
  std::uint8_t world = 0;                 // belongs to the world: passes the muffle filter
  std::uint8_t bus = 0;                   // a `Bus`
  std::uint8_t cue = 0;                   // 0..149, stamped by the mixer client
};

// True when the position, gain, sends, delay, velocity, pan and start time are finite. The mixer drops other
// commands at intake: a NaN let into the reverb or a filter state stays there for the rest of the run.
bool is_finite(const PlayCommand& command);

// The ring: 512 slots, indexes counter & (capacity - 1).
class CommandRing {
 public:
  static constexpr std::uint64_t kCapacity = 512;

  // Producer side: copies `message` into the next slot; false (nothing written) when the ring is full.
  bool push(const PlayCommand& message);
  // Consumer side: the next message, or none when the ring is empty.
  std::optional<PlayCommand> pop();
  // Messages written and not yet taken.
  std::uint64_t size() const;

 private:
  std::array<PlayCommand, kCapacity> slots_{};
  alignas(64) std::atomic<std::uint64_t> read_{0};   // written by the consumer only
  alignas(64) std::atomic<std::uint64_t> write_{0};  // written by the producer only
};

// The stop-all message.
PlayCommand stop_all();

}  // namespace ov_audio::ring
