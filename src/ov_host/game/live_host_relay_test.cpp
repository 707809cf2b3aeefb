// What the stand-in's game host passes on of one member's texts to the others, driven from the wire by a hostile
// member: his chat lines are cleaned as the game cleans a line before it sends it, the name he gives a Waves game
// is shown only when it is plain text, and the host's notes escape his knight's name.
#include "ov_host/game/live_host.hpp"

#include "ov_host/testing/host_member.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_host/serve/test_ca.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

// Passes "account/kind/code" as the service would give them, eve's knight by the hostile name.
std::optional<AccountService::IssuedPass> relay_pass(std::string_view pass) {
  std::optional<AccountService::IssuedPass> issued = AccountService::plain_pass(pass);
  if (issued && issued->account == "eve") issued->knight = std::string(kHostileName);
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

}  // namespace
}  // namespace ov_host::game
