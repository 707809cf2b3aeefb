// This file defines the message bytes kept for the coding's tests: the server messages as the host's encoder
// writes them and the client messages as the client's encoder writes them, each in recorded_messages.inc under
// its name. ov_host/messages/recorded_messages_test.cpp writes the server's with the host's own encoder from the
// inputs below and checks on every run that it still writes each byte for byte, and reads every kept client
// message with the host's own decoder back to its sample; the coding's tests, which link no host, decode the
// server's bytes and check that the client still writes its own. Written again with
//   OV_RECORD_MESSAGES=$PWD/src/ov_net/testing/recorded_messages.inc
//     build/test/src/ov_host/ov_host_tests --gtest_filter='RecordedMessages.*'    (one command line)
//
//   const codec::Bytes bytes = recorded_message(recorded::server_sample_name(4));
//   decode_message(bytes, codec::server_lane(4));
#pragma once

#include "ov_net/codec/messages.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_net::testing {

// One kept message: its name and its bytes in hex.
struct RecordedMessage {
  std::string_view name;
  std::string_view hex;
};

// Every kept message, in the file's order.
std::span<const RecordedMessage> recorded_messages();

// The hex kept under `name`; none when nothing is kept under it.
std::optional<std::string> recorded_message_hex(std::string_view name);

// The bytes kept under `name`; a name not kept fails the calling test and gives none.
codec::Bytes recorded_message(std::string_view name);

// `bytes` in the file's hex, two lower-case digits a byte.
std::string message_hex(std::span<const std::uint8_t> bytes);

// What the kept messages are written from.
namespace recorded {

// `sample_server_messages()`'s message of tag `kind` as the host writes it.
std::string server_sample_name(std::uint8_t kind);
// `sample_client_messages()`'s message of tag `kind` as the client writes it.
std::string client_sample_name(std::uint8_t kind);

// A server message kept under "server/" and its name.
std::string server_name(std::string_view name);

// The sample welcome with one field past what the wire carries (the encoder writes texts whole and values as
// they are, so the client's decoder meets each fault alone).
struct WelcomeChange {
  std::string_view name;
  void (*change)(codec::host::Welcome&);
};
inline constexpr WelcomeChange kWelcomeChanges[] = {
    {"welcome member 0", [](codec::host::Welcome& w) { w.member_id = 0; }},
    {"welcome info flags 8", [](codec::host::Welcome& w) { w.settings.flags = 8; }},
    {"welcome named choice 3", [](codec::host::Welcome& w) { w.named->choice = 3; }},
    {"welcome text over 64", [](codec::host::Welcome& w) { w.world_version = std::string(65, 'a'); }},
};

// The options message of `sample_rules()`.
inline constexpr std::string_view kSampleOptions = "sample options";

// A voice frame of 400 bytes, the most one may carry.
inline constexpr std::string_view kVoiceOf400 = "voice of 400";
inline codec::host::Voice voice_of_400() { return codec::host::Voice{4, 1, codec::Bytes(400, 1)}; }

// Snapshot parts whose index and count stand at and past their bounds.
struct PartCase {
  std::string_view name;
  codec::host::SnapshotPart part;
};
const std::vector<PartCase>& part_cases();

// A payload cut by the host into 32 parts of 37 bytes (the last five short), each kept as its part message.
inline constexpr std::uint32_t kSplitNumber = 9;
inline constexpr std::uint32_t kSplitSecond = 1;
inline constexpr std::uint32_t kSplitThird = 2;
inline constexpr std::size_t kSplitPartSize = 37;
inline constexpr std::size_t kSplitParts = 32;
codec::Bytes split_payload();
std::string split_part_name(std::size_t index);

}  // namespace recorded

}  // namespace ov_net::testing
