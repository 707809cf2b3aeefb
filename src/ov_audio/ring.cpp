/*
 * Passes commands between two threads without a lock, using two counters that only grow and are
 * masked to a slot on access.
 */
#include "ov_audio/ring.hpp"

#include <cmath>

namespace ov_audio::ring {

bool is_finite(const PlayCommand& c) {
  const auto all = [](const auto& values) {
    for (const auto v : values) {
      if (!std::isfinite(v)) return false;
    }
    return true;
  };
  if (!all(c.position) || !all(c.velocity)) return false;
  if (c.start_time && !std::isfinite(*c.start_time)) return false;
  if (c.pan && !std::isfinite(*c.pan)) return false;
  return std::isfinite(c.gain) && std::isfinite(c.reverb_send) && std::isfinite(c.delay) && std::isfinite(c.echo_send);
}

bool CommandRing::push(const PlayCommand& message) {
  const std::uint64_t write = write_.load(std::memory_order_relaxed);
  // A difference of 512 means full and 0 means empty, so no slot is wasted. The acquire pairs with
  // the release in pop: the consumer has finished copying the slot before it is reused.
  if (write - read_.load(std::memory_order_acquire) >= kCapacity) return false;
  slots_[write & (kCapacity - 1)] = message;
  write_.store(write + 1, std::memory_order_release);
  return true;
}

std::optional<PlayCommand> CommandRing::pop() {
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  if (read == write_.load(std::memory_order_acquire)) return std::nullopt;
  PlayCommand message = slots_[read & (kCapacity - 1)];
  read_.store(read + 1, std::memory_order_release);
  return message;
}

std::uint64_t CommandRing::size() const {
  return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
}

PlayCommand stop_all() {
  PlayCommand c;
  // The other fields keep their finite defaults, so this message passes is_finite.
  c.placement = Placement::StopAll;
  return c;
}

}  // namespace ov_audio::ring
