/*
 * Moves voice both ways once per game tick: coded microphone frames go to the session, or back to
 * the player in a microphone test, and received frames go through jitter slots and the playback
 * thread into the audio streams. `VoiceChat` holds everything that lasts between ticks. The steps
 * of `tick_voice` depend on their order: the capture is settled before its frames are taken, and
 * the playback exists before anything is pushed to it. A speaker's slot index is also the index of
 * its audio stream.
 */
#include "ov_app/voice/chat.hpp"

#include "ov_net/codec/messages.hpp"

#include "ov_base/fatal.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::voice {
namespace {

namespace pv = ov_platform::voice;

// Borrows pointers into the chat and the inputs for one tick; the result owns nothing and must not
// be kept. Without channels the stream fields keep their defaults.
JitterEnds ends_of(VoiceChat& chat, const VoiceInputs& in) {
  JitterEnds ends;
  ends.playback = chat.playback ? &*chat.playback : nullptr;
  if (in.channels) {
    ends.streams = in.channels->data();
    ends.stream_count = in.channels->size();
  }
  return ends;
}

void stop_capture(VoiceChat& chat) {
  chat.capture.reset();  // sets stop, wakes the thread and waits for it
  chat.capture_device.reset();
}

}  // namespace

// Leaves the playback thread running, so a later tick uses it again. Clearing `reported` makes the
// next capture report its status even if it is the same as before.
void stop_voice(VoiceChat& chat) {
  for (SpeakerSlot& s : chat.slots) free_slot(s);
  chat.inbox.clear();
  stop_capture(chat);
  chat.wanted = false;
  chat.talking = false;
  chat.reported = kNoReport;
}

std::uint8_t tick_voice(VoiceChat& chat, const VoiceInputs& in, online::session::Session* session) {
  // 1. One press of the push-to-talk key starts the microphone for the rest of the game.
  if (in.mode == VoiceMode::Open || in.push_held || !in.in_game) {
    // In push mode, releasing the key during a game skips this line, so `wanted` stays true after
    // the first press. Leaving the game clears it.
    chat.wanted = in.in_game && (in.mode == VoiceMode::Open || in.push_held);
  }

  // 2. The capture's lifetime and its status.
  std::uint8_t result = kNoReport;
  const bool needed = in.mode != VoiceMode::Off && (in.mic_test || chat.wanted);
  if (!needed) {
    stop_capture(chat);
    chat.reported = kNoReport;
  } else {
    // A changed device stops the old capture here, and the next test starts the new one in the
    // same tick.
    if (chat.capture && chat.capture_device != in.input_device) stop_capture(chat);
    if (!chat.capture) {
      chat.capture.emplace(pv::VoiceIn::start(in.input_device, chat.starter));
      chat.capture_device = in.input_device;
    }
    std::uint8_t status = chat.capture->control().status.load();
    // Codes above 4 are reported as 3. The caller gets a status only in the tick it changes, and
    // `kNoReport` otherwise.
    if (status > 4) status = 3;
    if (status != chat.reported) {
      chat.reported = status;
      result = status;
    }
  }

  // 3. What is sent and how the capture decides.
  bool send = false;
  pv::CaptureMode mode = pv::CaptureMode::Mute;
  float threshold = 0.0f;
  switch (in.mode) {
    case VoiceMode::Off: break;
    case VoiceMode::Open:
      send = in.mic_test || in.others_present;
      if (send) {
        mode = pv::CaptureMode::Gated;
        threshold = in.threshold;
      }
      break;
    case VoiceMode::Push:
      // The key matters only for sending to others; a microphone test sends without it. While it
      // is up the capture keeps running on Mute, so the next press needs no new start.
      send = in.mic_test || (in.others_present && in.push_held);
      if (send) mode = pv::CaptureMode::Always;
      break;
  }
  if (!chat.capture) {
    chat.talking = false;
  } else {
    pv::CaptureControl& control = chat.capture->control();
    // Stored before the mode, so that the capture doesn't go from Mute to Gated ahead of its
    // threshold.
    control.threshold_db.store(threshold);
    control.mode.store(static_cast<std::uint8_t>(mode));
    // 4. The coded frames since the last call.
    while (std::optional<pv::VoiceFrame> frame = chat.capture->next_frame()) chat.outbox.push_back(std::move(*frame));
    // `send` is tested as well, because the capture thread's flag may still be set from before
    // this tick's mode.
    chat.talking = control.transmitting.load() != 0 && send;
  }

  // 5. The playback thread, once for the run.
  if (!chat.playback) chat.playback.emplace(pv::VoiceOut::start(chat.starter));
  pv::VoiceOut& playback = *chat.playback;

  // 6. The outbox.
  if (in.mic_test) {
    // The test uses the last slot and goes only to the local playback, never to the session.
    for (const pv::VoiceFrame& f : chat.outbox) playback.push(kSlots - 1, f.packet, std::nullopt);
  } else if (in.others_present && send) {
    for (pv::VoiceFrame& f : chat.outbox) {
      if (session == nullptr) continue;
      online::session::send(*session, ov_net::codec::client::Speak{f.seq, std::move(f.packet)});
      ++chat.frames_sent;
    }
  }
  // Cleared whether or not the frames went out, so speech recorded with no session or nobody
  // present isn't sent late.
  chat.outbox.clear();

  // 7. The microphone test is heard unplaced at full volume.
  if (in.channels && in.channels->size() >= kSlots) {
    (*in.channels)[kSlots - 1].gain.store(1.0f);
    (*in.channels)[kSlots - 1].positional.store(0);
  }

  // 8. Received frames.
  const JitterEnds ends = ends_of(chat, in);
  // With voice off, the frames received are dropped unheard by the clear below and aren't counted.
  if (in.mode != VoiceMode::Off) {
    for (online::session::VoiceFrame& f : chat.inbox) {
      file_frame(chat.slots, ends, std::move(f.bytes), f.arrived, f.speaker, f.sequence);
      ++chat.frames_heard;
    }
  }
  chat.inbox.clear();

  // 9. Speakers: play-out and placing.
  if (in.mode == VoiceMode::Off) {
    for (SpeakerSlot& s : chat.slots) free_slot(s);
  } else {
    // Grows with the frame step, so slower ticks get a larger base: a step of 0.016 gives 0.024 +
    // 0.02 = 0.044.
    const double base = in.frame_step * 1.5 + 0.02;
    for (std::size_t i = 0; i < chat.slots.size(); ++i) {
      if (!chat.slots[i].in_use) continue;
      play_out(chat.slots, ends, i, base, in.now);
      // The slot is tested again because `play_out` is given the whole slot table; one no longer
      // in use gets no placing.
      if (!chat.slots[i].in_use || !in.channels || i >= in.channels->size()) continue;
      ov_audio::voice_chat::VoiceChatStream& stream = (*in.channels)[i];
      const std::uint32_t speaker = chat.slots[i].speaker;
      const std::optional<SpeakerPlace> place = in.position_of ? in.position_of(speaker) : std::nullopt;
      if (place) {
        stream.position[0].store(place->x);
        stream.position[1].store(place->y + 1.6);
        stream.position[2].store(place->z);
        // Without a volume function the gain is 1, and a negative volume counts as silence.
        stream.gain.store(std::max(in.volume_of ? in.volume_of(speaker) : 1.0f, 0.0f));
        stream.world.store(place->bus ? 1 : 0);
      } else {
        // A speaker with no known place is silenced, but the slot stays in use and is placed again
        // once a position is found.
        for (auto& p : stream.position) p.store(0.0);
        stream.gain.store(0.0f);
        stream.world.store(1);
      }
      stream.positional.store(1);
    }
  }

  // 10. Decoded audio into the streams; what does not fit is dropped.
  while (std::optional<ov_platform::voice::DecodedVoice> block = playback.poll()) {
    if (block->slot >= kSlots) ov_base::fatal("a decoded voice block for a slot past the 16th");
    // Blocks are still polled when there is no stream for them, so they don't pile up in the
    // playback.
    if (in.channels && block->slot < in.channels->size()) (*in.channels)[block->slot].write_samples(block->samples);
  }
  return result;
}

}  // namespace ov_app::voice
