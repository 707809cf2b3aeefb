#include "ov_app/voice/jitter.hpp"

#include "ov_audio/voice_chat.hpp"
#include "ov_devices/testing/voice_clip.hpp"
#include "ov_devices/voice.hpp"
#include "ov_devices/voice/opus.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ov_app::voice {
namespace {

namespace pv = ov_platform::voice;
using Bytes = std::vector<std::uint8_t>;

// A speech clip coded as the capture codes it, made once for the suite.
struct Coded {
  std::vector<float> speech;  // 48 000 Hz
  std::vector<Bytes> packets;
};
const Coded& coded() {
  static const Coded made = [] {
    Coded c;
    ov_platform::testing::ScratchDir dir;
    c.speech = ov_platform::testing::speech_clip(
        dir.path(),
        "The knights rode out at dawn across the frozen river, and the wolves followed them into the pines until "
        "the bells of the village rang for the evening meal.",
        48000);
    pv::VoiceEncoder encoder;
    for (std::size_t at = 0; at + pv::kFrame <= c.speech.size(); at += pv::kFrame) {
      const auto packet = encoder.encode(std::span<const float>(c.speech).subspan(at, pv::kFrame));
      c.packets.emplace_back(packet->begin(), packet->end());
    }
    return c;
  }();
  return made;
}

struct Net {
  std::string name;
  double loss = 0.0;     // chance a frame (or a burst) is lost
  int burst = 1;         // frames lost together
  int reorder = 0;       // frames swapped with one up to this far behind
  double duplicates = 0.0;
  double jitter = 0.0;   // the extra delay's range, seconds
  double correlation = 0.9;
};

std::uint32_t step(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
double uniform(std::uint32_t& x) { return static_cast<double>(step(x) >> 8) / 16777216.0; }

struct Arrival {
  double at = 0.0;
  std::uint16_t number = 0;
};

// Plays the clip through the scripted network, the jitter buffer, a decoder per slot and a mixer that takes
// 800 samples each 1/60 s frame; counts what the buffer asked for.
struct Played {
  std::vector<float> heard;
  std::size_t concealed = 0;
  std::size_t rebuilt = 0;
  std::size_t decoded = 0;
  std::size_t lost = 0;
  bool twice = false;
};

Played run(const Net& net) {
  const Coded& c = coded();
  std::uint32_t x = 0x9E3779B9u;
  std::vector<Arrival> arrivals;
  for (std::size_t k = 0; k < c.packets.size();) {
    if (uniform(x) < net.loss) {
      k += static_cast<std::size_t>(net.burst);
      continue;
    }
    const double sent = static_cast<double>(k) * 0.02;
    arrivals.push_back({sent + 0.04 + uniform(x) * net.jitter, static_cast<std::uint16_t>(k)});
    if (uniform(x) < net.duplicates) arrivals.push_back({arrivals.back().at + 0.005, static_cast<std::uint16_t>(k)});
    ++k;
  }
  if (net.reorder > 0) {
    for (std::size_t i = 0; i + 1 < arrivals.size(); ++i) {
      if (uniform(x) < 0.2) {
        const std::size_t j = std::min(arrivals.size() - 1, i + 1 + step(x) % static_cast<std::uint32_t>(net.reorder));
        std::swap(arrivals[i].at, arrivals[j].at);
      }
    }
  }
  std::stable_sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) { return a.at < b.at; });

  Played r;
  std::vector<bool> arrived(c.packets.size(), false);
  for (const Arrival& a : arrivals) arrived[a.number] = true;
  // Losses before the first frame that came or after the last are never asked for.
  const auto first = std::find(arrived.begin(), arrived.end(), true);
  const auto last = std::find(arrived.rbegin(), arrived.rend(), true).base();
  r.lost = first < last ? static_cast<std::size_t>(std::count(first, last, false)) : 0;
  std::map<Bytes, std::size_t> copies;
  for (const Bytes& p : c.packets) ++copies[p];
  std::map<Bytes, std::size_t> played;

  auto [commands, command_end] = ov_platform::internal::make_channel<pv::VoiceOutRequest>();
  auto [answer_end, answers] = ov_platform::internal::make_channel<pv::DecodedVoice>();
  pv::VoiceOut out(std::move(commands), std::move(answers));
  auto streams = std::make_unique<ov_audio::voice_chat::Streams>();
  ov_audio::voice_chat::VoiceChatStream& stream = (*streams)[0];
  std::vector<SpeakerSlot> slots(kSlots);
  const JitterEnds ends{&out, streams->data(), streams->size()};
  pv::VoiceDecoder decoder;
  std::size_t next_arrival = 0;
  const double frame = 1.0 / 60.0;
  const double end = static_cast<double>(c.packets.size()) * 0.02 + 0.5;
  for (double now = 0.0; now < end; now += frame) {
    while (next_arrival < arrivals.size() && arrivals[next_arrival].at <= now) {
      const std::uint16_t n = arrivals[next_arrival].number;
      file_frame(slots, ends, c.packets[n], arrivals[next_arrival].at, 77, n);
      ++next_arrival;
    }
    if (slots[0].in_use) play_out(slots, ends, 0, frame * 1.5 + 0.02, now);
    while (std::optional<pv::VoiceOutRequest> cmd = command_end.try_recv()) {
      if (cmd->kind == pv::VoiceOutRequest::Kind::Reset) continue;
      if (cmd->packet) {
        ++r.decoded;
        if (++played[*cmd->packet] > copies[*cmd->packet]) r.twice = true;
      } else if (cmd->next) {
        ++r.rebuilt;
      } else {
        ++r.concealed;
      }
      answer_end.send(pv::DecodedVoice{cmd->slot, pv::native::decode_block(decoder, cmd->packet, cmd->next)});
    }
    while (std::optional<pv::DecodedVoice> block = out.poll()) stream.write_samples(block->samples);
    // The mixer takes one frame's worth; an empty ring plays silence.
    for (int i = 0; i < 800; ++i) {
      const std::uint64_t rd = stream.read.load();
      if (rd < stream.write.load()) {
        r.heard.push_back(stream.ring[rd & (ov_audio::voice_chat::kRingSize - 1)]);
        stream.read.store(rd + 1);
      } else {
        r.heard.push_back(0.0f);
      }
    }
  }
  return r;
}

TEST(VoiceNetwork, SpeechSurvivesLossReorderingDuplicatesAndJitter) {
  ASSERT_GT(coded().packets.size(), 200U) << "espeak-ng and sox (scripts/setup) make the test's speech";
  const std::vector<Net> nets = {
      {"clean", 0.0, 1, 0, 0.0, 0.0, 0.9},
      {"5 % loss", 0.05, 1, 0, 0.0, 0.0, 0.8},
      {"20 % loss", 0.20, 1, 0, 0.0, 0.0, 0.6},
      {"bursts of 3", 0.03, 3, 0, 0.0, 0.0, 0.6},
      {"reordered by 2", 0.0, 1, 2, 0.0, 0.0, 0.8},
      {"10 % duplicates", 0.0, 1, 0, 0.10, 0.0, 0.9},
      {"jitter 0 to 60 ms", 0.0, 1, 0, 0.0, 0.06, 0.8},
  };
  for (const Net& net : nets) {
    const Played r = run(net);
    EXPECT_FALSE(r.twice) << net.name;
    // Where frames come in time (late ones count as lost in play, not here): no loss is asked for twice; where
    // losses are rare, each is rebuilt from the next frame's redundancy or concealed; where they come thick,
    // the buffer may run dry first and a gap then passes as silence.
    if (net.jitter == 0.0 && net.reorder == 0) {
      EXPECT_LE(r.concealed + r.rebuilt, r.lost) << net.name;
    }
    if (net.jitter == 0.0 && net.reorder == 0 && net.loss <= 0.05 && net.burst == 1) {
      EXPECT_EQ(r.concealed + r.rebuilt, r.lost) << net.name;
    }
    const double corr = ov_platform::testing::envelope_correlation(coded().speech, 48000, r.heard, 48000);
    EXPECT_GE(corr, net.correlation) << net.name << ": decoded " << r.decoded << ", rebuilt " << r.rebuilt
                                     << ", concealed " << r.concealed << ", lost " << r.lost;
  }
}

// The CPU time this thread has used, in seconds.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A hostile host relays one speaker's frames 2,000 a second for ten seconds, numbered on from one to the next
// or at random: the speaker's queue never holds more than its 32 frames, the decoder is asked for no more
// than the speech the mixer plays (one frame each 20 ms), and filing and decoding all of it takes a small part
// of those ten seconds (measured on this thread).
TEST(VoiceNetwork, AFloodOfOneSpeakersFramesKeepsItsQueueAndItsDecodingBounded) {
  const Coded& c = coded();
  ASSERT_GT(c.packets.size(), 200U) << "espeak-ng and sox (scripts/setup) make the test's speech";
  for (const bool random_numbers : {false, true}) {
    SCOPED_TRACE(random_numbers ? "numbered at random" : "numbered in order");
    auto [commands, command_end] = ov_platform::internal::make_channel<pv::VoiceOutRequest>();
    auto [answer_end, answers] = ov_platform::internal::make_channel<pv::DecodedVoice>();
    pv::VoiceOut out(std::move(commands), std::move(answers));
    auto streams = std::make_unique<ov_audio::voice_chat::Streams>();
    ov_audio::voice_chat::VoiceChatStream& stream = (*streams)[0];
    std::vector<SpeakerSlot> slots(kSlots);
    const JitterEnds ends{&out, streams->data(), streams->size()};
    pv::VoiceDecoder decoder;
    std::uint32_t x = 0x2545F491u;
    std::uint16_t number = 0;
    std::size_t filed = 0;
    std::size_t most_queued = 0;
    std::size_t asked = 0;
    double arrival = 0.0;
    const double frame = 1.0 / 60.0;
    constexpr double kSeconds = 10.0;
    const double cpu_before = thread_seconds();
    for (double now = 0.0; now < kSeconds; now += frame) {
      for (; arrival <= now; arrival += 1.0 / 2000.0) {
        const std::uint16_t n = random_numbers ? static_cast<std::uint16_t>(step(x)) : number++;
        file_frame(slots, ends, c.packets[filed % c.packets.size()], arrival, 77, n);
        ++filed;
        most_queued = std::max(most_queued, slots[0].queue.size());
      }
      if (slots[0].in_use) play_out(slots, ends, 0, frame * 1.5 + 0.02, now);
      while (std::optional<pv::VoiceOutRequest> cmd = command_end.try_recv()) {
        if (cmd->kind == pv::VoiceOutRequest::Kind::Reset) continue;
        ++asked;
        answer_end.send(pv::DecodedVoice{cmd->slot, pv::native::decode_block(decoder, cmd->packet, cmd->next)});
      }
      while (std::optional<pv::DecodedVoice> block = out.poll()) stream.write_samples(block->samples);
      const std::uint64_t played = std::min<std::uint64_t>(stream.write.load() - stream.read.load(), 800);
      stream.read.store(stream.read.load() + played);
    }
    const double cpu = thread_seconds() - cpu_before;
    RecordProperty(random_numbers ? "cpu_seconds_random" : "cpu_seconds_in_order", std::to_string(cpu));
    std::printf("voice flood, %s: %zu frames filed in %.0f s, at most %zu queued, %zu decodes, %.3f s of CPU\n",
                random_numbers ? "numbered at random" : "numbered in order", filed, kSeconds, most_queued, asked, cpu);
    EXPECT_GE(filed, 19'900u);
    EXPECT_LE(most_queued, kMaxQueued);
    EXPECT_LE(asked, static_cast<std::size_t>(kSeconds / kFrameSeconds) + 20) << "more speech decoded than played";
    EXPECT_GT(asked, 0u);
  }
}

}  // namespace
}  // namespace ov_app::voice
