/*
 * Decides whether a speaker may start a line and which take he uses. `allow` runs its checks from
 * the shared limit to the random draw and records the line only when it passes, while `pick` draws
 * from the same generator, so the order of calls shapes later results.
 */
#include "ov_audio/voice_gate.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ov_audio::voice_gate {
namespace {

// Chance factors by kind; kinds 7 to 9 pass ungated.
constexpr std::array<double, 7> kFactors{0.8, 1.0, 0.9, 1.0, 0.55, 0.3, 0.9};
constexpr std::uint8_t kRareKind = 5;

bool ungated(std::uint8_t kind) { return kind >= 7; }

// The f64 total order as integers: negatives have every bit but the sign flipped.
std::int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<std::int64_t>(v);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

double decayed(const SpeakerEntry& e, double now) { return e.pressure * std::exp2(-(now - e.pressure_time) / 8.0); }

}  // namespace

VoiceGate::VoiceGate() {
  // Minus infinity marks unused slots: they never count as recent and are the first to be
  // replaced.
  recent_.fill(-std::numeric_limits<double>::infinity());
  speakers_.reserve(4);
}

// Adding a speaker may move the vector's storage, so a returned reference holds only until the
// next new speaker.
SpeakerEntry& VoiceGate::entry(std::uint32_t speaker, double now) {
  for (SpeakerEntry& e : speakers_) {
    if (e.speaker == speaker) return e;
  }
  SpeakerEntry& e = speakers_.emplace_back();
  e.speaker = speaker;
  e.pressure_time = now;
  return e;
}

// An xorshift step, whose state stays nonzero from a nonzero seed. The top 24 bits fit a float
// exactly, so the result lies in [0, 1).
float VoiceGate::next_unit() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) * 0x1p-24f;
}

bool VoiceGate::allow(std::uint32_t speaker, std::uint8_t kind, double now, double chance) {
  SpeakerEntry& e = entry(speaker, now);
  const auto in_last_second =
      std::count_if(recent_.begin(), recent_.end(), [&](double t) { return t > now - 1.0; });
  const double p = decayed(e, now);
  double increment = 0.0;
  if (!ungated(kind)) {
    if (in_last_second == 4) return false;
    if (0.35 + 0.4 * p > now - e.last_bark) return false;
    if (kind == kRareKind && 4.0 > now - e.last_rare) return false;
    const double r = next_unit();
    const double factor = kind < kFactors.size() ? kFactors[kind] : 1.0;
    // Kind 4 at chance 1 and pressure 1 passes below 0.55 / 1.6, about 0.34. Written as a
    // negation, the test also refuses a NaN chance.
    if (!(r < chance * factor / (0.6 * p + 1.0))) return false;
    increment = 1.0;
  }
  // The decayed value is stored along with its new time, so the decay isn't applied twice.
  e.pressure = p + increment;
  e.pressure_time = now;
  e.last_bark = now;
  if (kind == kRareKind) e.last_rare = now;
  std::size_t oldest = 0;
  for (std::size_t s = 1; s < recent_.size(); ++s) {
    if (total_order_key(recent_[s]) < total_order_key(recent_[oldest])) oldest = s;
  }
  recent_[oldest] = now;
  return true;
}

std::uint8_t VoiceGate::pick(std::uint32_t speaker, std::uint8_t kind, std::uint8_t count) {
  SpeakerEntry& e = entry(speaker, 0.0);
  std::optional<std::uint8_t>& last = e.last_variant[std::min<std::size_t>(kind, kKinds - 1)];
  const bool skip = last && *last < count;
  // The last take is left out of the draw, and the results from it upwards move up by one. With 3
  // takes and a last one of 1, a draw of 0 stays 0 and a draw of 1 becomes 2.
  const unsigned n = skip ? count - 1u : count;
  const float r = next_unit();
  const unsigned x = static_cast<unsigned>(std::clamp(std::floor(static_cast<double>(n) * r), 0.0, 255.0));
  unsigned v = n >= 2 ? x % n : 0;
  if (last && v >= *last) ++v;
  // With a single take the step above would turn 0 into 1, and this brings it back to 0.
  v = std::min<unsigned>(v, count == 0 ? 0u : count - 1u);
  last = static_cast<std::uint8_t>(v);
  return static_cast<std::uint8_t>(v);
}

double VoiceGate::pressure(std::uint32_t speaker, double now) const {
  for (const SpeakerEntry& e : speakers_) {
    if (e.speaker == speaker) return decayed(e, now);
  }
  return 0.0;
}

}  // namespace ov_audio::voice_gate
