// This file defines `VoiceGate`, the memory that keeps the knights' spoken lines from piling up: a speaker
// pauses between lines for longer the more he spoke lately, one kind of line is rationed to one per 4 s, no
// line starts while four lines of anyone started within the last second, and the rest passes a weighted
// chance (kinds 7 to 9 are never held back). `pick` chooses a line's take without repeating the speaker's
// last one of that kind; `pressure` is his decaying count of recent lines, which softens a speaker who keeps
// talking. One gate per play world, main thread only, seeded with a fixed value so a run repeats.
//
// Names: the sound cues' `VoiceGate::admit` is `allow`; a line category is a bark kind, a take a variant.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace ov_audio::voice_gate {

inline constexpr std::uint32_t kGateSeed = 0xc0d364db;
inline constexpr std::size_t kKinds = 10;

// One speaker's memory; made on first use, never removed.
struct SpeakerEntry {
  std::uint32_t speaker = 0;
  double last_bark = -std::numeric_limits<double>::infinity();
  double last_rare = -std::numeric_limits<double>::infinity();  // last allowed line of kind 5
  double pressure = 0.0;                                        // as of `pressure_time`
  double pressure_time = 0.0;
  std::array<std::optional<std::uint8_t>, kKinds> last_variant{};
};

class VoiceGate {
 public:
  VoiceGate();

  // Whether `speaker` may start a line of `kind` (0..9) at `now` with `chance` (1 normally); a true answer
  // records the line.
  bool allow(std::uint32_t speaker, std::uint8_t kind, double now, double chance);
  // The take, 0..count-1, other than the speaker's last one of `kind` while count >= 2; remembered.
  std::uint8_t pick(std::uint32_t speaker, std::uint8_t kind, std::uint8_t count);
  // The speaker's pressure at `now` (halving every 8 s); 0 for a speaker never met.
  double pressure(std::uint32_t speaker, double now) const;

  const std::vector<SpeakerEntry>& speakers() const { return speakers_; }
  std::uint32_t rng() const { return rng_; }

 private:
  SpeakerEntry& entry(std::uint32_t speaker, double now);
  float next_unit();

  std::vector<SpeakerEntry> speakers_;
  std::array<double, 4> recent_;
  std::uint32_t rng_ = kGateSeed;
};

}  // namespace ov_audio::voice_gate
