/*
 * Sorts received frames into one queue per speaker and hands them to the decoder at the pace the
 * mixer consumes audio. `file_frame` updates the arrival estimate and inserts by number;
 * `play_out` turns that estimate into a target delay and releases frames until the audio under way
 * reaches it. The two share the play point (`playing`, `next`, `played`): play-out moves it, and
 * filing uses it to refuse frames that come too late.
 */
#include "ov_app/voice/jitter.hpp"

#include "ov_audio/voice_chat.hpp"
#include "ov_devices/voice.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::voice {
namespace {

// Audio released but not yet heard: 2 frames in flight and 960 unread samples give 0.04 + 0.02 =
// 0.06 s. A missing end counts as nothing.
double queued_seconds(const JitterEnds& ends, std::size_t i) {
  double in_flight = ends.playback != nullptr ? ends.playback->pending(i) : 0.0;
  double queued = 0.0;
  if (ends.streams != nullptr && i < ends.stream_count) {
    const ov_audio::voice_chat::VoiceChatStream& s = ends.streams[i];
    queued = static_cast<double>(s.write.load(std::memory_order_acquire) - s.read.load(std::memory_order_acquire));
  }
  return in_flight * kFrameSeconds + queued / 48000.0;
}

}  // namespace

// Keeps order across the wrap: 1 against 65534 gives 3, the reverse -3.
int frame_diff(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
}

// The other fields stay stale until `file_frame` takes the slot again and sets them anew.
void free_slot(SpeakerSlot& slot) {
  slot.queue.clear();
  slot.in_use = false;
}

void file_frame(std::vector<SpeakerSlot>& slots, const JitterEnds& ends, std::vector<std::uint8_t> bytes,
                double arrived, std::uint32_t speaker, std::uint16_t number) {
  SpeakerSlot* slot = nullptr;
  for (SpeakerSlot& s : slots) {
    if (s.in_use && s.speaker == speaker) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) {
    for (std::size_t i = 0; i < std::min(kSpeakerSlots, slots.size()); ++i) {
      if (slots[i].in_use) continue;
      if (ends.playback != nullptr) ends.playback->reset(i);
      slot = &slots[i];
      // Every field as a new slot has it, the queue keeping its storage (a new deque allocates).
      slot->newest.reset();
      slot->queue.clear();
      slot->jitter = 0.0;
      slot->playing = false;
      slot->next = 0;
      slot->played.reset();
      slot->last_heard = 0.0;
      slot->in_use = true;
      slot->speaker = speaker;
      break;
    }
    if (slot == nullptr) return;  // every speaker slot is taken
  }
  SpeakerSlot& s = *slot;
  // Set before the checks below, so even dropped frames keep the slot from being freed.
  s.last_heard = arrived;

  if (s.newest) {
    const auto [n, tn] = *s.newest;
    const int d = frame_diff(number, n);
    // Two numbers on after 0.05 s deviates by 0.01 s, and the estimate moves a sixteenth of the
    // way there. Larger jumps and frames out of order leave it alone.
    if (d >= 1 && d <= 3) s.jitter += (std::fabs((arrived - tn) - kFrameSeconds * d) - s.jitter) * 0.0625;
    if (d > 0) s.newest = std::pair{number, arrived};
  } else {
    s.newest = std::pair{number, arrived};
  }

  std::optional<std::uint16_t> reference;
  if (s.playing) {
    reference = s.next;
  } else if (s.played) {
    reference = static_cast<std::uint16_t>(*s.played + 1);
  }
  // 1 to 999 numbers before the play point: too late to be heard.
  if (reference && static_cast<std::uint16_t>(number - *reference) >= 64537) return;

  // Searches from the back, where a frame that comes in order belongs at once.
  auto at = s.queue.end();
  while (at != s.queue.begin() && frame_diff(number, std::prev(at)->number) < 0) --at;
  if (at != s.queue.begin() && std::prev(at)->number == number) return;  // a duplicate
  s.queue.insert(at, QueuedFrame{std::move(bytes), arrived, number});
  while (s.queue.size() > kMaxQueued) s.queue.pop_front();
}

void play_out(std::vector<SpeakerSlot>& slots, const JitterEnds& ends, std::size_t i, double base, double now) {
  SpeakerSlot& s = slots[i];
  if (now - s.last_heard > 10.0 && s.queue.empty()) {
    free_slot(s);
    return;
  }
  // Steady arrivals give the least delay, 0.06 s; an estimate of 0.02 gives 0.09. `base` can raise
  // only the target, not the starting and catch-up rules, which use `per`.
  const double per = std::min(std::max(3.0 * s.jitter + 0.03, 0.06), 0.2);
  const double target = std::isnan(base) ? per : std::max(per, base);
  double buffered = queued_seconds(ends, i);
  while (target > buffered) {
    std::uint16_t b = 0;
    if (s.playing) {
      if (s.queue.empty()) {
        s.playing = false;
        return;
      }
      b = s.next;
    } else {
      if (s.queue.empty()) return;
      b = s.queue.front().number;
      // With 50 played last, audio still buffered and 54 in front, play goes on at 51 and fills
      // the gap instead of starting afresh.
      const bool continues = s.played && buffered > 0.0 && frame_diff(b, *s.played) >= 1 && frame_diff(b, *s.played) <= 5;
      if (continues) {
        b = static_cast<std::uint16_t>(*s.played + 1);
      } else {
        // Counts the numbers from first to last, gaps included.
        const double span = (frame_diff(s.queue.back().number, b) + 1) * kFrameSeconds;
        if (per > span && per > now - s.queue.front().arrived) return;  // wait for enough audio
      }
    }
    // From 100 to 130 is 0.6 s, above 0.06 + 0.2, so play jumps to 3 before the newest, 127.
    if (frame_diff(s.queue.back().number, b) * kFrameSeconds > per + 0.2) {
      const double keep = std::min(std::max(std::ceil(per / kFrameSeconds), 0.0), 65535.0);
      b = static_cast<std::uint16_t>(s.queue.back().number - static_cast<std::uint16_t>(keep));
      while (!s.queue.empty() && frame_diff(s.queue.front().number, b) < 0) s.queue.pop_front();
      if (s.queue.empty()) {
        s.playing = false;
        return;
      }
    }
    s.playing = true;
    // The play point moves on even if `b` never came, so a later arrival of it is refused.
    s.next = static_cast<std::uint16_t>(b + 1);
    s.played = b;
    QueuedFrame& front = s.queue.front();
    if (front.number == b) {
      const std::vector<std::uint8_t> bytes = std::move(front.bytes);
      s.queue.pop_front();
      if (ends.playback != nullptr) ends.playback->push(i, bytes, std::nullopt);
    } else if (ends.playback != nullptr) {
      // The next frame is only read here and stays queued to be played itself in the next round.
      if (front.number == static_cast<std::uint16_t>(b + 1)) {
        ends.playback->push(i, std::nullopt, std::span<const std::uint8_t>(front.bytes));
      } else {
        ends.playback->push(i, std::nullopt, std::nullopt);
      }
    }
    // Counted without a playback handle too, so the loop still ends.
    buffered += kFrameSeconds;
  }
}

}  // namespace ov_app::voice
