// The messages kept for the coding's tests (ov_net/testing/recorded_messages.inc): the server's written again by
// the host's encoder from the inputs the coding's tests read them with, each byte for byte as kept, and the
// client's read by the host's decoder as the samples they were written from. With OV_RECORD_MESSAGES naming the
// kept file, the test writes the file instead.
#include "ov_net/testing/recorded_messages.hpp"

#include "ov_net/testing/samples.hpp"
#include "ov_host/messages/server_encoder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ov_host::messages {
namespace recorded_messages_cases {

namespace codec = ov_net::codec;
namespace recorded = ov_net::testing::recorded;
using codec::Bytes;

// Every kept server message, by name, as the host writes it.
std::vector<std::pair<std::string, Bytes>> written_by_the_host() {
  std::vector<std::pair<std::string, Bytes>> out;
  for (const codec::ServerMessage& sample : ov_net::testing::sample_server_messages()) {
    out.emplace_back(recorded::server_sample_name(static_cast<std::uint8_t>(sample.index())), server_bytes(sample));
  }
  for (const recorded::WelcomeChange& change : recorded::kWelcomeChanges) {
    codec::host::Welcome welcome = *std::get<0>(ov_net::testing::sample_server_messages()[0]);
    change.change(welcome);
    out.emplace_back(recorded::server_name(change.name),
                     server_bytes(codec::ServerMessage(std::in_place_index<0>, welcome)));
  }
  out.emplace_back(recorded::server_name(recorded::kSampleOptions),
                   server_bytes(codec::host::Options{ov_net::testing::sample_rules()}));
  out.emplace_back(recorded::server_name(recorded::kVoiceOf400), server_bytes(recorded::voice_of_400()));
  for (const recorded::PartCase& c : recorded::part_cases()) {
    out.emplace_back(recorded::server_name(c.name), server_bytes(c.part));
  }
  const Bytes payload = recorded::split_payload();
  const std::vector<codec::host::SnapshotPart> parts = split_into_parts(
      payload, recorded::kSplitNumber, recorded::kSplitSecond, recorded::kSplitThird, recorded::kSplitPartSize);
  EXPECT_EQ(parts.size(), recorded::kSplitParts);
  for (std::size_t i = 0; i < parts.size(); ++i) out.emplace_back(recorded::split_part_name(i), server_bytes(parts[i]));
  return out;
}

// Every kept client message, by name, as the client writes it: the host reads these, it writes none.
std::vector<std::pair<std::string, Bytes>> written_by_the_client() {
  std::vector<std::pair<std::string, Bytes>> out;
  for (const codec::ClientMessage& sample : ov_net::testing::sample_client_messages()) {
    Bytes bytes;
    codec::encode_message(sample, bytes);
    out.emplace_back(recorded::client_sample_name(static_cast<std::uint8_t>(sample.index())), std::move(bytes));
  }
  return out;
}

std::string kept_text(const std::vector<std::pair<std::string, Bytes>>& messages) {
  constexpr std::size_t kLine = 96;
  std::string text =
      "// The messages kept for the coding's tests, by name, in hex (see recorded_messages.hpp): written by\n"
      "// ov_host/messages/recorded_messages_test.cpp, not by hand.\n";
  for (const auto& [name, bytes] : messages) {
    const std::string hex = ov_net::testing::message_hex(bytes);
    text += "{\"" + name + "\",\n \"";
    for (std::size_t i = 0; i < hex.size(); i += kLine) {
      if (i > 0) text += "\"\n \"";
      text += hex.substr(i, kLine);
    }
    text += "\"},\n";
  }
  return text;
}

TEST(RecordedMessages, TheHostsEncoderStillWritesEveryKeptServerMessageByteForByte) {
  std::vector<std::pair<std::string, Bytes>> messages = written_by_the_host();
  if (const char* path = std::getenv("OV_RECORD_MESSAGES")) {
    for (auto& client : written_by_the_client()) messages.push_back(std::move(client));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << kept_text(messages);
    GTEST_SKIP() << "wrote " << messages.size() << " messages to " << path;
  }
  std::set<std::string> names;
  for (const auto& [name, bytes] : messages) {
    EXPECT_TRUE(names.insert(name).second) << name << " is written twice";
    const std::optional<std::string> kept = ov_net::testing::recorded_message_hex(name);
    ASSERT_TRUE(kept.has_value()) << name << " is not kept: write the kept file again";
    EXPECT_EQ(ov_net::testing::message_hex(bytes), *kept) << name;
  }
  for (const auto& [name, bytes] : written_by_the_client()) names.insert(name);
  // A kept message nobody writes any more tests nothing that travels.
  for (const ov_net::testing::RecordedMessage& kept : ov_net::testing::recorded_messages()) {
    EXPECT_TRUE(names.contains(std::string(kept.name))) << kept.name << " is kept but no longer written";
  }
}

TEST(RecordedMessages, TheHostReadsEveryKeptClientMessageAsTheSampleItWasWrittenFrom) {
  for (const codec::ClientMessage& sample : ov_net::testing::sample_client_messages()) {
    const std::string name = recorded::client_sample_name(static_cast<std::uint8_t>(sample.index()));
    const auto back = decode_client_message(ov_net::testing::recorded_message(name));
    ASSERT_TRUE(back) << name << ": " << codec::name(back.error());
    EXPECT_TRUE(*back == sample) << name;
  }
}

}  // namespace recorded_messages_cases
}  // namespace ov_host::messages
