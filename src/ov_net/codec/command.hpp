// This file defines `Command`, one of the player's one-shot requests of a tick, and its network coding: a tag
// byte 0 to 23 followed by that kind's fields. A command travels inside an input record (input.hpp) and as
// the command form of the client message `Act` (messages.hpp). What each kind asks of the game belongs to
// the play flow and the simulation; this coding fixes only the bytes.
#pragma once

#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace ov_net::codec {

// One command. `tag` says which fields the kind carries, in wire order:
//
//   0, 3, 4, 14        bytes[0]
//   1, 2, 10, 12, 21   nothing
//   5                  small[0], small[1]              (optional small numbers)
//   6, 7, 9            bytes[0], flag
//   8                  bytes[0], an item kind 0 to 65  (above is BadTag)
//   11                 bytes[0], 0 to 4                (above is BadTag)
//   13                 bytes[0], bytes[1]
//   15                 bytes[0], number                (0 is BadValue)
//   16, 17             small[0], number
//   18, 19, 20         number
//   22                 bytes[0], bytes[1], bytes[2]
//   23                 flag
//
// Fields a kind does not carry stay at their defaults; the decoder leaves them so and the encoder ignores
// them. An optional small number is written as 0 for none, else the value plus 1 saturating at 255.
struct Command {
  std::uint8_t tag = 0;
  std::array<std::uint8_t, 3> bytes{};
  bool flag = false;
  std::array<std::optional<std::uint8_t>, 2> small{};
  std::uint32_t number = 0;

  bool operator==(const Command&) const = default;
};

// The number of command kinds; tags run from 0 to kCommandKinds - 1.
inline constexpr std::uint8_t kCommandKinds = 24;
// The number of item kinds a command of tag 8 may name.
inline constexpr std::uint8_t kItemKinds = 66;

// Appends the command's tag and fields. A tag of 24 or more writes the tag alone (no kind has such a tag).
void encode_command(const Command& command, Bytes& out);

// Reads one command and nothing after it: empty input is `Truncated`, a tag above 23 is `BadTag`, and each
// field fails as its coding says.
Decoded<Command> decode_command(Cursor& c);

}  // namespace ov_net::codec
