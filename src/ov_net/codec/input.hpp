// This file defines the network coding of the player's input record of one simulation tick, which travels
// inside the client message `Input`, up to four records a message. The sticks become one signed byte each,
// the two values travel as f32, and one flags varint carries the fourteen buttons and says which optional
// fields follow, so an absent field costs nothing. The smallest record is 11 bytes.
#pragma once

#include "ov_net/codec/command.hpp"
#include "ov_net/codec/read.hpp"
#include "ov_net/codec/write.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace ov_net::codec {

// The optional pair of an input record: a number and an optional small number.
struct InputPair {
  std::uint32_t number = 0;
  std::optional<std::uint8_t> small;
  bool operator==(const InputPair&) const = default;
};

// One player's input of one tick, in the order its fields travel. The simulation keeps the same record in
// its inputs resource; what each field stands for in play belongs to the simulation and the play flow.
struct InputRecord {
  std::array<double, 2> sticks{};  // stick axes, -1 to 1 (coded to multiples of 1/127)
  std::array<double, 2> values{};  // sent as f32
  std::array<bool, 14> buttons{};  // flag bits 0 to 13
  std::optional<std::uint64_t> number;
  std::optional<std::uint8_t> byte_a;
  std::optional<Command> command;
  std::optional<std::uint16_t> number16;
  std::optional<std::uint8_t> choice;  // 0 to 5
  std::optional<InputPair> pair;
  std::optional<std::uint8_t> byte_b;

  bool operator==(const InputRecord&) const = default;
};

// Flag bits of an input record beyond the fourteen buttons: presence of the optional fields, in wire order.
inline constexpr std::uint32_t kInputHasNumber = 1u << 14;
inline constexpr std::uint32_t kInputHasByteA = 1u << 15;
inline constexpr std::uint32_t kInputHasCommand = 1u << 16;
inline constexpr std::uint32_t kInputHasNumber16 = 1u << 17;
inline constexpr std::uint32_t kInputHasChoice = 1u << 18;
inline constexpr std::uint32_t kInputHasPair = 1u << 19;
inline constexpr std::uint32_t kInputHasByteB = 1u << 20;
// The smallest coded record: two axis bytes, two floats and a one-byte flags varint.
inline constexpr std::uint64_t kMinInputRecordBytes = 11;

// The signed byte a stick axis travels as: 0 for NaN or an infinity, else the axis clamped to -1..1 times
// 127, rounded half away from zero.
std::int8_t axis_to_byte(double axis);
// The axis a byte stands for: b / 127.
inline double axis_from_byte(std::int8_t b) { return static_cast<double>(b) / 127.0; }

// Appends one record: axis bytes, the two f32, the flags varint, then each present optional field.
void encode_input(const InputRecord& record, Bytes& out);

// Reads one record back with its quantised values. Fewer than 11 bytes is `Truncated`, flags of 2^21 or more
// are `BadValue`, a 16-bit number above 65535 and a choice of 6 or more are `BadValue`; field errors pass
// through.
Decoded<InputRecord> decode_input(Cursor& c);

}  // namespace ov_net::codec
