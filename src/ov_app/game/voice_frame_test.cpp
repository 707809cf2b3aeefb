// The game step's voice hand-over over a scripted link: received frames through the jitter buffers and the
// playback thread into the mixer's streams at the speaker's knight, the captured frames out on the latest lane,
// the mode announcement, the speaking marks, the microphone notices and the stop at the end of the game.
#include "ov_app/game/voice_frame.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_devices/testing/pulse_server.hpp"
#include "ov_devices/voice/opus.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/spawn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace ov_app::voice {
namespace {

namespace codec = ov_net::codec;
namespace pv = ov_platform::voice;
using online::game::OnlineState;

constexpr std::uint32_t kOwn = 1;
constexpr std::uint32_t kOther = 2;

// 20 ms Opus frames of a 440 Hz tone.
std::vector<codec::Bytes> tone_frames(std::size_t count) {
  pv::VoiceEncoder encoder;
  std::vector<codec::Bytes> out;
  std::vector<float> samples(960);
  for (std::size_t f = 0; f < count; ++f) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double t = static_cast<double>(f * samples.size() + i) / 48000.0;
      samples[i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
    }
    const auto packet = encoder.encode(samples);
    if (!packet) return {};
    out.emplace_back(packet->begin(), packet->end());
  }
  return out;
}

// A game in a live online session with one other knight, over a scripted link.
struct VoiceGame {
  std::unique_ptr<GameState> game = std::make_unique<GameState>();
  std::shared_ptr<online::testing::LinkScript> script;
  std::array<double, 3> other_at{};

  VoiceGame() {
    ov_sim::Simulation sim = ov_sim::new_simulation({.seed = 3, .options = {}});
    ov_sim::ground::insert_ground(sim.world, ov_sim::PlainWorld{});
    EXPECT_EQ(ov_sim::spawn_player(sim.world, 0.0, 3.0, 0.0, 0.0), kOwn);
    EXPECT_EQ(ov_sim::spawn_player(sim.world, 12.0, 3.0, -4.0, 0.0), kOther);
    play::sim_host::SimHost host = play::sim_host::host_around(std::move(sim), kOwn);
    for (const auto& view : host.current.entities) {
      if (view.id == kOther) other_at = view.pos;
    }
    ov_ecs::World& world = game->play_world;
    world.insert_resource(std::move(host));
    party::Party party;
    party.members = {{.name = "Aude", .sim_id = kOwn}, {.name = "Bertrand", .sim_id = kOther}};
    world.insert_resource(std::move(party));
    world.insert_resource(bubbles::Bubbles{});
    world.insert_resource(play::feed::FeedState(
        ov_platform::assets::Assets::start(std::filesystem::temp_directory_path().string())));
    game->sound.ends.chat = std::make_shared<ov_audio::voice_chat::Streams>();
    game->online.state = std::make_unique<OnlineState>(online::game::GameServers{}, "knight-1", online::game::target::Code{"ABCDEF"});
    online::session::Session& s = game->online.state->session;
    auto [link, made] = online::testing::scripted_link();
    s.link = std::move(link);
    s.state = online::session::SessionState::Live;
    s.welcomed = true;
    s.own_id = kOwn;
    script = made;
  }

  // One frame of the game step's online part: the session step, then the voice.
  void step(double dt = 0.02) {
    online::game::join_game(*game, dt);
    voice_frame(*game, dt);
  }
  party::Party& party() { return game->play_world.resource_mut<party::Party>(); }
  const party::PartyMember& member(std::uint32_t id) { return *party().member(id); }
  ov_audio::voice_chat::VoiceChatStream& stream(std::size_t i) { return (*game->sound.ends.chat)[i]; }
  template <class M>
  std::vector<std::pair<online::Lane, M>> sent() const {
    std::vector<std::pair<online::Lane, M>> out;
    for (const auto& message : script->sent) {
      auto decoded = ov_host::messages::decode_client_message(message.bytes);
      if (decoded && std::holds_alternative<M>(*decoded)) out.emplace_back(message.lane, std::get<M>(*decoded));
    }
    return out;
  }
};

TEST(VoiceFrame, AnotherPlayersFramesArePlayedAtTheirKnightWithTheirVolumeAndMarkThemSpeaking) {
  VoiceGame t;
  t.party().voice.push_back({.id = kOther, .gain = 0.5F, .muted = 0});
  const std::vector<codec::Bytes> frames = tone_frames(10);
  ASSERT_EQ(frames.size(), 10U);
  for (std::uint16_t n = 0; n < frames.size(); ++n) {
    t.script->queue(online::Lane::Latest,
                    ov_host::messages::server_bytes(codec::host::Voice{.speaker = kOther, .sequence = n, .frame = frames[n]}));
  }
  t.step();
  EXPECT_TRUE(t.game->online.state->session.voice_in.empty());  // moved into the voice state and filed
  const SpeakerSlot& slot = t.game->online.voice.chat.slots[0];
  ASSERT_TRUE(slot.in_use);
  EXPECT_EQ(slot.speaker, kOther);
  EXPECT_TRUE(t.member(kOther).speaking);
  EXPECT_FALSE(t.member(kOwn).speaking);
  // The playback thread decodes what the buffer released; the samples land in the speaker's stream.
  ov_platform::testing::eventually([&] {
    if (t.stream(0).write.load() != 0) return true;
    t.step(0.0);
    return false;
  });
  ASSERT_GT(t.stream(0).write.load(), 0U);
  EXPECT_EQ(t.stream(0).write.load() % 960, 0U);
  EXPECT_EQ(t.stream(0).positional.load(), 1);
  EXPECT_EQ(t.stream(0).world.load(), 1);
  EXPECT_NEAR(t.stream(0).position[0].load(), t.other_at[0], 1e-9);
  EXPECT_NEAR(t.stream(0).position[1].load(), t.other_at[1] + 1.6, 1e-9);
  EXPECT_NEAR(t.stream(0).position[2].load(), t.other_at[2], 1e-9);
  EXPECT_FLOAT_EQ(t.stream(0).gain.load(), 0.5F);
  // Heard less than 0.25 s ago: speaking; later not.
  t.step(0.2);
  EXPECT_TRUE(t.member(kOther).speaking);
  t.step(0.1);
  EXPECT_FALSE(t.member(kOther).speaking);
}

// The world flag of a placed voice follows the speaker's footing: off while the knight slips, on otherwise and
// when the replica holds no footing for him.
TEST(VoiceFrame, ASpeakersVoiceLeavesTheWorldsMuffleOnlyWhileHisFootingSaysHeSlips) {
  VoiceGame t;
  const std::vector<codec::Bytes> frames = tone_frames(10);
  ASSERT_EQ(frames.size(), 10U);
  for (std::uint16_t n = 0; n < frames.size(); ++n) {
    t.script->queue(online::Lane::Latest,
                    ov_host::messages::server_bytes(codec::host::Voice{.speaker = kOther, .sequence = n, .frame = frames[n]}));
  }
  t.step();
  ASSERT_TRUE(t.game->online.voice.chat.slots[0].in_use);
  ov_ecs::World& sim = t.game->play_world.resource_mut<play::sim_host::SimHost>().sim.world;
  const auto footing = [&]() -> ov_sim::systems::collision::Footing* {
    std::optional<ov_ecs::EntityMut> being = ov_sim::find_entity_mut(sim, kOther);
    return being ? being->get_mut<ov_sim::systems::collision::Footing>() : nullptr;
  };
  ASSERT_NE(footing(), nullptr);
  struct Case {
    const char* name;
    bool slipping;
    bool without_footing;
    std::uint8_t world;
  };
  for (const Case& c : {Case{"slipping", true, false, 0}, Case{"standing", false, false, 1},
                        Case{"slipping again", true, false, 0}, Case{"no footing", false, true, 1}}) {
    SCOPED_TRACE(c.name);
    if (c.without_footing) {
      ov_sim::find_entity_mut(sim, kOther)->remove<ov_sim::systems::collision::Footing>();
    } else {
      footing()->slipping = c.slipping;
    }
    t.step(0.0);
    ASSERT_TRUE(t.game->online.voice.chat.slots[0].in_use);
    EXPECT_EQ(t.stream(0).world.load(), c.world);
    EXPECT_EQ(t.stream(0).positional.load(), 1);
  }
}

TEST(VoiceFrame, TheModeIsAnnouncedOncePerConnectionAndOnEachChange) {
  VoiceGame t;
  t.step();
  t.step();
  using Mode = codec::client::SetVoiceMode;
  ASSERT_EQ(t.sent<Mode>().size(), 1U);
  EXPECT_EQ(t.sent<Mode>()[0].first, online::Lane::Reliable);
  EXPECT_EQ(t.sent<Mode>()[0].second.mode, 0);  // push to talk
  t.game->sound.settings.proximity = ov_audio::settings::ProximityMode::Off;
  t.step();
  ASSERT_EQ(t.sent<Mode>().size(), 2U);
  EXPECT_EQ(t.sent<Mode>()[1].second.mode, 2);
  // A Welcome on a new connection forgets what was announced.
  codec::host::Welcome welcome;
  welcome.member_id = kOwn;
  welcome.settings.code = "ABCDEF";
  t.script->queue(online::Lane::Reliable, ov_host::messages::server_bytes(codec::Box<codec::host::Welcome>(welcome)));
  t.step();
  ASSERT_EQ(t.sent<Mode>().size(), 3U);
  EXPECT_EQ(t.sent<Mode>()[2].second.mode, 2);
  // Not live (waiting to reconnect): nothing is announced.
  t.game->online.state->session.state = online::session::SessionState::Retry;
  t.game->online.state->session.state_time = 1e9;
  t.game->sound.settings.proximity = ov_audio::settings::ProximityMode::Open;
  t.step();
  EXPECT_EQ(t.sent<Mode>().size(), 3U);
}

TEST(VoiceFrame, HeldPushToTalkSendsTheCapturedFramesOnTheLatestLaneAndANoticeTellsOfARefusal) {
  VoiceGame t;
  VoiceChat& chat = t.game->online.voice.chat;
  chat.starter = &ov_platform::internal::refuse_thread;  // the capture "runs" failed; the test hands it frames
  const auto voices = [&] { return t.sent<codec::client::Speak>(); };
  chat.outbox.push_back({.packet = {1, 2, 3}, .seq = 7});
  t.step();  // not held: the frame is dropped and no capture starts
  EXPECT_TRUE(voices().empty());
  EXPECT_FALSE(chat.capture.has_value());
  t.game->controls.presses.talk_held = true;
  chat.outbox.push_back({.packet = {4, 5}, .seq = 8});
  chat.outbox.push_back({.packet = {6}, .seq = 9});
  t.step();
  ASSERT_EQ(voices().size(), 2U);
  EXPECT_EQ(voices()[0].first, online::Lane::Latest);
  EXPECT_EQ(voices()[0].second, (codec::client::Speak{8, {4, 5}}));
  EXPECT_EQ(voices()[1].second, (codec::client::Speak{9, {6}}));
  EXPECT_EQ(t.game->online.voice.status, 3);  // the refused thread: Failed, which the settings show
  ASSERT_TRUE(chat.capture.has_value());
  const auto feed_has = [&](std::string_view text) {
    return std::ranges::any_of(t.game->play.hud.feed.lines, [&](const auto& line) { return line.text == text; });
  };
  const std::string_view refused =
      "The microphone was refused: allow it in the site\u2019s settings (the icon left of the address), or the "
      "system\u2019s privacy settings";
  EXPECT_FALSE(feed_has(refused));
  chat.capture->control().status.store(2);
  t.step();
  EXPECT_TRUE(feed_has(refused));
  EXPECT_EQ(t.game->online.voice.status, 2);
  // Alone in the party nothing goes out, even held.
  std::erase_if(t.party().members, [](const party::PartyMember& m) { return m.sim_id == kOther; });
  chat.outbox.push_back({.packet = {9}, .seq = 10});
  t.step();
  EXPECT_EQ(voices().size(), 2U);
}

TEST(VoiceFrame, TheHudsMicrophoneMarkShowsWhileThePlayersVoiceGoesOut) {
  VoiceGame t;
  VoiceChat& chat = t.game->online.voice.chat;
  chat.starter = &ov_platform::internal::refuse_thread;  // no capture thread: the test says what it sends
  const bool& mark = t.game->play.hud.voice_active;
  t.game->controls.presses.talk_held = true;
  t.step();
  ASSERT_TRUE(chat.capture.has_value());
  EXPECT_FALSE(mark) << "held, but the capture has sent nothing yet";
  chat.capture->control().transmitting.store(1);
  t.step();
  EXPECT_TRUE(mark);
  EXPECT_TRUE(t.member(kOwn).speaking);
  t.game->controls.presses.talk_held = false;
  t.step();
  EXPECT_FALSE(mark) << "let go of push to talk";
  t.game->controls.presses.talk_held = true;
  t.step();
  ASSERT_TRUE(mark);
  online::game::leave_online(*t.game);
  voice_frame(*t.game, 0.02);
  EXPECT_FALSE(mark) << "the game ended and its voice with it";
}

TEST(VoiceFrame, TheEndOfTheOnlineGameStopsTheVoiceOnceAndAnOfflineGameStartsNoVoiceThread) {
  {
    GameState offline;
    voice_frame(offline, 0.02);
    EXPECT_FALSE(offline.online.voice.chat.playback.has_value());
    EXPECT_NEAR(offline.online.voice.clock, 0.02, 1e-12);
  }
  VoiceGame t;
  VoiceChat& chat = t.game->online.voice.chat;
  chat.starter = &ov_platform::internal::refuse_thread;
  t.game->sound.settings.proximity = ov_audio::settings::ProximityMode::Open;
  const std::vector<codec::Bytes> frames = tone_frames(1);
  ASSERT_EQ(frames.size(), 1U);
  t.script->queue(online::Lane::Latest,
                  ov_host::messages::server_bytes(codec::host::Voice{.speaker = kOther, .sequence = 0, .frame = frames[0]}));
  t.step();
  EXPECT_TRUE(chat.slots[0].in_use);
  EXPECT_TRUE(chat.capture.has_value());  // open microphone in an online game
  EXPECT_TRUE(chat.playback.has_value());
  t.game->online.state->session.voice_in.push_back({{1}, 0.0, kOther, 1});
  online::game::leave_online(*t.game);
  voice_frame(*t.game, 0.02);
  EXPECT_FALSE(chat.capture.has_value());
  EXPECT_TRUE(std::ranges::none_of(chat.slots, [](const SpeakerSlot& s) { return s.in_use; }));
  EXPECT_TRUE(chat.inbox.empty());
  EXPECT_FALSE(t.game->online.voice.online);
  EXPECT_TRUE(chat.playback.has_value());  // kept for the next game
  // The microphone test runs offline: the capture starts again.
  t.game->online.voice.mic_test = true;
  voice_frame(*t.game, 0.02);
  EXPECT_TRUE(chat.capture.has_value());
}

// The settings' microphone test on a machine whose sound server has outputs only: the capture status comes
// to 3 (no microphone could be opened) for the settings screen, once, and the feed tells nothing of it.
TEST(VoiceFrame, TheMicrophoneTestWithoutAMicrophoneReportsNoMicrophoneOnceAndLeavesTheFeedAlone) {
  std::optional<ov_platform::testing::PulseServer> pulse = ov_platform::testing::PulseServer::start(
      std::filesystem::temp_directory_path() / ("ov-pulse-frame-" + std::to_string(::getpid())));
  if (!pulse) GTEST_SKIP() << "no pulseaudio (scripts/setup installs it)";
  GameState game;
  game.online.voice.mic_test = true;
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    voice_frame(game, 0.02);
    return game.online.voice.status == 3;
  }));
  VoiceChat& chat = game.online.voice.chat;
  EXPECT_EQ(chat.reported, 3);
  EXPECT_TRUE(chat.capture.has_value());  // failed, not started again every frame
  const auto* control = &chat.capture->control();
  for (int i = 0; i < 5; ++i) voice_frame(game, 0.02);
  EXPECT_EQ(&chat.capture->control(), control);
  EXPECT_EQ(game.online.voice.status, 3);
  EXPECT_TRUE(game.play.hud.feed.lines.empty());
  game.online.voice.mic_test = false;
  voice_frame(game, 0.02);
  EXPECT_FALSE(chat.capture.has_value());
}

}  // namespace
}  // namespace ov_app::voice
