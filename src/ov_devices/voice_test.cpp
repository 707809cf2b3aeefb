/*
 * Tests the voice path at three levels: the requests `VoiceOut` puts on its channel, the codec
 * wrappers and the link message by themselves, and the running playback thread. Several thread
 * tests push packets from `encode_tone`, gather the results with `answers` and compare them with a
 * `VoiceDecoder` of their own. A decoder's output depends on what it decoded before, so that
 * second decoder must be taken through the matching sequence for the samples to agree bit for bit.
 */
#include "ov_devices/voice.hpp"

#include "ov_devices/voice/opus.hpp"

#include "ov_net/codec/messages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace ov_platform::voice {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(VoiceOut, PlaySendsEachFormUnchanged) {
  auto [sender, receiver] = make_channel<VoiceOutRequest>();
  VoiceOut out(std::move(sender));
  const Bytes a{1, 2, 3};
  const Bytes b{9};
  const Bytes empty;
  out.push(0, a, std::nullopt);
  out.push(1, std::nullopt, b);
  out.push(2, std::nullopt, std::nullopt);
  // A packet of no bytes is still a packet: it must arrive as an empty vector, distinct from the
  // missing one above.
  out.push(3, empty, std::nullopt);
  out.reset(15);
  const std::vector<VoiceOutRequest> expected = {
      {VoiceOutRequest::Kind::Decode, 0, a, std::nullopt},
      {VoiceOutRequest::Kind::Decode, 1, std::nullopt, b},
      {VoiceOutRequest::Kind::Decode, 2, std::nullopt, std::nullopt},
      {VoiceOutRequest::Kind::Decode, 3, Bytes{}, std::nullopt},
      {VoiceOutRequest::Kind::Reset, 15, std::nullopt, std::nullopt},
  };
  for (const auto& e : expected) EXPECT_EQ(receiver.try_recv(), e);
  // Five calls make five requests and nothing more.
  EXPECT_EQ(receiver.try_recv(), std::nullopt);
}

// Slots run from 0 to 15, so 16 is the first one refused; neither the reset nor the push may reach
// the channel.
TEST(VoiceOut, SlotsPastTheSixteenthAreDropped) {
  auto [sender, receiver] = make_channel<VoiceOutRequest>();
  VoiceOut out(std::move(sender));
  out.reset(16);
  out.push(99, Bytes{1}, std::nullopt);
  EXPECT_EQ(receiver.try_recv(), std::nullopt);
}

// There is nothing to compare here: the test passes when the calls return, first on a handle with
// no channel, then on one whose receiver has been destroyed.
TEST(VoiceOut, WithoutPlaybackOrAfterItEndedCommandsVanish) {
  VoiceOut idle;
  idle.reset(0);
  idle.push(0, Bytes{1}, std::nullopt);
  auto [sender, receiver] = make_channel<VoiceOutRequest>();
  VoiceOut out(std::move(sender));
  { auto gone = std::move(receiver); }
  out.push(0, Bytes{1}, std::nullopt);
  out.reset(0);
}

}  // namespace
}  // namespace ov_platform::voice

namespace ov_platform::voice {
namespace {

// A voiced frame: a few harmonics of `pitch` Hz, starting at sample `at`.
std::vector<float> tone(float pitch, std::size_t at = 0) {
  std::vector<float> f(kFrame);
  for (std::size_t i = 0; i < kFrame; ++i) {
    const float t = static_cast<float>(at + i) / 48000.0f;
    f[i] = 0.3f * std::sin(6.2831853f * pitch * t) + 0.15f * std::sin(6.2831853f * 2.0f * pitch * t) +
           0.08f * std::sin(6.2831853f * 3.0f * pitch * t);
  }
  return f;
}

// One encoder makes all the packets, and `at` moves on by a frame each time, so they form one
// continuous tone as a speaker's packets would. Each packet is copied out at once, because
// `encode` returns a view of a buffer that the next call overwrites.
std::vector<Bytes> encode_tone(std::size_t frames) {
  VoiceEncoder encoder;
  std::vector<Bytes> packets;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto packet = encoder.encode(tone(180.0f, i * kFrame));
    EXPECT_TRUE(packet.has_value());
    packets.emplace_back(packet->begin(), packet->end());
  }
  return packets;
}

// Polls until `n` answers came (or 5 s passed).
std::vector<DecodedVoice> answers(VoiceOut& out, std::size_t n) {
  std::vector<DecodedVoice> got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < n && std::chrono::steady_clock::now() < until) {
    if (std::optional<DecodedVoice> a = out.poll()) {
      got.push_back(std::move(*a));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // May hold fewer than `n` after the timeout, so a test must check the size before it indexes the
  // result.
  return got;
}

// The sum of squares, not the mean: a frame of `tone` comes to roughly 57, a silent one to 0.
float energy(std::span<const float> x) {
  float e = 0.0f;
  for (const float s : x) e += s * s;
  return e;
}

TEST(VoiceCodec, AFrameOfZerosMakesAPacketThatDecodesTo960Samples) {
  VoiceEncoder encoder;
  const std::vector<float> zeros(kFrame, 0.0f);
  const auto packet = encoder.encode(zeros);
  ASSERT_TRUE(packet.has_value());
  EXPECT_GE(packet->size(), 1U);
  EXPECT_LE(packet->size(), kMaxPacket);
  VoiceDecoder decoder;
  // Filled with ones so that a decoder which wrote nothing would leave an energy of 960 and fail
  // the check below.
  std::vector<float> out(kFrame, 1.0f);
  EXPECT_TRUE(decoder.decode(*packet, out));
  EXPECT_LT(energy(out), 1e-6f);
}

TEST(VoiceCodec, TheLinkMessageIsKind15TheSequenceLowByteFirstThenThePacket) {
  const Bytes packet(80, 0x5A);
  ov_net::codec::Bytes message;
  ov_net::codec::encode_message(ov_net::codec::client::Speak{0x1234, packet}, message);
  // One byte of kind, two of sequence and 80 of packet; no length is sent.
  ASSERT_EQ(message.size(), 83U);
  EXPECT_EQ(message[0], 15);
  EXPECT_EQ(message[1], 0x34);
  EXPECT_EQ(message[2], 0x12);
  EXPECT_TRUE(std::equal(packet.begin(), packet.end(), message.begin() + 3));
}

TEST(VoicePlayback, AnswersEachDecodeWith960SamplesInOrder) {
  const std::vector<Bytes> packets = encode_tone(6);
  VoiceOut out = VoiceOut::start();
  out.push(0, std::nullopt, std::nullopt);  // an empty slot: a new decoder, one concealment
  out.reset(1);                             // an empty slot's reset: no answer
  out.push(1, packets[0], std::nullopt);
  out.push(1, packets[1], packets[3]);      // both: the packet alone is decoded
  out.push(1, std::nullopt, packets[3]);    // the missing third frame from the fourth's redundancy
  out.push(1, packets[3], std::nullopt);
  // Counted before the first poll: every push is still expected here, however far the thread has
  // got, and the reset on slot 1 adds nothing.
  EXPECT_EQ(out.pending(0), 1U);
  EXPECT_EQ(out.pending(1), 4U);
  const std::vector<DecodedVoice> got = answers(out, 5);
  ASSERT_EQ(got.size(), 5U);
  const std::vector<std::size_t> slots = {0, 1, 1, 1, 1};
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].slot, slots[i]);
    EXPECT_EQ(got[i].samples.size(), kFrame);
  }
  // A new decoder has no past sound to extend, so its concealment is pure silence.
  EXPECT_EQ(energy(got[0].samples), 0.0f);
  // The same sequence on a decoder of our own gives the same blocks, bit for bit.
  VoiceDecoder twin;
  std::vector<float> block(kFrame);
  ASSERT_TRUE(twin.decode(packets[0], block));
  EXPECT_EQ(block, got[1].samples);
  ASSERT_TRUE(twin.decode(packets[1], block));
  EXPECT_EQ(block, got[2].samples);
  // The third frame's own packet was never pushed. Agreement here shows that the thread rebuilt it
  // from the fourth packet, and the energy check below that the result is sound rather than
  // silence.
  ASSERT_TRUE(twin.decode_fec(packets[3], block));
  EXPECT_EQ(block, got[3].samples);
  EXPECT_GT(energy(got[3].samples), 1.0f);
  EXPECT_EQ(out.pending(0), 0U);
  EXPECT_EQ(out.pending(1), 0U);
  EXPECT_EQ(out.poll(), std::nullopt);
}

TEST(VoicePlayback, AResetStartsTheSlotOnAFreshDecoder) {
  const std::vector<Bytes> packets = encode_tone(3);
  VoiceOut out = VoiceOut::start();
  out.push(2, packets[0], std::nullopt);
  out.push(2, packets[1], std::nullopt);
  out.reset(2);
  // The same packet as just before the reset, so only the decoder's history can make the two
  // answers differ.
  out.push(2, packets[1], std::nullopt);
  const std::vector<DecodedVoice> got = answers(out, 3);
  ASSERT_EQ(got.size(), 3U);
  VoiceDecoder fresh;
  std::vector<float> block(kFrame);
  ASSERT_TRUE(fresh.decode(packets[1], block));
  EXPECT_EQ(got[2].samples, block);
  // Without this the test would prove little: it shows that having decoded packet 0 first does
  // change what packet 1 gives.
  EXPECT_NE(got[1].samples, block);
}

// A packet the decoder refuses still gets its answer, one frame of concealment, so four pushes
// give four blocks and the slot carries on with the same decoder.
TEST(VoicePlayback, BadPacketsAreConcealedAndTheNextGoodOneDecodes) {
  const std::vector<Bytes> packets = encode_tone(2);
  // 0xFF: a code-3 packet without its frame count byte. 0x10: one SILK frame of 40 ms, too long for 960.
  const Bytes corrupt = {0xFF};
  const Bytes forty_ms = {0x10, 0x8A, 0x13, 0x55, 0x21, 0x09, 0x77};
  VoiceOut out = VoiceOut::start();
  out.push(4, packets[0], std::nullopt);
  out.push(4, corrupt, std::nullopt);
  out.push(4, forty_ms, std::nullopt);
  out.push(4, packets[1], std::nullopt);
  const std::vector<DecodedVoice> got = answers(out, 4);
  ASSERT_EQ(got.size(), 4U);
  VoiceDecoder twin;
  std::vector<float> block(kFrame);
  ASSERT_TRUE(twin.decode(packets[0], block));
  EXPECT_FALSE(twin.decode(corrupt, block));
  EXPECT_FALSE(twin.decode(forty_ms, block));
  // Cleared so that the comparison sees only what `conceal` writes, not leftovers of the refused
  // packets.
  std::fill(block.begin(), block.end(), 0.0f);
  ASSERT_TRUE(twin.conceal(block));
  EXPECT_EQ(got[1].samples, block);
  std::fill(block.begin(), block.end(), 0.0f);
  ASSERT_TRUE(twin.conceal(block));
  EXPECT_EQ(got[2].samples, block);
  // The good packet must follow both concealments here too, since they have moved the decoder's
  // state on.
  ASSERT_TRUE(twin.decode(packets[1], block));
  EXPECT_EQ(got[3].samples, block);
}

TEST(VoicePlayback, PendingCountsFollowTheAnswersAndNeverGoBelowZero) {
  VoiceOut out = VoiceOut::start();
  for (int i = 0; i < 10; ++i) out.push(3, std::nullopt, std::nullopt);
  EXPECT_EQ(out.pending(3), 10U);
  EXPECT_EQ(answers(out, 10).size(), 10U);
  // Taking the ten answers brings the count back to 0; the further poll finds nothing and must not
  // lower it again.
  EXPECT_EQ(out.pending(3), 0U);
  EXPECT_EQ(out.poll(), std::nullopt);
  EXPECT_EQ(out.pending(3), 0U);
}

TEST(VoicePlayback, DroppingTheHandleFinishesWhatIsQueued) {
  const std::vector<Bytes> packets = encode_tone(4);
  VoiceOut out = VoiceOut::start();
  // Spreads the 40 requests over all 16 slots: slots 0 to 7 get three each, slots 8 to 15 two.
  for (int i = 0; i < 40; ++i) out.push(static_cast<std::size_t>(i % 16), packets[static_cast<std::size_t>(i % 4)], std::nullopt);
  out = VoiceOut();  // returns once the thread has decoded all 40 and ended
  EXPECT_EQ(out.poll(), std::nullopt);
}

// `refuse_thread` stands in for a failed thread start. Both pushes, with and without a packet,
// raise the count, the reset does not, and with no answers to take the count stays at 2.
TEST(VoicePlayback, WithoutAThreadRequestsCountButNothingAnswers) {
  VoiceOut out = VoiceOut::start(&refuse_thread);
  out.push(5, Bytes{1, 2}, std::nullopt);
  out.push(5, std::nullopt, std::nullopt);
  out.reset(5);
  EXPECT_EQ(out.pending(5), 2U);
  EXPECT_EQ(out.poll(), std::nullopt);
}

}  // namespace
}  // namespace ov_platform::voice
