// This file defines `Parts`, the buffer that joins a snapshot the session sent in parts (the
// `host::SnapshotPart` messages of one message number) back into one message. A newer message number abandons an unfinished
// older one at once, so a message is never delivered late; a lost part makes its message wait for good.
#pragma once

#include "ov_net/codec/messages.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ov_net::parts {

// A joined message: its bytes (valid until the next `accept`), its number, and the second and third header
// numbers of its first accepted part.
struct Joined {
  std::span<const std::uint8_t> bytes;
  std::uint32_t number = 0;
  std::uint32_t second = 0;
  std::uint32_t third = 0;
};

// Joins parts into messages. Lives as long as the connection and belongs to the session step alone. Its slots
// and the joined vector keep their capacity, so steady joining allocates only for a larger part than before.
class Parts {
 public:
  Parts() = default;

  // Takes one part (already checked by the decoder: count 1 to 32, index below count) and returns the joined
  // message when this part completes it. Parts that do not fit the current message are dropped silently.
  std::optional<Joined> accept(const codec::host::SnapshotPart& part);

  // The number of the message being joined, none before the first part.
  std::optional<std::uint32_t> current() const { return current_; }
  // Whether the current message was already joined and handed out.
  bool complete() const { return complete_; }

 private:
  std::array<codec::Bytes, codec::kMaxParts> slots_;
  std::optional<std::uint32_t> current_;
  std::uint32_t second_ = 0;
  std::uint32_t third_ = 0;
  std::uint8_t count_ = 0;
  std::uint32_t received_ = 0;  // bit i set when part i is in
  bool complete_ = false;
  codec::Bytes joined_;
};

}  // namespace ov_net::parts
