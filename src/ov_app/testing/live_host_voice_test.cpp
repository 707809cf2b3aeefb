// The stand-in's game host carrying voice between teammates over the game's own link: a member's Speak reaches
// every other member as Voice, with its id, number and bytes as sent, and never comes back to its sender, the
// game's snapshots that go out meanwhile included; and a joiner's ten seconds of speech, fifty frames a second,
// is relayed whole and decoded and mixed by the host player's voice step.
#include "ov_app/online/link.hpp"
#include "ov_app/online/servers.hpp"
#include "ov_app/testing/link_member.hpp"
#include "ov_devices/voice.hpp"
#include "ov_devices/voice/opus.hpp"
#include "ov_host/game/live_host.hpp"
#include "ov_app/voice/chat.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_host/serve/test_ca.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace ov_app::testing {
namespace {

using ov_host::account::AccountService;
using ov_host::game::LiveHost;

namespace codec = ov_net::codec;
using Clock = std::chrono::steady_clock;

const ov_host::serve::TestCa& voice_ca() {
  static const ov_host::serve::TestCa made;
  return made;
}

// 20 ms Opus frames of a 220 Hz tone, coded as the capture codes speech.
std::vector<codec::Bytes> tone_frames(std::size_t count) {
  ov_platform::voice::VoiceEncoder encoder;
  std::vector<codec::Bytes> out;
  std::vector<float> samples(ov_platform::voice::kFrame);
  for (std::size_t f = 0; f < count; ++f) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double t = static_cast<double>(f * samples.size() + i) / 48000.0;
      samples[i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 220.0 * t));
    }
    const auto packet = encoder.encode(samples);
    if (!packet) return {};
    out.emplace_back(packet->begin(), packet->end());
  }
  return out;
}

// A member on the game's link: the voice it heard, each frame with when it came.
struct VoiceMember : LinkMember {
  struct Heard {
    codec::host::Voice voice;
    Clock::time_point at;
  };
  std::size_t snapshot_parts = 0;
  std::vector<Heard> heard;
  Clock::time_point pinged{};
  std::uint32_t pings = 0;

  VoiceMember(const LiveHost& host, bool transport) : LinkMember(host, voice_ca().root_pem(), transport) {}

  void take() {
    // Pings as a client does once welcomed, sending something every tick: the stand-in's WebSocket reads the
    // last message of a burst once another comes. (Before its Welcome a client sends its Hello alone: over
    // WebTransport a ping's datagram would overtake the Hello on its stream.)
    if (id != 0 && Clock::now() - pinged > std::chrono::milliseconds(50)) {
      pinged = Clock::now();
      send(codec::client::Ping{++pings});
    }
    poll([&](codec::ServerMessage& decoded) {
      if (std::holds_alternative<codec::host::SnapshotPart>(decoded)) {
        ++snapshot_parts;
      } else if (auto* voice = std::get_if<codec::host::Voice>(&decoded)) {
        heard.push_back({std::move(*voice), Clock::now()});
      }
    });
  }

  template <typename Done>
  bool until(Done done, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    return take_until([&] { take(); }, done, wait, std::chrono::milliseconds(1));
  }

  bool hello(const std::string& pass) {
    if (!until([&] { return opened; })) return false;
    codec::client::Hello join;
    join.pass = codec::Secret(pass);
    send(join);
    return until([&] { return id != 0; });
  }
};

LiveHost::Options voice_options() {
  LiveHost::Options options;
  options.take_pass = AccountService::plain_pass;
  return options;
}

// Each member's Speak goes to the two others as Voice, unchanged, and to nobody else; the host ticks and sends
// its snapshots all along, and no frame waiting among them is dropped for a newer snapshot.
TEST(LiveHostVoice, ASpeakReachesEveryOtherMemberAsVoiceAndNeverItsSender) {
  LiveHost host(voice_ca().localhost(), voice_options());
  std::vector<std::unique_ptr<VoiceMember>> party;
  for (const bool transport : {false, false, true}) party.push_back(std::make_unique<VoiceMember>(host, transport));
  ASSERT_TRUE(party[0]->hello("ann/world/"));
  ASSERT_TRUE(party[1]->hello("bea/code/" + party[0]->code));
  ASSERT_TRUE(party[2]->hello("cyd/code/" + party[0]->code));
  EXPECT_EQ(party[2]->link->kind(), 0) << "the third member's link fell back to the WebSocket";
  const std::vector<codec::Bytes> frames = tone_frames(60);
  ASSERT_EQ(frames.size(), 60U);
  // Twenty frames of each, in turn, paced as speech is.
  for (std::size_t k = 0; k < frames.size(); ++k) {
    VoiceMember& speaker = *party[(k / 20) % party.size()];
    speaker.send(codec::client::Speak{.sequence = static_cast<std::uint16_t>(1000 + k), .frame = frames[k]});
    const auto next = Clock::now() + std::chrono::milliseconds(20);
    while (Clock::now() < next) {
      for (auto& m : party) m->take();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  for (auto& m : party) m->until([&] { return m->heard.size() >= 40; }, std::chrono::seconds(2));
  for (std::size_t i = 0; i < party.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "member " << i);
    const VoiceMember& m = *party[i];
    std::vector<codec::host::Voice> expected;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const VoiceMember& speaker = *party[(k / 20) % party.size()];
      if (&speaker == &m) continue;
      expected.push_back({.speaker = speaker.id, .sequence = static_cast<std::uint16_t>(1000 + k), .frame = frames[k]});
    }
    EXPECT_GT(m.snapshot_parts, 0U) << "no snapshot went out meanwhile";
    std::vector<codec::host::Voice> heard;
    for (const VoiceMember::Heard& h : m.heard) heard.push_back(h.voice);
    if (i == 2) {
      // Over WebTransport the voice rides datagrams, which the loopback may drop: never one of its own.
      EXPECT_GE(heard.size(), expected.size() * 9 / 10);
      for (const codec::host::Voice& v : heard) EXPECT_NE(v.speaker, m.id);
    } else {
      // Each speaker's frames come whole and in his order; two speakers' links may cross at a change of
      // speaker (the one over datagrams overtaking the last of the one before), which the relay cannot order.
      for (const auto& speaker : party) {
        const auto of = [&](const std::vector<codec::host::Voice>& all) {
          std::vector<codec::host::Voice> his;
          std::copy_if(all.begin(), all.end(), std::back_inserter(his),
                       [&](const codec::host::Voice& v) { return v.speaker == speaker->id; });
          return his;
        };
        EXPECT_EQ(of(heard), of(expected)) << "speaker " << speaker->id;
      }
      EXPECT_EQ(heard.size(), expected.size());
    }
  }
}

// Ten seconds of a joiner's voice, one 20 ms frame at a time, through the host to the host player's game: the
// frames sent, relayed, decoded by the voice step's playback and mixed by the mixer. Over the WebSocket the
// host relays every frame; the jitter buffer plays each of them.
TEST(LiveHostVoice, TenSecondsOfAJoinersVoiceAreRelayedDecodedAndMixedByTheHostsGame) {
  constexpr std::size_t kFrames = 500;
  LiveHost host(voice_ca().localhost(), voice_options());
  VoiceMember hosting(host, false);
  VoiceMember joiner(host, false);
  ASSERT_TRUE(hosting.hello("ann/world/"));
  ASSERT_TRUE(joiner.hello("bea/code/" + hosting.code));
  const std::vector<codec::Bytes> frames = tone_frames(kFrames);
  ASSERT_EQ(frames.size(), kFrames);

  // The host player's voice step and mixer, as its game runs them each 1/60 s frame.
  auto [mixer, ends] = ov_audio::mixer::Mixer::create();
  voice::VoiceChat chat;
  voice::VoiceInputs in;
  in.channels = ends.chat;
  in.in_game = true;
  in.others_present = true;
  in.mode = voice::VoiceMode::Push;  // never held: no microphone opens
  in.position_of = [](std::uint32_t) { return std::optional<voice::SpeakerPlace>(voice::SpeakerPlace{}); };
  in.volume_of = [](std::uint32_t) { return 1.0f; };
  constexpr double kGameFrame = 1.0 / 60.0;
  in.frame_step = kGameFrame;
  std::vector<float> out(2 * 800);
  double loudest = 0.0;
  std::size_t filed = 0;
  const Clock::time_point start = Clock::now();
  const auto seconds = [&](Clock::time_point at) { return std::chrono::duration<double>(at - start).count(); };
  const auto game_frame = [&] {
    hosting.take();
    for (; filed < hosting.heard.size(); ++filed) {
      const VoiceMember::Heard& h = hosting.heard[filed];
      chat.inbox.push_back({.bytes = h.voice.frame, .arrived = seconds(h.at), .speaker = h.voice.speaker,
                            .sequence = h.voice.sequence});
    }
    in.now = seconds(Clock::now());
    voice::tick_voice(chat, in, nullptr);
    mixer->render(out, 48000);
    for (const float s : out) loudest = std::max(loudest, static_cast<double>(std::abs(s)));
  };
  std::size_t sent = 0;
  Clock::time_point next_frame = start;
  Clock::time_point next_game = start;
  while (sent < kFrames) {
    const Clock::time_point now = Clock::now();
    if (now >= next_frame) {
      joiner.send(codec::client::Speak{.sequence = static_cast<std::uint16_t>(sent), .frame = frames[sent]});
      ++sent;
      next_frame += std::chrono::milliseconds(20);
      joiner.take();
    }
    if (now >= next_game) {
      game_frame();
      next_game += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kGameFrame));
    }
    std::this_thread::sleep_until(std::min(next_frame, next_game));
  }
  // The tail: the last frames' way and their play-out.
  const Clock::time_point tail = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < tail) {
    game_frame();
    std::this_thread::sleep_for(std::chrono::duration<double>(kGameFrame));
  }
  const double spent = seconds(Clock::now());
  const std::size_t relayed = hosting.heard.size();
  const ov_audio::voice_chat::VoiceChatStream& stream = (*ends.chat)[0];
  const std::size_t decoded = static_cast<std::size_t>(stream.write.load() / ov_platform::voice::kFrame);
  const std::size_t mixed = static_cast<std::size_t>(stream.read.load() / ov_platform::voice::kFrame);
  RecordProperty("frames_sent", static_cast<int>(sent));
  RecordProperty("frames_relayed", static_cast<int>(relayed));
  RecordProperty("frames_decoded", static_cast<int>(decoded));
  RecordProperty("frames_mixed", static_cast<int>(mixed));
  std::printf("voice over the host in %.1f s: %zu frames sent, %zu relayed, %zu decoded, %zu mixed, loudest %.3f\n",
              spent, sent, relayed, decoded, mixed, loudest);
  EXPECT_TRUE(joiner.heard.empty()) << "the joiner heard its own voice";
  EXPECT_EQ(relayed, kFrames);
  for (std::size_t k = 0; k < relayed; ++k) {
    EXPECT_EQ(hosting.heard[k].voice.sequence, k);
    EXPECT_EQ(hosting.heard[k].voice.speaker, joiner.id);
  }
  // Every frame played: a frame late or missing is concealed, so the decoded count never falls short.
  EXPECT_GE(decoded, kFrames);
  EXPECT_LE(decoded, kFrames + 50);
  EXPECT_GE(mixed, kFrames - 10);
  EXPECT_GT(loudest, 0.05) << "the voice was not heard";
}

}  // namespace
}  // namespace ov_app::testing
