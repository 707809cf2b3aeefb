/*
 * Turns one tick's input record into bytes and back. The flags varint steers both directions: the
 * writer computes it completely before the first optional field, and the reader tests the same
 * bits in the same order to know what follows. Sticks lose precision on the way and values are
 * narrowed to float, so a decoded record can differ from the one encoded.
 */
#include "ov_net/codec/input.hpp"

#include "ov_base/numeric.hpp"
#include "ov_base/try.hpp"

#include <cmath>
#include <utility>

namespace ov_net::codec {
namespace {

// One past the largest flags value, as bits 0 to 20 are in use. A further flag bit means raising
// this too.
constexpr std::uint32_t kInputFlagLimit = 1u << 21;
constexpr std::uint8_t kChoices = 6;

}  // namespace

std::int8_t axis_to_byte(double axis) {
  // An infinite axis therefore counts as a centred stick and not as a full push, which clamping
  // would have made of it.
  if (!std::isfinite(axis)) return 0;
  // An axis of 0.25 gives 31.75 and so 32. The first clamp already keeps the result within -127 to
  // 127.
  const double scaled = ov_base::round_half_away(ov_base::clamp(axis, -1.0, 1.0) * 127.0);
  return static_cast<std::int8_t>(ov_base::clamp(ov_base::saturating_cast<int>(scaled), -128, 127));
}

void encode_input(const InputRecord& record, Bytes& out) {
  const InputRecord& r = record;
  write_u8(out, static_cast<std::uint8_t>(axis_to_byte(r.sticks[0])));
  write_u8(out, static_cast<std::uint8_t>(axis_to_byte(r.sticks[1])));
  write_f32(out, r.values[0]);
  write_f32(out, r.values[1]);
  std::uint32_t flags = 0;
  for (std::size_t i = 0; i < r.buttons.size(); ++i) {
    if (r.buttons[i]) flags |= 1u << i;
  }
  if (r.number) flags |= kInputHasNumber;
  if (r.byte_a) flags |= kInputHasByteA;
  if (r.command) flags |= kInputHasCommand;
  if (r.number16) flags |= kInputHasNumber16;
  if (r.choice) flags |= kInputHasChoice;
  if (r.pair) flags |= kInputHasPair;
  if (r.byte_b) flags |= kInputHasByteB;
  write_varint_u32(out, flags);
  if (r.number) write_varint_u64(out, *r.number);
  if (r.byte_a) write_u8(out, *r.byte_a);
  if (r.command) encode_command(*r.command, out);
  if (r.number16) write_varint_u32(out, *r.number16);
  if (r.choice) write_u8(out, *r.choice);
  if (r.pair) {
    write_varint_u32(out, r.pair->number);
    write_opt_small(out, r.pair->small);
  }
  if (r.byte_b) write_u8(out, *r.byte_b);
}

Decoded<InputRecord> decode_input(Cursor& c) {
  if (c.remaining < kMinInputRecordBytes) return std::unexpected(DecodeError::Truncated);
  InputRecord r;
  for (double& axis : r.sticks) {
    std::uint8_t b = 0;
    OV_TRY(b, read_u8(c));
    // The cast restores the sign: byte 0xC0 is 192 unsigned but -64 here, giving -64/127.
    axis = axis_from_byte(static_cast<std::int8_t>(b));
  }
  for (double& value : r.values) {
    float f = 0;
    OV_TRY(f, read_f32(c));
    value = f;
  }
  std::uint32_t flags = 0;
  OV_TRY(flags, read_varint_u32(c));
  if (flags >= kInputFlagLimit) return std::unexpected(DecodeError::BadValue);
  for (std::size_t i = 0; i < r.buttons.size(); ++i) r.buttons[i] = (flags >> i) & 1;
  if (flags & kInputHasNumber) {
    OV_TRY(r.number, read_varint_u64(c));
  }
  if (flags & kInputHasByteA) {
    OV_TRY(r.byte_a, read_u8(c));
  }
  if (flags & kInputHasCommand) {
    OV_TRY(r.command, decode_command(c));
  }
  if (flags & kInputHasNumber16) {
    OV_TRY(r.number16, read_varint_u16(c));
  }
  if (flags & kInputHasChoice) {
    std::uint8_t choice = 0;
    OV_TRY(choice, read_u8(c));
    // Checked by hand so that a choice of 6 is BadValue; read_enum would report BadTag.
    if (choice >= kChoices) return std::unexpected(DecodeError::BadValue);
    r.choice = choice;
  }
  if (flags & kInputHasPair) {
    InputPair pair;
    OV_TRY(pair.number, read_varint_u32(c));
    OV_TRY(pair.small, read_opt_small(c));
    r.pair = pair;
  }
  if (flags & kInputHasByteB) {
    OV_TRY(r.byte_b, read_u8(c));
  }
  return r;
}

}  // namespace ov_net::codec
