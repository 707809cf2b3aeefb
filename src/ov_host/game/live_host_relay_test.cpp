// What the stand-in's game host passes on of one member's texts to the others, driven from the wire by a hostile
// member: his chat lines are cleaned as the game cleans a line before it sends it, the name he gives a Waves game
// is shown only when it is plain text, and the host's notes escape his knight's name.
#include "ov_host/game/live_host.hpp"

#include "ov_host/testing/host_member.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_sim/net/game_rules.hpp"
#include "ov_sim/presets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace ov_host::game {
namespace {

using ov_host::account::AccountService;
using ov_host::testing::HostMember;

namespace codec = ov_net::codec;

const ov_host::serve::TestCa& relay_ca() {
  static const ov_host::serve::TestCa made;
  return made;
}

// The knight of the account "eve" has a name made to drive a terminal and to reorder what is drawn after it.
constexpr std::string_view kHostileName = "Ev\x1b]0;owned\x07\x1b[2J\re\xe2\x80\xae";

// Passes "account/kind/code" as the service would give them, eve's knight by the hostile name; the code
// "quiet" stands for a world whose rules have no typed chat.
std::optional<AccountService::IssuedPass> relay_pass(std::string_view pass) {
  std::optional<AccountService::IssuedPass> issued = AccountService::plain_pass(pass);
  if (!issued) return issued;
  if (issued->account == "eve") issued->knight = std::string(kHostileName);
  if (issued->code == "quiet") {
    issued->code.clear();
    issued->rules = ov_sim::net::game_rules::world_rules(ov_sim::presets::base_world_options());
    issued->rules->switches &= ~codec::kChat;
  }
  return issued;
}

std::uint16_t ws_port(const LiveHost& host) { return ov_host::testing::port_of(host.ws_url()); }

LiveHost::Options relay_options() {
  LiveHost::Options options;
  options.take_pass = relay_pass;
  options.first_message_time = std::chrono::seconds(5);
  return options;
}

// The chat bodies a member heard, the texts of the typed lines in order.
std::vector<std::string> lines_heard(const HostMember& member) {
  std::vector<std::string> out;
  for (const codec::ServerMessage& m : member.heard) {
    const auto* chat = std::get_if<codec::host::Chat>(&m);
    if (chat == nullptr) continue;
    if (const auto* text = std::get_if<std::string>(&chat->body)) out.push_back(*text);
  }
  return out;
}

TEST(LiveHostRelay, AChatLineReachesTheOthersCleanedAsTheGameCleansOneAndALineOfControlsAloneNotAtAll) {
  LiveHost host(relay_ca().localhost(), relay_options());
  HostMember ann(ws_port(host), "ann/world/");
  ASSERT_TRUE(ann.welcome());
  HostMember eve(ws_port(host), "eve/code/" + ann.code());
  ASSERT_TRUE(eve.welcome());
  const std::vector<std::string> sent = {
      "\x1b[2J\x1b]0;title\x07hello\r\nlocal_service: forged",
      "abc\xe2\x80\xae" "fed \xe2\x81\xa6x\xe2\x81\xa9 \xc2\x9b" "31m",
      "\x1b\x07\r\n\xe2\x80\xae",
      std::string(300, 'a'),
  };
  for (const std::string& line : sent) ASSERT_TRUE(eve.send(codec::client::Say{.text = line}));
  ASSERT_TRUE(eve.send(codec::client::Say{.text = "end"}));
  // The host's WebSocket reads the last message of a burst once another comes: Eve pings meanwhile.
  ASSERT_TRUE(ann.read_until(
      [&] {
        eve.send(codec::client::Ping{1});
        return !lines_heard(ann).empty() && lines_heard(ann).back() == "end";
      },
      std::chrono::seconds(5)));
  EXPECT_EQ(lines_heard(ann), (std::vector<std::string>{"[2J]0;titlehello local_service: forged", "abcfed x 31m",
                                                        std::string(200, 'a'), "end"}));
}

TEST(LiveHostRelay, AWavesGamesNameIsShownOnlyWhenItIsPlainText) {
  LiveHost::Options options = relay_options();
  options.max_games_per_account = 8;
  options.max_games_per_user = 8;
  LiveHost host(relay_ca().localhost(), options);
  struct Case {
    std::string given;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"Night of Ashes", "Night of Ashes"}, {"Ash\x1b[2J", "Waves"}, {"Ash\xe2\x80\xae", "Waves"},
      {"<b>Ash</b>", "Waves"},             {std::string(33, 'a'), "Waves"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    codec::client::Hello hello;
    hello.pass = codec::Secret("ann/waves/");
    hello.world = codec::client::WorldSetup{.name = c.given, .byte = 0, .rules = {}};
    HostMember member(ws_port(host), hello);
    ASSERT_TRUE(member.welcome());
    EXPECT_EQ(member.game_name(), c.shown);
    ASSERT_TRUE(member.send(codec::client::Leave{}));
  }
}

// The note of a member's first Input names its knight with the name's controls written out.
TEST(LiveHostRelay, TheNoteOfAFirstInputEscapesTheKnightsName) {
  std::mutex mutex;
  std::vector<std::string> notes;  // guarded by mutex
  LiveHost::Options options = relay_options();
  options.note = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    notes.push_back(line);
  };
  LiveHost host(relay_ca().localhost(), options);
  HostMember eve(ws_port(host), "eve/world/");
  ASSERT_TRUE(eve.welcome());
  ASSERT_TRUE(eve.input({codec::InputRecord{}}));
  const auto first_input = [&]() -> std::optional<std::string> {
    std::lock_guard lock(mutex);
    for (const std::string& n : notes) {
      if (n.find("first Input") != std::string::npos) return n;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(eve.read_until([&] { return first_input().has_value(); }, std::chrono::seconds(5)));
  const std::string note = *first_input();
  EXPECT_TRUE(std::ranges::none_of(note, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) << note;
  EXPECT_NE(note.find("Ev\\u{1b}]0;owned\\u{7}\\u{1b}[2J\\re\xe2\x80\xae's first Input came "), std::string::npos) << note;
}

// The voice frames a member heard of `speaker`.
std::size_t voice_heard(const HostMember& member, std::uint32_t speaker) {
  std::size_t n = 0;
  for (const codec::ServerMessage& m : member.heard) {
    const auto* voice = std::get_if<codec::host::Voice>(&m);
    n += voice != nullptr && voice->speaker == speaker ? 1 : 0;
  }
  return n;
}

// Eve floods the others with 2,000 voice frames and 2,000 chat lines a second while Bea speaks as a player on a
// slow machine does, her game drawing two frames a second and sending the 25 frames coded since the last at
// once: the host relays Eve's voice at the rate of speech and her chat at a line a second, each with its small
// burst, drops the rest and counts it; Bea's voice reaches Ann whole.
TEST(LiveHostRelay, AFloodOfVoiceAndChatIsRelayedAtTheirRatesAndTheRestIsDroppedAndCounted) {
  LiveHost host(relay_ca().localhost(), relay_options());
  HostMember ann(ws_port(host), "ann/world/");
  ASSERT_TRUE(ann.welcome());
  HostMember eve(ws_port(host), "eve/code/" + ann.code());
  ASSERT_TRUE(eve.welcome());
  HostMember bea(ws_port(host), "bea/code/" + ann.code());
  ASSERT_TRUE(bea.welcome());
  ann.heard.clear();
  constexpr auto kFlood = std::chrono::seconds(2);
  const auto start = std::chrono::steady_clock::now();
  std::uint16_t sequence = 0;
  std::size_t flooded = 0;
  std::size_t spoken = 0;
  for (auto at = start; at - start < kFlood; at += std::chrono::milliseconds(1)) {
    std::this_thread::sleep_until(at);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(eve.send(codec::client::Speak{.sequence = ++sequence, .frame = codec::Bytes(100, 7)}));
      ASSERT_TRUE(eve.send(codec::client::Say{.text = "flood " + std::to_string(sequence)}));
      ++flooded;
    }
    if ((at - start) % std::chrono::milliseconds(500) == std::chrono::milliseconds(0)) {
      for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(bea.send(codec::client::Speak{.sequence = static_cast<std::uint16_t>(++spoken), .frame = codec::Bytes(60, 3)}));
      }
    }
    if ((at - start) % std::chrono::milliseconds(50) == std::chrono::milliseconds(0)) ann.read_for(std::chrono::milliseconds(1));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The last of a burst is read once another message comes: both ping until Ann heard Bea's last frame.
  ASSERT_TRUE(ann.read_until(
      [&] {
        eve.send(codec::client::Ping{1});
        bea.send(codec::client::Ping{1});
        const LiveHost::Relayed now = host.relayed();
        return voice_heard(ann, bea.id()) >= spoken && now.chat + now.chat_dropped >= flooded &&
               now.voice_dropped + (now.voice - 2 * spoken) / 2 >= flooded;
      },
      std::chrono::seconds(5)));
  // The host decides on the flood's last messages only once it reads them, on a loaded machine after the
  // sending ended: its rates refill over the time up to then, which bounds what it may relay.
  const double decided = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ann.read_for(std::chrono::milliseconds(200));
  const std::size_t eve_voice = voice_heard(ann, eve.id());
  const std::size_t eve_lines = lines_heard(ann).size();
  std::printf("a flood of %zu voice frames and %zu chat lines in %.2f s: %zu frames relayed to a member (%.1f a "
              "second), %zu lines (%.1f a second); Bea's %zu frames all relayed: %s\n",
              flooded, flooded, seconds, eve_voice, static_cast<double>(eve_voice) / seconds, eve_lines,
              static_cast<double>(eve_lines) / seconds, spoken, voice_heard(ann, bea.id()) == spoken ? "yes" : "no");
  RecordProperty("flood_seconds", std::to_string(seconds));
  RecordProperty("voice_relayed_per_second", std::to_string(static_cast<double>(eve_voice) / seconds));
  RecordProperty("chat_relayed_per_second", std::to_string(static_cast<double>(eve_lines) / seconds));
  EXPECT_EQ(voice_heard(ann, bea.id()), spoken);
  EXPECT_LE(static_cast<double>(eve_voice), 50.0 * decided + 50.0 + 2.0)
      << "of " << flooded << " in " << seconds << " s, all decided in " << decided << " s";
  EXPECT_GE(static_cast<double>(eve_voice), 0.8 * 50.0 * seconds) << "of " << flooded << " in " << seconds << " s";
  EXPECT_LE(static_cast<double>(eve_lines), 1.0 * decided + 5.0 + 1.0);
  EXPECT_GE(eve_lines, 5u);
  // Each of Eve's frames reached the two others or was dropped once; each of her lines went or was dropped.
  const LiveHost::Relayed relayed = host.relayed();
  EXPECT_EQ(relayed.voice_dropped + (relayed.voice - 2 * spoken) / 2, flooded);
  EXPECT_EQ(relayed.chat + relayed.chat_dropped, flooded);
}

// Where the game's rules have no typed chat a member's line goes nowhere; his quick messages still go.
TEST(LiveHostRelay, AGameWithoutTypedChatRelaysQuickMessagesAlone) {
  LiveHost host(relay_ca().localhost(), relay_options());
  HostMember ann(ws_port(host), "ann/world/quiet");
  ASSERT_TRUE(ann.welcome());
  HostMember eve(ws_port(host), "eve/code/" + ann.code());
  ASSERT_TRUE(eve.welcome());
  ASSERT_TRUE(eve.send(codec::client::Say{.text = "typed"}));
  ASSERT_TRUE(eve.send(codec::client::Quick{.index = 3, .position = std::nullopt}));
  ASSERT_TRUE(ann.read_until(
      [&] {
        eve.send(codec::client::Ping{1});
        return ann.count<codec::host::Chat>() > 0;
      },
      std::chrono::seconds(5)));
  ann.read_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(lines_heard(ann).empty());
  EXPECT_EQ(ann.count<codec::host::Chat>(), 1u);
}

}  // namespace
}  // namespace ov_host::game
