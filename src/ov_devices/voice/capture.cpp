/*
 * Passes microphone blocks between two threads without a lock, hands out the echo reference in
 * whole blocks and decides which frames are encoded. The queue shares two atomic counters, one
 * advanced by each side, while the echo buffer and the gate keep plain state that belongs to one
 * thread. The gate meets other threads through the control block alone.
 */
#include "ov_devices/voice/capture.hpp"

#include <algorithm>
#include <cmath>

namespace ov_platform::voice {

// The counters are not reduced to the ring's size, so their difference is the fill: tail 259 and
// head 3 mean 256 blocks, full. The release store publishes the block after it is written.
bool BlockQueue::offer(const audio::SampleBlock& block) {
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) >= kCapacity) return false;
  ring_[tail % kCapacity] = block;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

bool BlockQueue::take(audio::SampleBlock& block) {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return false;
  block = ring_[head % kCapacity];
  // Advanced after the copy, because the producer may then overwrite the slot.
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool EchoBuffer::take_block(std::span<float, kBlock> out) {
  if (samples_.size() < kBlock) return false;
  std::copy_n(samples_.begin(), kBlock, out.begin());
  samples_.erase(samples_.begin(), samples_.begin() + kBlock);
  return true;
}

void EchoBuffer::cap() {
  if (samples_.size() > kMax) samples_.erase(samples_.begin(), samples_.end() - kKept);
}

float frame_level_db(std::span<const float> frame) {
  float sum = 0.0f;
  for (const float s : frame) sum += s * s;
  const float mean = sum / static_cast<float>(frame.size());
  // The negated test also catches NaN, which an empty frame's 0/0 gives.
  if (!(mean > 1e-9f)) return -90.0f;
  return std::max(10.0f * std::log10(mean), -90.0f);
}

void FrameGate::decide(std::span<const float> frame, CaptureControl& control, const Encode& encode) {
  const float level = frame_level_db(frame);
  control.level_db.store(level, std::memory_order_relaxed);
  // Numbered before the mode is read, so unsent frames leave gaps in the sequence.
  const auto seq = static_cast<std::uint16_t>(seq_ & 0xFFFF);
  ++seq_;
  bool send = false;
  switch (static_cast<CaptureMode>(control.mode.load(std::memory_order_relaxed))) {
    case CaptureMode::Always:
      hangover_ = 0;
      send = true;
      break;
    case CaptureMode::Gated:
      if (level >= control.threshold_db.load(std::memory_order_relaxed)) {
        // Set again by each loud frame; 15 frames of 20 ms are 300 ms.
        hangover_ = 15;
        send = true;
      } else if (hangover_ > 0) {
        --hangover_;
        send = true;
      }
      break;
    default:
      // Mute and every unknown value: nothing is sent and nothing is kept back.
      control.transmitting.store(0, std::memory_order_relaxed);
      for (Held& held : preroll_) spare_.push_back(std::move(held.samples));
      preroll_.clear();
      hangover_ = 0;
      return;
  }
  if (send) {
    control.transmitting.store(1, std::memory_order_relaxed);
    // Kept-back frames go first, under their own numbers, so the sequence stays in order.
    while (!preroll_.empty()) {
      Held held = std::move(preroll_.front());
      preroll_.pop_front();
      encode(held.seq, held.samples);
      spare_.push_back(std::move(held.samples));
    }
    encode(seq, frame);
    return;
  }
  control.transmitting.store(0, std::memory_order_relaxed);
  std::vector<float> samples;
  if (preroll_.size() == 3) {
    samples = std::move(preroll_.front().samples);
    preroll_.pop_front();
  } else if (!spare_.empty()) {
    samples = std::move(spare_.back());
    spare_.pop_back();
  }
  samples.assign(frame.begin(), frame.end());
  preroll_.push_back(Held{seq, std::move(samples)});
}

}  // namespace ov_platform::voice
