/*
 * Checks both directions of the message codec. For host messages, kept bytes go through
 * `decode_message`, and the result is compared with a sample or, through `outcome`, with the name
 * of an error. For client messages, samples go through `encode_message`, and the bytes are
 * compared with kept ones, with a hand-written layout or with a second encoding that must come out
 * the same. The samples and the kept bytes are matched by variant index, which is also the tag, so
 * the order of the variants' alternatives is part of what is tested. The later tests pin the cut
 * of over-long fields and the masking of the pass.
 */
#include "ov_net/codec/messages.hpp"

#include "ov_net/testing/recorded_messages.hpp"
#include "ov_net/testing/samples.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>
#include <vector>

namespace ov_net::codec {
namespace {

using frame::Lane;
using testing::recorded_message;
namespace recorded = testing::recorded;

// A server message as the host's encoder writes it (kept in ov_net/testing/recorded_messages.inc).
Bytes server_bytes(std::string_view name) { return recorded_message(recorded::server_name(name)); }

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Folds success and failure into one string, so that a table row needs a single expected value:
// `{5, 7}` on `Latest` gives "kind 5", and on `Reliable` it gives "WrongLane".
std::string outcome(const Decoded<ServerMessage>& m) {
  if (!m) return std::string(name(m.error()));
  return fmt::format("kind {}", m->index());
}

TEST(ServerMessages, EveryKindComesBackFromItsBytes) {
  for (const ServerMessage& sample : testing::sample_server_messages()) {
    const Bytes bytes = recorded_message(recorded::server_sample_name(static_cast<std::uint8_t>(sample.index())));
    const auto decoded = decode_message(bytes, server_lane(static_cast<std::uint8_t>(sample.index())));
    // Has to be an ASSERT, as the next line dereferences `decoded`. The streamed text is evaluated
    // only on failure, so `error()` is not called on a decoded message.
    ASSERT_TRUE(decoded) << "kind " << sample.index() << ": " << name(decoded.error());
    EXPECT_TRUE(*decoded == sample) << "kind " << sample.index();
  }
}

TEST(ServerMessages, RefusesBadMessagesWithTheirCodes) {
  // `at` counts from the first byte of the rules, and the 1 skips the tag. Only that byte of a
  // good `Options` message changes, so the outcome comes from it alone.
  const auto rules_bytes = [](std::size_t at, std::uint8_t value) {
    Bytes bytes = server_bytes(recorded::kSampleOptions);
    bytes[1 + at] = value;
    return bytes;
  };
  // The switches come last, as a varint after 26 zero bytes of rules. 0x80 0x08 is 0 + (8 << 7) =
  // 1024, the first value refused.
  Bytes switches_1024 = {13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 13; ++i) switches_1024.push_back(0);
  switches_1024.insert(switches_1024.end(), {0x80, 0x08});
  Bytes switches_1023 = switches_1024;
  // Overwrites the two varint bytes: 0xFF 0x07 is 127 + (7 << 7) = 1023, the largest value
  // accepted, with all ten low bits set.
  switches_1023.end()[-2] = 0xFF;
  switches_1023.end()[-1] = 0x07;

  // A voice frame has no length field and runs to the end of the message, so one more byte makes
  // it a frame of 401.
  Bytes voice_401 = server_bytes(recorded::kVoiceOf400);
  voice_401.push_back(1);

  struct Case {
    std::string_view name;
    Bytes bytes;
    Lane lane;
    std::string_view expected;
  };
  // The rows also fix the order of the checks: `{5, 7, 0}` is both too long and on the wrong lane,
  // and must report `Trailing`. In `{11, 1, 0, 1, 9, 0}` the bytes are tag, sender 1, empty name,
  // quick body, index 9, no position. It decodes although `kQuickMessages` has 8 entries, so
  // whoever looks up the text must check the index first. In the last row 0x81 0x08 is the length
  // 1 + (8 << 7) = 1025, one above the limit.
  const Case cases[] = {
      {"empty", {}, Lane::Reliable, "Truncated"},
      {"tag 18", {18}, Lane::Reliable, "BadTag"},
      {"tag 16 on reliable", {16}, Lane::Reliable, "kind 16"},
      {"tag 16 on latest", {16}, Lane::Latest, "WrongLane"},
      {"pong on reliable", {5, 7}, Lane::Reliable, "WrongLane"},
      {"pong on latest", {5, 7}, Lane::Latest, "kind 5"},
      {"trailing comes before the lane", {5, 7, 0}, Lane::Reliable, "Trailing"},
      {"welcome member 0", server_bytes("welcome member 0"), Lane::Reliable, "BadValue"},
      {"welcome info flags 8", server_bytes("welcome info flags 8"), Lane::Reliable, "BadValue"},
      {"welcome named choice 3", server_bytes("welcome named choice 3"), Lane::Reliable, "BadTag"},
      {"welcome text over 64", server_bytes("welcome text over 64"), Lane::Reliable, "TooLong"},
      {"members count 9", {3, 9}, Lane::Reliable, "TooLong"},
      {"members cut", {3, 1}, Lane::Reliable, "Truncated"},
      {"part count 33", server_bytes("part count 33"), Lane::Latest, "BadValue"},
      {"part count 0", server_bytes("part count 0"), Lane::Latest, "BadValue"},
      {"part index equals count", server_bytes("part index equals count"), Lane::Latest, "BadValue"},
      {"part 32 of 32", server_bytes("part 32 of 32"), Lane::Latest, "kind 4"},
      {"voice of 400", server_bytes(recorded::kVoiceOf400), Lane::Latest, "kind 17"},
      {"voice of 401", voice_401, Lane::Latest, "TooLong"},
      {"voice without frame", {17, 4, 1, 0}, Lane::Latest, "BadValue"},
      {"voice with one sequence byte", {17, 4, 1}, Lane::Latest, "Truncated"},
      {"voice from member 0", {17, 0, 1, 0, 9}, Lane::Latest, "BadValue"},
      {"chat body 2", {11, 1, 0, 2}, Lane::Reliable, "BadTag"},
      {"chat quick body", {11, 1, 0, 1, 9, 0}, Lane::Reliable, "kind 11"},
      {"rules type 2", rules_bytes(0, 2), Lane::Reliable, "BadTag"},
      {"rules preset 5", rules_bytes(1, 5), Lane::Reliable, "BadTag"},
      {"rules third byte 3", rules_bytes(2, 3), Lane::Reliable, "BadTag"},
      {"rules comeback 3", rules_bytes(4, 3), Lane::Reliable, "kind 13"},
      {"rules weather 3", rules_bytes(12, 3), Lane::Reliable, "BadTag"},
      {"rules switches 1024", switches_1024, Lane::Reliable, "BadValue"},
      {"rules switches 1023", switches_1023, Lane::Reliable, "kind 13"},
      {"fixed number of 3", {15, 1, 2, 3}, Lane::Reliable, "Truncated"},
      {"fixed number of 5", {15, 1, 2, 3, 4, 5}, Lane::Reliable, "Trailing"},
      {"kind 6 kind 14", {6, 14, 0, 0, 0}, Lane::Reliable, "BadTag"},
      {"kind 9 kind 4", {9, 4, 0, 0}, Lane::Reliable, "BadTag"},
      {"kind 9 switch 2", {9, 3, 0, 2}, Lane::Reliable, "BadValue"},
      {"kind 7 choice 3", {7, 0, 0, 1, 3}, Lane::Reliable, "BadTag"},
      {"id list of 9", {8, 1, 1, 0, 0, 9}, Lane::Reliable, "TooLong"},
      {"id 0 in a list", {8, 1, 1, 0, 0, 1, 0}, Lane::Reliable, "BadValue"},
      {"optional member 0", {14, 1, 0, 0}, Lane::Reliable, "BadValue"},
      {"optional tag 2", {2, 2}, Lane::Reliable, "BadValue"},
      {"text with bad utf-8", {10, 1, 0xFF}, Lane::Reliable, "BadUtf8"},
      {"text over 1024", cat({10, 0x81, 0x08}, Bytes(1025, 'a')), Lane::Reliable, "TooLong"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(decode_message(c.bytes, c.lane)), c.expected) << c.name;
}

// The host reads these kept bytes back to the samples (ov_host/messages/recorded_messages_test.cpp), so a
// client that writes them byte for byte reaches the server as sent.
TEST(ClientMessages, EveryKindReachesTheServerAsSent) {
  for (const ClientMessage& sample : testing::sample_client_messages()) {
    Bytes out;
    encode_message(sample, out);
    // Ties the tag byte to the position in the `ClientMessage` variant; moving an alternative
    // there changes what goes on the wire.
    ASSERT_EQ(out[0], sample.index());
    EXPECT_EQ(out, recorded_message(recorded::client_sample_name(static_cast<std::uint8_t>(sample.index()))))
        << kind_name(sample);
  }
}

TEST(ClientMessages, KindsTravelOnTheirLanes) {
  for (const ClientMessage& sample : testing::sample_client_messages()) {
    // The tags are written out here instead of being taken from the codec, so a kind that changes
    // its lane has to be changed in this test too.
    const bool latest = sample.index() == 1 || sample.index() == 2 || sample.index() == 15;
    EXPECT_EQ(lane_of(sample), latest ? Lane::Latest : Lane::Reliable) << kind_name(sample);
  }
  for (std::uint8_t tag = 0; tag < kMessageKinds; ++tag) {
    // `||` binds tighter than `?:`, so the three comparisons together select the lane. The tag is
    // cast to `int` because a `uint8_t` would print as a character.
    EXPECT_EQ(server_lane(tag), tag == 4 || tag == 5 || tag == 17 ? Lane::Latest : Lane::Reliable) << int(tag);
  }
}

TEST(ClientMessages, JoinWritesComebackBeforeWaveGrowthAndDensity) {
  WorldRules rules;
  rules.comeback = Comeback::Never;
  rules.wave_growth = WaveGrowth::Steep;
  rules.density = Density::Dense;
  Bytes out;
  encode_message(client::Hello{3, "k", Secret("p"), std::nullopt, client::WorldSetup{"w", 0, rules}}, out);
  // tag, version, "k", "p", no text, world tag, "w", byte, then the rules
  const Bytes head = {0, 3, 1, 'k', 1, 'p', 0, 1, 1, 'w', 0};
  // Settles that the rules begin at index 11, which the offsets below rely on.
  ASSERT_EQ(Bytes(out.begin(), out.begin() + 11), head);
  // In the client's order comeback is at offset 2 of the rules, then wave growth and density.
  // `Never` is coded as 3, `Steep` and `Dense` as 2 each.
  EXPECT_EQ(out[11 + 2], 3);
  EXPECT_EQ(out[11 + 3], 2);
  EXPECT_EQ(out[11 + 4], 2);
  // The server's order differs: wave growth, density, comeback.
  Bytes server;
  // Writes the rules alone, without a tag, so the offsets start at 0 here. A mix-up of the two
  // orders would still give a message of the right length, only with the choices swapped.
  write_world_rules(server, rules, RulesOrder::Server);
  EXPECT_EQ((Bytes{server[2], server[3], server[4]}), (Bytes{2, 2, 3}));
}

TEST(ClientMessages, OverLongFieldsAreCut) {
  Bytes out;
  encode_message(client::Say{std::string(900, 'a')}, out);
  // One tag byte, two bytes for the length (800 is above 127, so its varint needs a second byte)
  // and the 800 bytes kept.
  EXPECT_EQ(out.size(), 1u + 2u + 800u);

  // A two-byte character across the 800th byte is left out whole.
  out.clear();
  // Built by append: GCC 12 at -O2 sees past the end of a literal in `std::string + const char*` chains.
  std::string across(799, 'a');
  // The literal is split because a hex escape takes every hex digit that follows, and `b` is one.
  // The character fills bytes 800 and 801, so the cut falls back to 799 bytes.
  across.append("\xC3\xA9" "bbb");
  encode_message(client::Say{across}, out);
  Bytes kept;
  encode_message(client::Say{std::string(799, 'a')}, kept);
  EXPECT_EQ(out, kept);

  out.clear();
  encode_message(client::Speak{1, Bytes(450, 9)}, out);
  // The 2 is the sequence number here, not a length: the frame is written without one.
  EXPECT_EQ(out.size(), 1u + 2u + 400u);

  InputRecord record;
  record.byte_a = 1;
  out.clear();
  // Equality with the message of four records shows that the count byte is cut along with the
  // records; a count of 6 before four records would differ.
  encode_message(client::Input{5, 0, std::vector<InputRecord>(6, record)}, out);
  kept.clear();
  encode_message(client::Input{5, 0, std::vector<InputRecord>(4, record)}, kept);
  EXPECT_EQ(out, kept);
}

TEST(ClientMessages, CodedInputsAndRecordsGiveTheSameBytes) {
  std::vector<InputRecord> records(6);
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].sticks = {0.1 * double(i), -0.2};
    records[i].buttons[i] = true;
    // Records 0, 2 and 4 carry a command and the others do not, so the first four include both
    // shapes.
    if (i % 2 == 0) records[i].command = Command{.tag = 18, .number = static_cast<std::uint32_t>(1000 * i)};
  }
  // Covers no records, one, exactly the limit and more than the limit. With 6, the coded form
  // holds the count 6 and the bytes of all six records, and must still be cut after the fourth.
  for (const std::size_t n : {0, 1, 4, 6}) {
    const std::vector<InputRecord> some(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n));
    client::CodedInputs coded{static_cast<std::uint8_t>(n), {}};
    for (const InputRecord& r : some) encode_input(r, coded.bytes);
    Bytes from_records, from_coded;
    encode_message(client::Input{9, 8, some}, from_records);
    encode_message(client::Input{9, 8, coded}, from_coded);
    EXPECT_EQ(from_records, from_coded) << n << " records";
  }
}

TEST(ClientMessages, TheJoinPassIsNeverShown) {
  const client::Hello join{3, "knight", Secret("hunter2-pass"), std::nullopt, std::nullopt};
  const std::string debug = fmt::format("{}", join);
  EXPECT_EQ(debug, "Hello { version: 3, first_text: \"knight\", pass: <hidden>, text128: None, world: None }");
  EXPECT_EQ(fmt::format("{}", join.pass), "<hidden>");
  std::ostringstream stream;
  stream << join.pass;
  EXPECT_EQ(stream.str(), "<hidden>");
  // GoogleTest prints through the stream operator of `Hello`, so a failed comparison of two
  // `Hello` values does not put the pass in the test log.
  EXPECT_EQ(::testing::PrintToString(join).find("hunter2"), std::string::npos);
  // It does travel, of course.
  Bytes out;
  encode_message(join, out);
  // Masking applies to the printed forms only. The encoded bytes hold the pass as it is, so they
  // must not be logged either.
  EXPECT_NE(std::string(out.begin(), out.end()).find("hunter2-pass"), std::string::npos);
}

TEST(ClientMessages, QuickMessagesAreTheGamesEight) {
  // Only the index travels, so the position of a text in the array is part of the protocol.
  EXPECT_EQ(kQuickMessages[0], "Help!");
  EXPECT_EQ(kQuickMessages[7], "Sorry!");
}

}  // namespace
}  // namespace ov_net::codec
