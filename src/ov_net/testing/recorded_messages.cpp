/*
 * Looks up recorded test messages by name in a table of hex texts and converts between hex and
 * bytes. recorded_message finds its text through recorded_message_hex and decodes it digit by
 * digit. The functions in the recorded namespace build the lookup names and the inputs that belong
 * to them, so a changed name format no longer finds its entries.
 */
#include "ov_net/testing/recorded_messages.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ov_net::testing {

namespace {

constexpr RecordedMessage kRecorded[] = {
#include "ov_net/testing/recorded_messages.inc"
};

// Takes lower-case hex only, as message_hex writes it: '7' gives 7 and 'c' gives 99 - 97 + 10 =
// 12.
std::uint8_t nibble(char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); }

}  // namespace

std::span<const RecordedMessage> recorded_messages() { return kRecorded; }

std::optional<std::string> recorded_message_hex(std::string_view name) {
  for (const RecordedMessage& message : kRecorded) {
    if (message.name == name) return std::string(message.hex);
  }
  return std::nullopt;
}

codec::Bytes recorded_message(std::string_view name) {
  const std::optional<std::string> hex = recorded_message_hex(name);
  if (!hex) {
    // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with empty
    // bytes.
    ADD_FAILURE() << "no message is kept as \"" << name << "\" in ov_net/testing/recorded_messages.inc";
    return {};
  }
  codec::Bytes out;
  out.reserve(hex->size() / 2);
  for (std::size_t i = 0; i + 1 < hex->size(); i += 2) {
    // The first digit is the high half: "4f" gives 4 << 4 | 15 = 79.
    out.push_back(static_cast<std::uint8_t>(nibble((*hex)[i]) << 4 | nibble((*hex)[i + 1])));
  }
  return out;
}

std::string message_hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

namespace recorded {

std::string server_sample_name(std::uint8_t kind) { return fmt::format("server/sample of kind {}", kind); }

std::string client_sample_name(std::uint8_t kind) { return fmt::format("client/sample of kind {}", kind); }

std::string server_name(std::string_view name) { return fmt::format("server/{}", name); }

const std::vector<PartCase>& part_cases() {
  using codec::host::SnapshotPart;
  // The last case is the highest index allowed, 31 of 32; the others break a bound.
  static const std::vector<PartCase> kCases{
      {"part count 33", SnapshotPart{1, 0, 0, 0, 33, {}}},
      {"part count 0", SnapshotPart{1, 0, 0, 0, 0, {}}},
      {"part index equals count", SnapshotPart{1, 0, 0, 2, 2, {}}},
      {"part 32 of 32", SnapshotPart{1, 0, 0, 31, 32, {9}}},
  };
  return kCases;
}

codec::Bytes split_payload() {
  codec::Bytes payload(kSplitParts * kSplitPartSize - 5);
  // 13 is odd, so the values repeat only after 256 bytes, and parts starting 37 bytes apart
  // differ; a swapped part shows.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 13);
  return payload;
}

std::string split_part_name(std::size_t index) {
  return fmt::format("server/split payload, part {} of {}", index, kSplitParts);
}

}  // namespace recorded

}  // namespace ov_net::testing
