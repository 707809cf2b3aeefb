/*
 * Turns calls made while enabled into single pushes on the command ring; the seed advances before
 * the push, so a command lost to a full ring still uses one up.
 */
#include "ov_audio/mixer_client.hpp"

namespace ov_audio::mixer_client {

MixerClient::MixerClient(std::shared_ptr<ring::CommandRing> ring, std::shared_ptr<mixer::MixerShared> shared)
    : ring_(std::move(ring)), shared_(std::move(shared)) {}

void MixerClient::send(std::uint8_t cue, ring::PlayCommand command) {
  if (!enabled) return;
  seed_ = seed_ * 1664525u + 1013904223u;
  ++sent_;
  command.seed = seed_;
  command.cue = cue;
  if (!ring_->push(command)) ++dropped_;
}

void MixerClient::stop_all() {
  if (!enabled) return;
  if (!ring_->push(ring::stop_all())) ++dropped_;
}

}  // namespace ov_audio::mixer_client
