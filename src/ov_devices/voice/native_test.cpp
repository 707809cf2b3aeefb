#include "ov_devices/voice/native.hpp"

#include "ov_devices/testing/voice_clip.hpp"
#include "ov_devices/voice.hpp"
#include "ov_devices/voice/opus.hpp"
#include "ov_devices/voice/resample.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace ov_platform::voice {
namespace {

using testing::ScratchDir;

// SDL's disk driver reads the microphone from a file of the test's making, in real time; the capture
// format of a device without a spec of its own is 44 100 Hz mono i16.
class DiskMicrophone : public ::testing::Test {
 protected:
  void use_file(const std::filesystem::path& file) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", file.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (dir_.path() / "out.raw").c_str(), 1);
  }
  ScratchDir dir_;
};

// A thread starter that keeps the capture's body for the test to run on a thread of its own, when it chooses.
std::move_only_function<void()> held_body;
std::expected<void, std::error_code> hold_thread(std::string, std::move_only_function<void()> body) {
  held_body = std::move(body);
  return {};
}

// Takes frames for `seconds` as the voice step would, each frame of the game.
std::vector<VoiceFrame> collect(VoiceIn& in, double seconds) {
  std::vector<VoiceFrame> frames;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    while (std::optional<VoiceFrame> f = in.next_frame()) frames.push_back(std::move(*f));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return frames;
}

TEST_F(DiskMicrophone, SpeechComesOutAsNumberedOpusFramesThatStillSoundLikeIt) {
  const std::vector<float> speech = testing::speech_clip(dir_.path(), "testing the voice of the knight", native::kFallbackMicRate);
  ASSERT_GT(speech.size(), native::kFallbackMicRate) << "espeak-ng and sox (scripts/setup) make the test's speech";
  testing::write_raw_s16(dir_.path() / "mic.raw", speech);
  use_file(dir_.path() / "mic.raw");
  VoiceIn in = VoiceIn::start(std::nullopt);
  in.control().mode.store(static_cast<std::uint8_t>(CaptureMode::Always));
  const double length = static_cast<double>(speech.size()) / native::kFallbackMicRate;
  std::vector<VoiceFrame> frames = collect(in, length + 0.6);
  EXPECT_EQ(in.control().status.load(), static_cast<std::uint8_t>(CaptureStatus::Running));
  EXPECT_EQ(in.control().transmitting.load(), 1);
  EXPECT_TRUE(audio::echo_reference() != nullptr && audio::echo_reference()->active.load());
  in = VoiceIn::start(std::nullopt, &refuse_thread);  // the old capture stops first
  EXPECT_FALSE(audio::echo_reference()->active.load());
  ASSERT_GT(frames.size(), static_cast<std::size_t>(length * 50.0) - 5);
  VoiceDecoder decoder;
  std::vector<float> heard;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].seq, i);
    ASSERT_GE(frames[i].packet.size(), 1U);
    ASSERT_LE(frames[i].packet.size(), kMaxPacket);
    std::vector<float> block(kFrame);
    ASSERT_TRUE(decoder.decode(frames[i].packet, block));
    heard.insert(heard.end(), block.begin(), block.end());
  }
  EXPECT_GE(testing::envelope_correlation(speech, native::kFallbackMicRate, heard, kVoiceRate), 0.9);
  EXPECT_GE(testing::band_share(heard, kVoiceRate, 300.0, 3400.0), 0.5);
}

TEST_F(DiskMicrophone, AStopSetBeforeTheLoopEndsTheThreadAndGivesTheEchoReaderBack) {
  const std::vector<float> silence(4410, 0.0f);
  testing::write_raw_s16(dir_.path() / "mic.raw", silence);
  use_file(dir_.path() / "mic.raw");
  for (int i = 0; i < 2; ++i) {
    VoiceIn in = VoiceIn::start(std::nullopt);
    ASSERT_TRUE(testing::eventually([&] { return in.control().status.load() == 1; }));
    EXPECT_TRUE(audio::echo_reference()->active.load());
  }
  EXPECT_FALSE(audio::echo_reference()->active.load());
  // The reader is free again: a capture after these two takes it.
  EXPECT_TRUE(audio::EchoReference::get_or_create().take_reader());
  audio::EchoReference::get_or_create().return_reader();
}

// What the output tapped after the last capture let go of the echo reference is no echo of what this capture's
// microphone hears. The capture here is stopped before its loop, so it only starts and ends: any block it left
// queued is one its loop would have given the canceller.
TEST_F(DiskMicrophone, EchoBlocksQueuedBeforeACaptureStartsAreThrownAway) {
  testing::write_raw_s16(dir_.path() / "mic.raw", std::vector<float>(4410, 0.0f));
  use_file(dir_.path() / "mic.raw");
  audio::EchoReference& echo = audio::EchoReference::get_or_create();
  while (echo.try_recv()) {
  }
  audio::SampleBlock stale;
  stale.len = 256;
  stale.samples.fill(0.5f);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(echo.try_send(stale));
  std::optional<VoiceIn> in(VoiceIn::start(std::nullopt, &hold_thread));
  const std::shared_ptr<CaptureControl> control = in->shared_control();
  control->stop.store(1);
  std::thread thread(std::exchange(held_body, nullptr));
  in.reset();
  thread.join();
  EXPECT_EQ(control->status.load(), static_cast<std::uint8_t>(CaptureStatus::Running));
  EXPECT_FALSE(echo.try_recv().has_value());
  EXPECT_FALSE(echo.active.load());
}

// The thread and the stream's callbacks share the handle's control block; once the drop returns, neither holds
// it any more, and the thread's last acts (the echo reference given back, `transmitting` cleared) are done.
TEST_F(DiskMicrophone, DroppingTheHandleReturnsOnlyOnceTheThreadAndTheStreamAreGone) {
  std::vector<float> hum(3 * native::kFallbackMicRate);
  for (std::size_t i = 0; i < hum.size(); ++i) hum[i] = 0.3f * std::sin(static_cast<float>(i) * 0.05f);
  testing::write_raw_s16(dir_.path() / "mic.raw", hum);
  use_file(dir_.path() / "mic.raw");
  std::optional<VoiceIn> in(VoiceIn::start(std::nullopt));
  in->control().mode.store(static_cast<std::uint8_t>(CaptureMode::Always));
  // Frames coming out: the microphone's callbacks and the thread are both at work.
  ASSERT_TRUE(testing::eventually([&] { return in->next_frame().has_value(); }));
  const std::shared_ptr<CaptureControl> control = in->shared_control();
  ASSERT_EQ(control->transmitting.load(), 1);
  in.reset();
  EXPECT_EQ(control.use_count(), 1);
  EXPECT_EQ(control->transmitting.load(), 0);
  audio::EchoReference& echo = audio::EchoReference::get_or_create();
  EXPECT_FALSE(echo.active.load());
  EXPECT_TRUE(echo.take_reader());
  echo.return_reader();
}

}  // namespace
}  // namespace ov_platform::voice
