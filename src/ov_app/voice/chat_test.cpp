/*
 * Runs `tick_voice` on hand-made inputs with no session, then reads what it left in the capture
 * control, the speaker slots and the mixer's streams. Most cases swap the thread starter for one
 * that refuses, so the capture fails at once with status 3, while its handle and control stay
 * readable. The case about decoded audio keeps the real starter and must wait for the playback
 * thread. State carries over from one call to the next, so the order of calls within a test
 * matters.
 */
#include "ov_app/voice/chat.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ov_app::voice {
namespace {

namespace pv = ov_platform::voice;

// Makes new streams each time, so no test sees another's counters. Everything else keeps its
// default: out of the game, alone, push key up.
VoiceInputs inputs(VoiceMode mode) {
  VoiceInputs in;
  in.mode = mode;
  in.channels = std::make_shared<ov_audio::voice_chat::Streams>();
  in.frame_step = 1.0 / 60.0;
  return in;
}

online::session::VoiceFrame received(std::uint16_t n, std::uint32_t speaker, double t) {
  return online::session::VoiceFrame{{1, 2, 3}, t, speaker, n};
}

TEST(VoiceStep, OffStopsTheCaptureFreesEverySlotAndDropsWhatCame) {
  VoiceChat chat;
  chat.starter = &ov_platform::internal::refuse_thread;
  VoiceInputs in = inputs(VoiceMode::Open);
  in.in_game = in.others_present = true;
  chat.inbox.push_back(received(1, 9, 0.0));
  EXPECT_EQ(tick_voice(chat, in, nullptr), 3);  // the refused thread's capture fails at once
  EXPECT_TRUE(chat.slots[0].in_use);
  EXPECT_TRUE(chat.capture.has_value());
  in.mode = VoiceMode::Off;
  // A frame of a new speaker, waiting when the mode turns Off: it must be dropped, not given a
  // slot.
  chat.inbox.push_back(received(2, 10, 0.0));
  EXPECT_EQ(tick_voice(chat, in, nullptr), kNoReport);
  EXPECT_FALSE(chat.capture.has_value());
  for (const SpeakerSlot& s : chat.slots) EXPECT_FALSE(s.in_use);
  EXPECT_TRUE(chat.inbox.empty());
}

TEST(VoiceStep, AStatusIsReportedOnceAndPushToTalkKeepsTheMicrophoneOnceHeld) {
  VoiceChat chat;
  chat.starter = &ov_platform::internal::refuse_thread;
  VoiceInputs in = inputs(VoiceMode::Push);
  in.in_game = in.others_present = true;
  EXPECT_EQ(tick_voice(chat, in, nullptr), kNoReport);  // not held yet: nothing wanted
  EXPECT_FALSE(chat.capture.has_value());
  in.push_held = true;
  EXPECT_EQ(tick_voice(chat, in, nullptr), 3);
  // The held key decides alone here, so the mode is `Always` and not `Gated`.
  EXPECT_EQ(chat.capture->control().mode.load(), static_cast<std::uint8_t>(pv::CaptureMode::Always));
  in.push_held = false;
  EXPECT_EQ(tick_voice(chat, in, nullptr), kNoReport);
  ASSERT_TRUE(chat.capture.has_value());  // still wanted, but silent
  EXPECT_EQ(chat.capture->control().mode.load(), static_cast<std::uint8_t>(pv::CaptureMode::Mute));
  EXPECT_FALSE(chat.talking);
  in.input_device = "sdl:another";
  EXPECT_EQ(tick_voice(chat, in, nullptr), kNoReport);  // restarted on the new device; still failed
  EXPECT_EQ(chat.capture_device, in.input_device);
  in.in_game = false;
  EXPECT_EQ(tick_voice(chat, in, nullptr), kNoReport);
  EXPECT_FALSE(chat.capture.has_value());
}

TEST(VoiceStep, OpenModeAloneRunsTheCaptureGatedOnlyWithOthers) {
  VoiceChat chat;
  chat.starter = &ov_platform::internal::refuse_thread;
  VoiceInputs in = inputs(VoiceMode::Open);
  in.in_game = true;
  in.threshold = -35.0f;
  tick_voice(chat, in, nullptr);
  EXPECT_EQ(chat.capture->control().mode.load(), static_cast<std::uint8_t>(pv::CaptureMode::Mute));
  // While muted the control holds 0 dB; the chosen -35 arrives only together with the gate.
  EXPECT_EQ(chat.capture->control().threshold_db.load(), 0.0f);
  in.others_present = true;
  tick_voice(chat, in, nullptr);
  EXPECT_EQ(chat.capture->control().mode.load(), static_cast<std::uint8_t>(pv::CaptureMode::Gated));
  EXPECT_EQ(chat.capture->control().threshold_db.load(), -35.0f);
}

// The stream starts with 16000 samples written and none read. A decoded frame has 960 samples, but
// the ring holds 16384, so only 384 of them fit.
TEST(VoiceStep, DecodedAudioFillsOnlyTheRoomLeftInTheStream) {
  VoiceChat chat;
  VoiceInputs in = inputs(VoiceMode::Push);
  (*in.channels)[3].write.store(16000);
  tick_voice(chat, in, nullptr);  // starts the playback thread
  ASSERT_TRUE(chat.playback.has_value());
  // With neither a packet nor a next frame this asks for concealment, which yields a block without
  // any coded input.
  chat.playback->push(3, std::nullopt, std::nullopt);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The thread answers in its own time, and its audio reaches the stream only inside `tick_voice`,
  // so the loop keeps calling it for up to 5 s.
  while ((*in.channels)[3].write.load() == 16000 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    tick_voice(chat, in, nullptr);
  }
  EXPECT_EQ((*in.channels)[3].write.load(), 16384U);
  EXPECT_EQ(chat.playback->pending(3), 0U);
  EXPECT_EQ((*in.channels)[15].positional.load(), 0);
  EXPECT_EQ((*in.channels)[15].gain.load(), 1.0f);
}

TEST(VoiceStep, ASpeakerIsPlacedAboveTheKnightOrSilentWithoutOne) {
  VoiceChat chat;
  chat.starter = &ov_platform::internal::refuse_thread;
  VoiceInputs in = inputs(VoiceMode::Push);
  in.position_of = [](std::uint32_t id) -> std::optional<SpeakerPlace> {
    if (id == 5) return SpeakerPlace{1.0, 2.0, 3.0, true};
    return std::nullopt;
  };
  in.volume_of = [](std::uint32_t id) { return id == 5 ? 0.5f : -1.0f; };
  chat.inbox.push_back(received(1, 5, 0.0));
  chat.inbox.push_back(received(1, 6, 0.0));
  tick_voice(chat, in, nullptr);
  const ov_audio::voice_chat::Streams& s = *in.channels;
  // The knight stands at y = 2.0 and the voice is placed 1.6 higher.
  EXPECT_EQ(s[0].position[1].load(), 3.6);
  EXPECT_EQ(s[0].gain.load(), 0.5f);
  EXPECT_EQ(s[0].world.load(), 1);
  // Speaker 6 has no place and a negative volume: its gain is 0, but its stream stays positional.
  EXPECT_EQ(s[1].gain.load(), 0.0f);
  EXPECT_EQ(s[1].position[0].load(), 0.0);
  EXPECT_EQ(s[1].positional.load(), 1);
}

}  // namespace
}  // namespace ov_app::voice
