/*
 * Checks the capture pieces on a single thread with made-up samples, so no device, codec or timing
 * is involved. The callback tests feed buffers in and drain the queue to see the mono blocks; the
 * echo test plays a reference that outruns the microphone. The gate tests drive frames of a chosen
 * level through a small fixture that records the sequence numbers handed to the encoder, and
 * compare these with the expected runs.
 */
#include "ov_devices/voice/capture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace ov_platform::voice {
namespace {

// Empties the queue from the test's own thread, which is producer and consumer in turn; the blocks
// come out in the order they were offered.
std::vector<audio::SampleBlock> drain(BlockQueue& queue) {
  std::vector<audio::SampleBlock> blocks;
  audio::SampleBlock b;
  while (queue.take(b)) blocks.push_back(b);
  return blocks;
}

TEST(MicCallback, ConvertsEachFormatAndAveragesTheChannels) {
  BlockQueue queue;
  Parker wake;
  MicCallback stereo(&queue, &wake, 2);
  // The first pair averages to 0 and the second to 32767/32768, which shows that the mean is taken
  // after the conversion to float.
  const std::vector<std::int16_t> i16 = {16384, -16384, 32767, 32767};
  stereo.on_data<std::int16_t>(i16);
  MicCallback mono(&queue, &wake, 1);
  const std::vector<std::uint8_t> u8 = {0, 128, 255};
  mono.on_data<std::uint8_t>(u8);
  const std::vector<std::int8_t> i8 = {-128, 127};
  mono.on_data<std::int8_t>(i8);
  const std::vector<std::uint16_t> u16 = {0, 65535};
  mono.on_data<std::uint16_t>(u16);
  const std::vector<std::int32_t> i32 = {-2147483647 - 1, 1073741824};
  mono.on_data<std::int32_t>(i32);
  // 2.5 lies outside -1..1 and must come through unchanged, as the conversion does not clamp.
  const std::vector<double> f64 = {0.1, 2.5};
  mono.on_data<double>(f64);
  // One row per `on_data` call: a call's last, partly filled block is offered at its end, so six
  // short buffers give six blocks.
  const std::vector<std::vector<float>> want = {
      {0.0f, 32767.0f / 32768.0f}, {-1.0f, 0.0f, 0.9921875f}, {-1.0f, 127.0f / 128.0f},
      {-1.0f, 32767.0f / 32768.0f}, {-1.0f, 0.5f},             {static_cast<float>(0.1), 2.5f},
  };
  const std::vector<audio::SampleBlock> blocks = drain(queue);
  ASSERT_EQ(blocks.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(blocks[i].len, want[i].size()) << i;
    for (std::size_t k = 0; k < want[i].size(); ++k) EXPECT_EQ(blocks[i].samples[k], want[i][k]) << i << " " << k;
  }
  EXPECT_NEAR(blocks[0].samples[1], 0.9999695f, 1e-7f);
}

TEST(MicCallback, CutsWholeFramesIntoBlocksOfUpTo256AndWakesOnce) {
  struct Case {
    std::string name;
    std::size_t channels;
    std::size_t samples;
    std::vector<std::uint16_t> lengths;
  };
  // 600 frames are cut into 256 + 256 + 88. Seven samples on two channels make three frames, and
  // the odd sample is left out. A buffer without a whole frame queues nothing but still wakes the
  // thread once.
  const std::vector<Case> cases = {
      {"600 frames", 1, 600, {256, 256, 88}},
      {"7 samples on 2 channels", 2, 7, {3}},
      {"no whole frame", 2, 1, {}},
      {"0 channels as mono", 0, 5, {5}},
  };
  for (const Case& c : cases) {
    BlockQueue queue;
    Parker wake;
    MicCallback callback(&queue, &wake, c.channels);
    const std::vector<float> buffer(c.samples, 0.25f);
    callback.on_data<float>(buffer);
    std::vector<std::uint16_t> lengths;
    for (const audio::SampleBlock& b : drain(queue)) lengths.push_back(b.len);
    EXPECT_EQ(lengths, c.lengths) << c.name;
    EXPECT_EQ(wake.wakes(), 1U) << c.name;
  }
}

TEST(BlockQueue, DropsBlocksPastItsRoomUntilDrained) {
  BlockQueue queue;
  audio::SampleBlock block;
  block.len = 1;
  for (std::size_t i = 0; i < BlockQueue::kCapacity; ++i) EXPECT_TRUE(queue.offer(block));
  EXPECT_FALSE(queue.offer(block));
  audio::SampleBlock out;
  // One take makes room for exactly one more block, which lands in slot 0 again (256 % 256), so
  // the ring is full once more when drained.
  EXPECT_TRUE(queue.take(out));
  EXPECT_TRUE(queue.offer(block));
  EXPECT_EQ(drain(queue).size(), BlockQueue::kCapacity);
}

// A far end that plays faster than the microphone delivers (768 samples of reference for each microphone block
// of 480), with a stretch where the microphone stalls altogether: after every iteration the buffer holds at most
// 3 840 samples, and they are the newest the far end sent, so the canceller's blocks never fall behind it.
TEST(EchoBuffer, AReferenceRunningAheadOfTheMicrophoneKeepsOnlyItsNewestSamples) {
  EchoBuffer echo;
  // The count ends at 300 * 768 = 230 400, far below 2^24, so each index is exact as a float and
  // can be compared for equality.
  float sent = 0.0f;    // each reference sample is its own index in the far end's stream
  float given = -1.0f;  // the newest sample the canceller had
  std::size_t cuts = 0;
  std::array<float, kBlock> block{};
  for (int iteration = 0; iteration < 300; ++iteration) {
    for (int i = 0; i < 768; ++i) echo.input().push_back(sent++);
    const bool stalled = iteration >= 100 && iteration < 120;
    if (!stalled) {
      ASSERT_TRUE(echo.take_block(block)) << iteration;
      for (std::size_t i = 0; i < kBlock; ++i) ASSERT_EQ(block[i], block[0] + static_cast<float>(i)) << iteration;
      // A cut may skip samples but must not repeat any, so a block starts after the last sample
      // given. Starting `given` at -1 lets the first block begin at index 0.
      ASSERT_GT(block[0], given) << iteration;
      given = block[kBlock - 1];
    }
    const std::size_t before = echo.samples().size();
    echo.cap();
    const std::span<const float> held = echo.samples();
    ASSERT_LE(held.size(), EchoBuffer::kMax) << iteration;
    if (before > EchoBuffer::kMax) {
      ASSERT_EQ(held.size(), EchoBuffer::kKept) << iteration;
      ++cuts;
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
      // The newest sample sent is `sent - 1`, so this holds only if the buffer is an unbroken run
      // ending there; a cut at the wrong end would fail it.
      ASSERT_EQ(held[i], sent - static_cast<float>(held.size() - i)) << iteration << " " << i;
    }
  }
  // With the microphone running the buffer gains 768 - 480 = 288 an iteration and passes 3 840 on
  // the seventh after a cut (1 920 + 2 016 = 3 936). During the stall it gains 768, and the third
  // iteration passes it (4 224).
  EXPECT_GE(cuts, 40U);

  // The cut counts from more than 3 840; a buffer short of a block gives none and keeps what it has.
  const std::vector<std::pair<std::size_t, std::size_t>> sizes = {{0, 0}, {479, 479}, {3840, 3840}, {3841, 1920}};
  for (const auto& [held, kept] : sizes) {
    EchoBuffer e;
    e.input().assign(held, 0.25f);
    if (held < kBlock) {
      EXPECT_FALSE(e.take_block(block)) << held;
    }
    e.cap();
    EXPECT_EQ(e.samples().size(), kept) << held;
  }
}

// Samples of 1 and -1 have a mean square of 1, whose logarithm is 0. Samples of 1e-6 give 1e-12,
// below the 1e-9 floor, so they count as silence.
TEST(FrameLevel, SilenceIsMinus90AndFullScaleIs0) {
  EXPECT_EQ(frame_level_db(std::vector<float>(kFrame, 0.0f)), -90.0f);
  std::vector<float> full(kFrame);
  for (std::size_t i = 0; i < kFrame; ++i) full[i] = i % 2 == 0 ? 1.0f : -1.0f;
  EXPECT_EQ(frame_level_db(full), 0.0f);
  EXPECT_EQ(frame_level_db(std::vector<float>(kFrame, 1e-6f)), -90.0f);
}

// A frame of constant samples at `db` (its level to float precision).
std::vector<float> at_db(float db) { return std::vector<float>(kFrame, std::pow(10.0f, db / 20.0f)); }

// Ties a gate to its control block. `sent` grows over all frames until a test clears it, so
// expected ranges include what was sent earlier.
struct Gate {
  CaptureControl control;
  FrameGate gate;
  std::vector<std::uint16_t> sent;
  void frame(float db) {
    gate.decide(at_db(db), control, [&](std::uint16_t seq, std::span<const float> f) {
      EXPECT_EQ(f.size(), kFrame);
      sent.push_back(seq);
    });
  }
  void mode(CaptureMode m, float threshold = 0.0f) {
    control.mode.store(static_cast<std::uint8_t>(m));
    control.threshold_db.store(threshold);
  }
};

// Both ends are included. `to` must be below 65535, because the 16-bit counter would wrap to 0
// before it could pass that value.
std::vector<std::uint16_t> range(std::uint16_t from, std::uint16_t to) {
  std::vector<std::uint16_t> r;
  for (std::uint16_t s = from; s <= to; ++s) r.push_back(s);
  return r;
}

TEST(FrameGate, AlwaysSendsEveryFrameNumberedFromZero) {
  Gate g;
  g.mode(CaptureMode::Always);
  for (int i = 0; i < 5; ++i) g.frame(-80.0f);
  EXPECT_EQ(g.sent, range(0, 4));
  EXPECT_EQ(g.control.transmitting.load(), 1);
}

TEST(FrameGate, GatedSendsThreePreRollFramesAndFifteenOfHangOver) {
  Gate g;
  g.mode(CaptureMode::Gated, -40.0f);
  for (int i = 0; i < 10; ++i) g.frame(-60.0f);  // frames 0..9 below
  EXPECT_TRUE(g.sent.empty());
  EXPECT_EQ(g.gate.preroll(), 3U);
  EXPECT_EQ(g.control.transmitting.load(), 0);
  // Of the ten quiet frames the newest three, 7 to 9, are still held. This one releases them and
  // sets the hang-over to 15, which frames 11 to 25 use up.
  g.frame(-30.0f);  // frame 10
  EXPECT_EQ(g.sent, range(7, 10));
  EXPECT_EQ(g.control.transmitting.load(), 1);
  for (int i = 0; i < 16; ++i) g.frame(-60.0f);  // frames 11..26
  EXPECT_EQ(g.sent, range(7, 25));
  EXPECT_EQ(g.gate.preroll(), 1U);  // the 16th frame below (26) is kept back
  EXPECT_EQ(g.control.transmitting.load(), 0);
  EXPECT_EQ(g.gate.seq(), 27U);
}

TEST(FrameGate, AFrameExactlyAtTheThresholdIsSpeech) {
  Gate g;
  // The threshold is the measured level rather than -40 itself, since rounding in the power and
  // the logarithm could put the frame slightly below.
  const float level = frame_level_db(at_db(-40.0f));
  g.mode(CaptureMode::Gated, level);
  g.frame(-40.0f);
  EXPECT_EQ(g.sent, range(0, 0));
}

TEST(FrameGate, MuteSendsNothingButStillMeasuresAndNumbers) {
  Gate g;
  g.mode(CaptureMode::Mute);
  g.frame(-20.0f);
  EXPECT_NEAR(g.control.level_db.load(), -20.0f, 0.01f);
  g.control.mode.store(7);  // an unknown mode acts as Mute
  g.frame(-30.0f);
  EXPECT_NEAR(g.control.level_db.load(), -30.0f, 0.01f);
  EXPECT_TRUE(g.sent.empty());
  EXPECT_EQ(g.gate.preroll(), 0U);
  EXPECT_EQ(g.gate.seq(), 2U);
}

TEST(FrameGate, ModeSwitchesClearOrSendTheKeptBackFrames) {
  Gate g;
  g.mode(CaptureMode::Gated, -40.0f);
  for (int i = 0; i < 4; ++i) g.frame(-60.0f);  // 0..3, keeps 1..3
  g.mode(CaptureMode::Mute);
  // Muting drops the held frames 1 to 3, so sound from before the mute is not sent once the gate
  // opens again.
  g.frame(-60.0f);  // 4, clears the pre-roll
  g.mode(CaptureMode::Gated, -40.0f);
  g.frame(-30.0f);  // 5: only itself
  EXPECT_EQ(g.sent, range(5, 5));
  for (int i = 0; i < 20; ++i) g.frame(-60.0f);  // 6..25: 6..20 hang over, 21..25 keep 23..25
  g.sent.clear();
  // The held frames go out in this mode too, ahead of the current one, though no frame reached the
  // threshold.
  g.mode(CaptureMode::Always);
  g.frame(-60.0f);  // 26 after the kept-back 23..25
  EXPECT_EQ(g.sent, range(23, 26));
}

TEST(FrameGate, SequenceNumbersWrapAt65536) {
  Gate g;
  g.mode(CaptureMode::Mute);
  // These muted frames use up numbers 0 to 65534 without being sent or held, so the next two get
  // 65535 and 65536 & 0xFFFF = 0.
  for (int i = 0; i < 65535; ++i) g.frame(-90.0f);
  g.mode(CaptureMode::Always);
  g.frame(-90.0f);
  g.frame(-90.0f);
  EXPECT_EQ(g.sent, (std::vector<std::uint16_t>{65535, 0}));
}

}  // namespace
}  // namespace ov_platform::voice
