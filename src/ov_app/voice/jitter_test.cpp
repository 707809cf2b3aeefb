/*
 * Checks filing and play-out by giving `file_frame` and `play_out` chosen arrival times and
 * comparing the queues and the commands sent to playback. The rig holds the receiving end of the
 * command channel itself, so no thread decodes and no audio comes back. Each decode sent therefore
 * stays in flight and counts as 0.02 s of buffered audio, which is why a call that starts from
 * nothing stops after three frames at a target of 0.06 s. Time is an argument, so nothing sleeps.
 */
#include "ov_app/voice/jitter.hpp"

#include "ov_audio/voice_chat.hpp"
#include "ov_devices/voice.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ov_app::voice {
namespace {

namespace pv = ov_platform::voice;
using Bytes = std::vector<std::uint8_t>;

// The slots with a playback handle whose commands the test reads, and the mixer's streams.
struct Rig {
  Rig() {
    auto [sender, receiver] = ov_platform::internal::make_channel<pv::VoiceOutRequest>();
    out = pv::VoiceOut(std::move(sender));
    commands.emplace(std::move(receiver));
  }
  JitterEnds ends() { return JitterEnds{&out, streams->data(), streams->size()}; }
  // The payload is the frame number itself, low byte first (258 becomes 2, 1), so that `sent` can
  // tell which frame a command carries.
  void file(std::uint16_t number, double t, std::uint32_t speaker = 7) {
    file_frame(slots, ends(), Bytes{static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>(number >> 8)},
               t, speaker, number);
  }
  std::vector<std::uint16_t> queued(std::size_t i = 0) const {
    std::vector<std::uint16_t> n;
    for (const QueuedFrame& f : slots[i].queue) n.push_back(f.number);
    return n;
  }
  // Every command sent since the last call, as text: "R0" a reset, "D0:101" a decode of frame 101, "D0:-/102"
  // a rebuild from 102, "D0:-" a concealment.
  std::vector<std::string> sent() {
    // Reading empties the channel; several tests call this only to discard the reset that a new
    // speaker causes.
    std::vector<std::string> all;
    while (std::optional<pv::VoiceOutRequest> c = commands->try_recv()) {
      std::string s = (c->kind == pv::VoiceOutRequest::Kind::Reset ? "R" : "D") + std::to_string(c->slot);
      auto number = [](const Bytes& b) { return std::to_string(b[0] | (b[1] << 8)); };
      if (c->kind == pv::VoiceOutRequest::Kind::Decode) {
        s += ":" + (c->packet ? number(*c->packet) : "-") + (c->next ? "/" + number(*c->next) : "");
      }
      all.push_back(s);
    }
    return all;
  }
  std::vector<SpeakerSlot> slots = std::vector<SpeakerSlot>(kSlots);
  pv::VoiceOut out;
  std::optional<ov_platform::internal::Receiver<pv::VoiceOutRequest>> commands;
  std::shared_ptr<ov_audio::voice_chat::Streams> streams = std::make_shared<ov_audio::voice_chat::Streams>();
};

TEST(Jitter, FramesTwentyMillisecondsApartStartPlayingWithThreeQueued) {
  Rig rig;
  rig.file(0, 1.00);
  rig.file(1, 1.02);
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"R0"}));
  play_out(rig.slots, rig.ends(), 0, 0.0, 1.02);
  EXPECT_TRUE(rig.sent().empty());  // 2 frames cover 0.04 s of the 0.06 wanted, and the first waited 0.02 s
  rig.file(2, 1.04);
  EXPECT_NEAR(rig.slots[0].jitter, 0.0, 1e-12);
  // The first two frames were held back, not lost: all three go out in this one call.
  play_out(rig.slots, rig.ends(), 0, 0.0, 1.04);
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"D0:0", "D0:1", "D0:2"}));
  EXPECT_TRUE(rig.slots[0].playing);
  EXPECT_EQ(rig.slots[0].next, 3);
}

TEST(Jitter, TheOldestFrameThatWaitedLongEnoughStartsPlayAlone) {
  Rig rig;
  rig.file(40, 1.0);
  // The frame has waited 0.05 s and covers 0.02 s, both short of 0.06, so only the reset was sent.
  play_out(rig.slots, rig.ends(), 0, 0.0, 1.05);
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"R0"}));
  play_out(rig.slots, rig.ends(), 0, 0.0, 1.061);
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"D0:40"}));
  EXPECT_FALSE(rig.slots[0].playing);  // 41 asked for at once: the queue ran empty
}

// Nothing is played here, so there is no play point and no frame counts as late; order, duplicates
// and the limit of 32 alone decide.
TEST(Jitter, FilingKeepsNumberOrderAndDropsDuplicatesLateFramesAndTheOldest) {
  struct Case {
    std::string name;
    std::vector<std::uint16_t> filed;
    std::vector<std::uint16_t> queue;
  };
  std::vector<std::uint16_t> thirty_three;
  for (std::uint16_t n = 0; n < 33; ++n) thirty_three.push_back(n);
  const std::vector<Case> cases = {
      {"10, 12, 11", {10, 12, 11}, {10, 11, 12}},
      {"11 twice", {10, 11, 11, 12}, {10, 11, 12}},
      {"33 frames", thirty_three, std::vector<std::uint16_t>(thirty_three.begin() + 1, thirty_three.end())},
      {"across the wrap", {65534, 1, 65535, 0}, {65534, 65535, 0, 1}},
  };
  for (const Case& c : cases) {
    Rig rig;
    double t = 1.0;
    for (const std::uint16_t n : c.filed) rig.file(n, t += 0.001);
    EXPECT_EQ(rig.queued(), c.queue) << c.name;
  }
}

TEST(Jitter, FramesUpTo999BeforeThePlayPointAreLateButOneThousandBeforeIsFiled) {
  Rig rig;
  rig.file(1, 1.0);
  SpeakerSlot& s = rig.slots[0];
  s.queue.clear();
  s.playing = true;
  // Against 2000, number 1001 wraps to 64537 and is refused, while 1000 gives 64536, just under
  // the limit, and is filed.
  s.next = 2000;
  rig.file(2005, 1.1);
  for (std::uint16_t n = 1001; n <= 1999; ++n) rig.file(n, 1.2);
  EXPECT_EQ(rig.queued(), (std::vector<std::uint16_t>{2005}));
  rig.file(1000, 1.3);
  EXPECT_EQ(rig.queued(), (std::vector<std::uint16_t>{1000, 2005}));
  EXPECT_EQ(s.last_heard, 1.3);
}

TEST(Jitter, AMissingFrameIsRebuiltFromTheNextOneWhichThenPlays) {
  Rig rig;
  rig.file(100, 1.0);
  SpeakerSlot& s = rig.slots[0];
  s.playing = true;
  // Play is set to expect 101, which never comes. The arrivals at one instant raise the estimate a
  // little, but the delay stays at its minimum of 0.06 s, so three commands are due.
  s.next = 101;
  s.queue.clear();
  rig.file(102, 1.0);
  rig.file(103, 1.0);
  rig.sent();
  play_out(rig.slots, rig.ends(), 0, 0.0, 1.0);
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"D0:-/102", "D0:102", "D0:103"}));
}

TEST(Jitter, ATooLongQueueCatchesUpToThePlayDelay) {
  Rig rig;
  // These 31 frames stay under the queue's limit, so whatever disappears is dropped by the
  // catch-up.
  for (std::uint16_t n = 100; n <= 130; ++n) rig.file(n, 1.0);
  rig.slots[0].jitter = 0.0;  // all at once would have raised it; the case is per = 0.06
  rig.sent();
  play_out(rig.slots, rig.ends(), 0, 0.0, 1.0);
  // The last number is 130 and 3 are kept back, so play starts at 127. Three frames fill the 0.06
  // s and 130 waits for a later call.
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"D0:127", "D0:128", "D0:129"}));
  EXPECT_EQ(rig.queued(), (std::vector<std::uint16_t>{130}));
}

TEST(Jitter, AShortPauseWhileAudioIsQueuedIsConcealedFrameByFrame) {
  Rig rig;
  rig.file(54, 1.0);
  SpeakerSlot& s = rig.slots[0];
  // Only the last played number is set, as after a pause: 54 lies 4 ahead, within the 5 that may
  // be bridged.
  s.played = 50;
  rig.sent();
  (*rig.streams)[0].write.store(1920);  // 40 ms still to be heard
  play_out(rig.slots, rig.ends(), 0, 0.0, 1.0);
  // The target is 0.06 s: 0.04 are queued, so one frame is due; it continues the old stream with 51.
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"D0:-"}));
  (*rig.streams)[0].write.store(0);
  rig.out = pv::VoiceOut();  // nothing in flight any more
  rig.slots[0].playing = true;
  // With nothing buffered three frames are due: 52 concealed, 53 rebuilt from 54, then 54 itself.
  // The new handle does not lead to the rig's channel, so the slot is checked instead of the
  // commands.
  play_out(rig.slots, rig.ends(), 0, 0.0, 1.0);
  EXPECT_TRUE(rig.slots[0].queue.empty());
  EXPECT_EQ(s.played, 54);
}

TEST(Jitter, ASilentSpeakerIsFreedAfterTenSecondsAndResetWhenBack) {
  Rig rig;
  rig.file(1, 1.0);
  // Plays the only frame, since a slot with a queue that is not empty is never freed, however long
  // the silence.
  play_out(rig.slots, rig.ends(), 0, 0.0, 1.1);
  rig.sent();
  // Exactly 10 s after the last frame is not yet more than 10 s.
  play_out(rig.slots, rig.ends(), 0, 0.0, 11.0);
  EXPECT_TRUE(rig.slots[0].in_use);
  play_out(rig.slots, rig.ends(), 0, 0.0, 11.5);
  EXPECT_FALSE(rig.slots[0].in_use);
  // The same speaker returns as a new one: slot 0 is taken again and its decoder reset.
  rig.file(400, 12.0);
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"R0"}));
}

TEST(Jitter, FifteenSpeakersTakeSlotsZeroToFourteenAndASixteenthIsDropped) {
  Rig rig;
  for (std::uint32_t p = 0; p < 16; ++p) rig.file(5, 1.0, 100 + p);
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(rig.slots[i].speaker, 100 + i);
  EXPECT_FALSE(rig.slots[15].in_use);
  // One reset for each slot taken; the sixteenth speaker caused no command.
  EXPECT_EQ(rig.sent().size(), 15U);
}

// From 0 a deviation of 0.03 s moves the estimate to 0.001875. Three times that plus 0.03 is still
// below 0.06, so one late frame does not lengthen the delay.
TEST(Jitter, IrregularArrivalsRaiseTheJitterEstimate) {
  Rig rig;
  rig.file(0, 1.00);
  rig.file(1, 1.05);  // 30 ms late
  EXPECT_NEAR(rig.slots[0].jitter, 0.03 * 0.0625, 1e-12);
  rig.file(9, 1.10);  // a jump of 8: the estimate stays
  EXPECT_NEAR(rig.slots[0].jitter, 0.03 * 0.0625, 1e-12);
}

}  // namespace
}  // namespace ov_app::voice
