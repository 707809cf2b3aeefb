// The speakers' jitter buffers under any arrivals: each 5-byte step of the input files one frame (speaker
// byte, frame number, a time step) or plays out every slot. Afterwards every queue holds at most 32 frames
// in rising number order (no duplicates; a frame may follow one exactly half the numbers away), only slots
// 0 to 14 are ever taken, and no two slots hold the same speaker.
#include "ov_app/voice/jitter.hpp"
#include "ov_audio/voice_chat.hpp"
#include "ov_devices/voice.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<ov_app::voice::SpeakerSlot> slots(ov_app::voice::kSlots);
  ov_platform::voice::VoiceOut out;  // counts what is released; no thread
  auto streams = std::make_unique<ov_audio::voice_chat::Streams>();
  const ov_app::voice::JitterEnds ends{&out, streams->data(), streams->size()};
  double now = 0.0;
  for (std::size_t at = 0; at + 5 <= size; at += 5) {
    const std::uint8_t op = data[at];
    const auto number = static_cast<std::uint16_t>(data[at + 1] | (data[at + 2] << 8));
    now += data[at + 3] * 0.001;
    if (op & 0x80) {
      const double base = (op & 0x40) ? static_cast<double>(data[at + 4]) * 0.001 : 0.0;
      for (std::size_t i = 0; i < ov_app::voice::kSlots; ++i) {
        if (slots[i].in_use) ov_app::voice::play_out(slots, ends, i, base, now);
      }
    } else {
      ov_app::voice::file_frame(slots, ends, std::vector<std::uint8_t>(data[at + 4] % 8, op), now, op % 20, number);
    }
    if (slots[ov_app::voice::kSlots - 1].in_use) std::abort();
    for (std::size_t i = 0; i < ov_app::voice::kSlots; ++i) {
      const ov_app::voice::SpeakerSlot& s = slots[i];
      if (s.queue.size() > ov_app::voice::kMaxQueued) std::abort();
      for (std::size_t k = 1; k < s.queue.size(); ++k) {
        // Two numbers half the number space apart are each before the other (both differences are -32768):
        // a frame filed behind such a one stays there.
        const int d = ov_app::voice::frame_diff(s.queue[k].number, s.queue[k - 1].number);
        if (d <= 0 && d != -32768) std::abort();
      }
      for (std::size_t j = i + 1; j < ov_app::voice::kSlots; ++j) {
        if (s.in_use && slots[j].in_use && s.speaker == slots[j].speaker) std::abort();
      }
    }
  }
  return 0;
}
