/*
 * Writes and reads one command as a tag byte plus the fields that tag selects. The two switches
 * mirror each other: for a given tag both handle the same fields in the same order, so a change to
 * one needs its twin in the other. Range checks sit only in the reader, which stops at the first
 * field that fails.
 */
#include "ov_net/codec/command.hpp"

#include "ov_base/try.hpp"

#include <utility>

namespace ov_net::codec {

void encode_command(const Command& command, Bytes& out) {
  const Command& m = command;
  write_u8(out, m.tag);
  switch (m.tag) {
    // The bytes of kinds 8 and 11 go out unchecked: tag 8 with bytes[0] = 66 is written as 8, 66,
    // which the reader refuses as BadTag. Keeping them in range is up to whoever fills the
    // command.
    case 0: case 3: case 4: case 8: case 11: case 14:
      write_u8(out, m.bytes[0]);
      break;
    case 5:
      write_opt_small(out, m.small[0]);
      write_opt_small(out, m.small[1]);
      break;
    case 6: case 7: case 9:
      write_u8(out, m.bytes[0]);
      write_bool(out, m.flag);
      break;
    case 13:
      write_u8(out, m.bytes[0]);
      write_u8(out, m.bytes[1]);
      break;
    case 15:
      write_u8(out, m.bytes[0]);
      write_varint_u32(out, m.number);
      break;
    case 16: case 17:
      write_opt_small(out, m.small[0]);
      write_varint_u32(out, m.number);
      break;
    case 18: case 19: case 20:
      write_varint_u32(out, m.number);
      break;
    case 22:
      write_u8(out, m.bytes[0]);
      write_u8(out, m.bytes[1]);
      write_u8(out, m.bytes[2]);
      break;
    case 23:
      write_bool(out, m.flag);
      break;
    default:  // 1, 2, 10, 12, 21: the tag alone
      break;
  }
}

Decoded<Command> decode_command(Cursor& c) {
  // The bound is the largest tag, 23, so the default case below is left with just the kinds that
  // have no fields.
  auto tag = read_enum(c, kCommandKinds - 1);
  if (!tag) return std::unexpected(tag.error());
  Command m;
  m.tag = *tag;
  switch (m.tag) {
    case 0: case 3: case 4: case 14: {
      OV_TRY(m.bytes[0], read_u8(c));
      break;
    }
    case 5: {
      OV_TRY(m.small[0], read_opt_small(c));
      OV_TRY(m.small[1], read_opt_small(c));
      break;
    }
    case 6: case 7: case 9: {
      OV_TRY(m.bytes[0], read_u8(c));
      OV_TRY(m.flag, read_bool(c));
      break;
    }
    case 8: {
      OV_TRY(m.bytes[0], read_enum(c, kItemKinds - 1));
      break;
    }
    case 11: {
      OV_TRY(m.bytes[0], read_enum(c, 4));
      break;
    }
    case 13: {
      OV_TRY(m.bytes[0], read_u8(c));
      OV_TRY(m.bytes[1], read_u8(c));
      break;
    }
    case 15: {
      OV_TRY(m.bytes[0], read_u8(c));
      // Kind 15 refuses a number of 0, while kinds 16 to 20 accept it.
      OV_TRY(m.number, read_nonzero_u32(c));
      break;
    }
    case 16: case 17: {
      OV_TRY(m.small[0], read_opt_small(c));
      OV_TRY(m.number, read_varint_u32(c));
      break;
    }
    case 18: case 19: case 20: {
      OV_TRY(m.number, read_varint_u32(c));
      break;
    }
    case 22: {
      OV_TRY(m.bytes[0], read_u8(c));
      OV_TRY(m.bytes[1], read_u8(c));
      OV_TRY(m.bytes[2], read_u8(c));
      break;
    }
    case 23: {
      OV_TRY(m.flag, read_bool(c));
      break;
    }
    default:
      break;
  }
  return m;
}

}  // namespace ov_net::codec
