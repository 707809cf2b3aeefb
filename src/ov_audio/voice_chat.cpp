/*
 * Holds the producer's side of the voice ring and the distance curve of proximity voices.
 */
#include "ov_audio/voice_chat.hpp"

#include "ov_base/numeric.hpp"

#include <algorithm>

namespace ov_audio::voice_chat {

std::size_t VoiceChatStream::write_samples(std::span<const float> samples) {
  const std::uint64_t w = write.load(std::memory_order_relaxed);
  // Both counters only grow, so their difference is the fill level; samples beyond the room are
  // not taken.
  const std::uint64_t room = kRingSize - (w - read.load(std::memory_order_acquire));
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(room, samples.size()));
  for (std::size_t i = 0; i < count; ++i) ring[(w + i) & (kRingSize - 1)] = samples[i];
  // Stored after the copy with release order, so a reader that acquires `write` sees the samples
  // too.
  write.store(w + count, std::memory_order_release);
  return count;
}

float proximity(double d) {
  if (static_cast<float>(d) <= 15.0f) return 1.0f;
  // 27.5 m gives 0.5, and a NaN distance gives silence.
  const double p = (40.0 - d) / 25.0;
  return static_cast<float>(p != p ? 0.0 : std::clamp(p, 0.0, 1.0));
}

}  // namespace ov_audio::voice_chat
