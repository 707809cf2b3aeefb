/*
 * Writes client messages and reads server messages, each a tag byte followed by the fields of its
 * kind. encode_message takes the tag from the variant's index and lets ClientEncoder append the
 * fields. decode_message reads the tag, has read_body build the message, and then checks for
 * leftover bytes and for the right lane. Statement order in the encoders and readers is the wire
 * order, and client tags, lanes and printed names all depend on the order of the variant's
 * alternatives, so these must change together.
 */
#include "ov_net/codec/messages.hpp"

#include "ov_base/try.hpp"

#include <algorithm>

namespace ov_net::codec {
namespace {

using frame::Lane;
using namespace client;
using namespace host;

// Text maximums of the message fields.
constexpr std::uint32_t kText64 = 64;
constexpr std::uint32_t kText80 = 80;
constexpr std::uint32_t kText128 = 128;
constexpr std::uint32_t kText256 = 256;
constexpr std::uint32_t kText800 = 800;
constexpr std::uint32_t kText1024 = 1024;
constexpr std::uint32_t kPassMax = 2048;
// The largest byte that uses only the low three bits, 1 + 2 + 4.
constexpr std::uint8_t kThreeFlags = 7;

// ---- encoding ----

struct ClientEncoder {
  // Refers to the buffer given to encode_message; each overload appends to it and clears nothing.
  Bytes& out;

  void operator()(const Hello& m) const {
    write_varint_u32(out, m.version);
    write_string(out, m.first_text, kText256);
    // The only place here that takes the pass's content out through expose(); the formatter at the
    // end hands over the pass object itself.
    write_string(out, m.pass.expose(), kPassMax);
    write_opt_string(out, m.text128, kText128);
    write_tag(out, m.world.has_value());
    if (m.world) {
      write_string(out, m.world->name, kText80);
      write_u8(out, m.world->byte);
      // Rules inside Hello are coded with their own order value, while Welcome and Options are
      // read with RulesOrder::Server.
      write_world_rules(out, m.world->rules, RulesOrder::Hello);
    }
  }
  // The records arrive either as structs, encoded here one by one, or as bytes coded earlier
  // together with their count. Both forms produce the same layout: the tick, the replica, a count
  // byte and then the records back to back.
  void operator()(const Input& m) const {
    write_varint_u32(out, m.tick);
    write_varint_u32(out, m.replica);
    if (const auto* records = std::get_if<std::vector<InputRecord>>(&m.records)) {
      // Records beyond the limit are dropped from the end, and the count byte is the reduced
      // number: six records go out as a 4 and the first four.
      const std::size_t n = std::min(records->size(), kMaxInputsPerMessage);
      write_u8(out, static_cast<std::uint8_t>(n));
      for (std::size_t i = 0; i < n; ++i) encode_input((*records)[i], out);
    } else {
      const auto& coded = std::get<CodedInputs>(m.records);
      // Within the limit the bytes are copied without being parsed, so count has to agree with the
      // number of records they hold.
      if (coded.count <= kMaxInputsPerMessage) {
        write_u8(out, coded.count);
        write_raw(out, coded.bytes);
        return;
      }
      // More records than a message carries: keep the first four, found by reading them.
      Cursor c(coded.bytes);
      for (std::size_t i = 0; i < kMaxInputsPerMessage && c.remaining > 0; ++i) {
        if (!decode_input(c)) {
          // An empty span sets remaining to 0, so after an unreadable record the slice below
          // covers all of the coded bytes.
          c = Cursor(std::span<const std::uint8_t>(coded.bytes).last(0));
          break;
        }
      }
      write_u8(out, static_cast<std::uint8_t>(kMaxInputsPerMessage));
      // The bytes the cursor has passed are the records to keep: with 60 bytes coded and 16 left
      // after the fourth record, the first 44 are written.
      write_raw(out, std::span<const std::uint8_t>(coded.bytes).first(coded.bytes.size() - c.remaining));
    }
  }
  void operator()(const Ping& m) const { write_varint_u32(out, m.number); }
  void operator()(const Say& m) const { write_string(out, m.text, kText800); }
  void operator()(const Quick& m) const {
    write_u8(out, m.index);
    write_position(m.position);
  }
  void operator()(const PauseWish& m) const {
    // Bit 0 is the wish and bit 1 the open menu, so a wish made with the menu open is 3.
    write_u8(out, static_cast<std::uint8_t>((m.wish ? 1 : 0) | (m.menu_open ? 2 : 0)));
  }
  void operator()(const ResumeWorld&) const {}
  void operator()(const PauseRule& m) const { write_u8(out, m.rule); }
  void operator()(const NeverSent& m) const { write_u8(out, m.value); }
  void operator()(const Kick& m) const { write_varint_u32(out, m.member); }
  void operator()(const VoteOut& m) const { write_varint_u32(out, m.member); }
  void operator()(const CastVote& m) const { write_u8(out, m.yes); }
  void operator()(const EndGame&) const {}
  void operator()(const Leave&) const {}
  void operator()(const Listed& m) const { write_u8(out, m.listed); }
  void operator()(const Speak& m) const {
    write_fixed_u16(out, m.sequence);
    // The frame carries no length of its own and runs to the end of the message, so no field may
    // be written after it. Bytes beyond kMaxVoiceFrame are cut off.
    write_raw(out, std::span<const std::uint8_t>(m.frame).first(std::min(m.frame.size(), kMaxVoiceFrame)));
  }
  void operator()(const SetVoiceMode& m) const { write_u8(out, m.mode); }
  void operator()(const Act& m) const {
    // A leading byte tells the two forms apart: 0 for a whole command with its own tag, 1 for a
    // number with an optional small number.
    if (const auto* command = std::get_if<Command>(&m.form)) {
      write_u8(out, 0);
      encode_command(*command, out);
    } else {
      const auto& number = std::get<ActNumber>(m.form);
      write_u8(out, 1);
      write_varint_u32(out, number.number);
      write_opt_small(out, number.small);
    }
  }

  void write_position(const std::optional<F32Pair>& position) const {
    write_tag(out, position.has_value());
    if (position) {
      write_f32(out, position->x);
      write_f32(out, position->z);
    }
  }
};

// ---- decoding ----

Decoded<std::uint8_t> read_flags3(Cursor& c) {
  auto b = read_u8(c);
  // The first test keeps a failed read from being dereferenced; such a read falls through and
  // returns its own error. A byte of 7 passes and 8 is BadValue.
  if (b && *b > kThreeFlags) return std::unexpected(DecodeError::BadValue);
  return b;
}

// Shared by Welcome and Settings, so a change to this layout alters both messages.
Decoded<SettingsRecord> read_settings(Cursor& c) {
  SettingsRecord r;
  OV_TRY(r.code, read_string(c, kText256));
  OV_TRY(r.name, read_string(c, kText256));
  OV_TRY(r.unread_first, read_u8(c));
  OV_TRY(r.unread_second, read_u8(c));
  OV_TRY(r.flags, read_flags3(c));
  OV_TRY(r.text3, read_string(c, kText256));
  // The bound is inclusive: 0, 1 and 2 are accepted and 3 is BadTag.
  OV_TRY(r.choice, read_enum(c, 2));
  OV_TRY(r.numbers, read_opt_u32_pair(c));
  OV_TRY(r.short_text, read_opt_string(c, kText80));
  return r;
}

Decoded<MemberEntry> read_member(Cursor& c) {
  MemberEntry m;
  OV_TRY(m.id, read_nonzero_u32(c));
  OV_TRY(m.name, read_string(c, kText80));
  OV_TRY(m.flags, read_flags3(c));
  OV_TRY(m.text, read_opt_string(c, kText256));
  OV_TRY(m.number, read_opt_u32(c));
  OV_TRY(m.text2, read_string(c, kText256));
  return m;
}

Decoded<std::optional<TitledText>> read_opt_titled(Cursor& c) {
  return read_optional(c, [](Cursor& in) -> Decoded<TitledText> {
    TitledText t;
    // Only the title may be absent; a titled text that is present must carry its text.
    OV_TRY(t.title, read_opt_string(in, kText64));
    OV_TRY(t.text, read_string(in, kText1024));
    return t;
  });
}

Decoded<std::vector<std::uint32_t>> read_id_list(Cursor& c) {
  std::uint32_t n = 0;
  // The count is checked against kMaxMembers before the vector is sized, so a short message cannot
  // ask for a huge allocation.
  OV_TRY(n, read_count(c, kMaxMembers));
  std::vector<std::uint32_t> ids(n);
  for (std::uint32_t& id : ids) {
    OV_TRY(id, read_nonzero_u32(c));
  }
  return ids;
}

Decoded<IdGroup> read_id_group(Cursor& c) {
  IdGroup g;
  OV_TRY(g.id, read_nonzero_u32(c));
  OV_TRY(g.text1, read_string(c, kText80));
  OV_TRY(g.text2, read_string(c, kText80));
  // Each list has its own count, so the member limit applies to the two separately and not to
  // their sum.
  OV_TRY(g.first_ids, read_id_list(c));
  OV_TRY(g.second_ids, read_id_list(c));
  OV_TRY(g.byte, read_u8(c));
  OV_TRY(g.number, read_varint_u32(c));
  return g;
}

Decoded<MemberName> read_member_name(Cursor& c) {
  MemberName m;
  OV_TRY(m.id, read_nonzero_u32(c));
  OV_TRY(m.name, read_string(c, kText80));
  return m;
}

Decoded<Box<Welcome>> read_welcome(Cursor& c) {
  Box<Welcome> box;
  // w refers to the record inside box, so the fields are filled in place and returning box hands
  // them over.
  Welcome& w = *box;
  OV_TRY(w.member_id, read_nonzero_u32(c));
  OV_TRY(w.world_version, read_string(c, kText64));
  OV_TRY(w.settings, read_settings(c));
  OV_TRY(w.flag, read_bool(c));
  OV_TRY(w.text128, read_string(c, kText128));
  OV_TRY(w.rules, read_world_rules(c, RulesOrder::Server));
  OV_TRY(w.named, read_optional(c, [](Cursor& in) -> Decoded<WelcomeNamed> {
           WelcomeNamed n;
           OV_TRY(n.text64, read_string(in, kText64));
           OV_TRY(n.text80, read_string(in, kText80));
           OV_TRY(n.choice, read_enum(in, 2));
           return n;
         }));
  OV_TRY(w.texts, read_optional(c, [](Cursor& in) -> Decoded<WelcomeTexts> {
           WelcomeTexts t;
           OV_TRY(t.text64, read_string(in, kText64));
           OV_TRY(t.text256, read_string(in, kText256));
           return t;
         }));
  OV_TRY(w.fixed, read_optional(c, [](Cursor& in) -> Decoded<WelcomeFixed> {
           WelcomeFixed f;
           for (std::uint32_t& v : f.values) {
             OV_TRY(v, read_fixed_u32(in));
           }
           OV_TRY(f.text256, read_string(in, kText256));
           return f;
         }));
  return box;
}

// Takes everything left in the message, so it must be the last read of its kind. The bytes are
// copied, and the result does not depend on the input buffer staying alive. Afterwards nothing
// remains, which means the Trailing check in decode_message cannot fail for kinds that end this
// way.
Decoded<std::vector<std::uint8_t>> read_tail(Cursor& c) {
  const auto rest = c.rest();
  c.ptr += rest.size();
  c.remaining = 0;
  return std::vector<std::uint8_t>(rest.begin(), rest.end());
}

// Expects a tag of at most 17, which decode_message ensures. The default case reads whatever has
// no case of its own as Voice, so a new kind needs its case here as well as a higher
// kMessageKinds.
Decoded<ServerMessage> read_body(Cursor& c, std::uint8_t tag) {
  switch (tag) {
    case 0: {
      auto welcome = read_welcome(c);
      if (!welcome) return std::unexpected(welcome.error());
      // The index names the alternative outright, so no converting constructor has to pick it, and
      // the move hands over the box.
      return ServerMessage(std::in_place_index<0>, std::move(*welcome));
    }
    case 1: {
      Settings m;
      OV_TRY(m.settings, read_settings(c));
      return m;
    }
    case 2: {
      OptionalId m;
      OV_TRY(m.id, read_opt_u32(c));
      return m;
    }
    case 3: {
      std::uint32_t n = 0;
      OV_TRY(n, read_count(c, kMaxMembers));
      Roster m;
      m.members.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) {
        MemberEntry entry;
        OV_TRY(entry, read_member(c));
        m.members.push_back(std::move(entry));
      }
      return m;
    }
    case 4: {
      SnapshotPart m;
      OV_TRY(m.number, read_varint_u32(c));
      OV_TRY(m.second, read_varint_u32(c));
      OV_TRY(m.third, read_varint_u32(c));
      OV_TRY(m.index, read_u8(c));
      OV_TRY(m.count, read_u8(c));
      // With a count of 3 the index may be 0, 1 or 2. Testing both bytes here refuses a bad part
      // before its payload is copied.
      if (m.count == 0 || m.count > kMaxParts || m.index >= m.count) return std::unexpected(DecodeError::BadValue);
      OV_TRY(m.bytes, read_tail(c));
      return m;
    }
    case 5: {
      Pong m;
      OV_TRY(m.number, read_varint_u32(c));
      return m;
    }
    case 6: {
      Refused m;
      OV_TRY(m.kind, read_enum(c, 13));
      OV_TRY(m.text, read_string(c, kText1024));
      OV_TRY(m.titled, read_opt_titled(c));
      OV_TRY(m.number, read_opt_u32(c));
      return m;
    }
    case 7: {
      Removed m;
      OV_TRY(m.text, read_opt_string(c, kText1024));
      OV_TRY(m.titled, read_opt_titled(c));
      OV_TRY(m.choice, read_optional(c, [](Cursor& in) { return read_enum(in, 2); }));
      return m;
    }
    case 8: {
      Vote m;
      OV_TRY(m.group, read_optional(c, read_id_group));
      return m;
    }
    case 9: {
      Closed m;
      OV_TRY(m.kind, read_enum(c, 3));
      OV_TRY(m.text, read_opt_string(c, kText1024));
      OV_TRY(m.on, read_bool(c));
      return m;
    }
    case 10: {
      Notice m;
      OV_TRY(m.text, read_string(c, kText1024));
      return m;
    }
    case 11: {
      Chat m;
      OV_TRY(m.sender, read_nonzero_u32(c));
      OV_TRY(m.name, read_string(c, kText80));
      std::uint8_t body = 0;
      // Selects the body: 0 is plain text, 1 a quick body with an index and an optional position,
      // and anything larger is BadTag.
      OV_TRY(body, read_enum(c, 1));
      if (body == 0) {
        OV_TRY(m.body, read_string(c, kText800));
      } else {
        QuickBody quick;
        OV_TRY(quick.index, read_u8(c));
        OV_TRY(quick.position, read_opt_f32_pair(c));
        m.body = quick;
      }
      return m;
    }
    case 12: {
      Text m;
      OV_TRY(m.text, read_string(c, kText1024));
      return m;
    }
    case 13: {
      Options m;
      OV_TRY(m.rules, read_world_rules(c, RulesOrder::Server));
      return m;
    }
    case 14: {
      Held m;
      OV_TRY(m.member, read_optional(c, read_member_name));
      return m;
    }
    case 15: {
      PauseCooldown m;
      // Four fixed bytes, not a varint, stored as raw bits; no conversion to a number of seconds
      // happens here.
      OV_TRY(m.seconds_bits, read_fixed_u32(c));
      return m;
    }
    case 16:
      return AwayTooLong{};
    default: {  // 17
      Voice m;
      OV_TRY(m.speaker, read_nonzero_u32(c));
      OV_TRY(m.sequence, read_fixed_u16(c));
      // The frame is whatever remains, so its length can be judged before reading. An empty frame
      // is refused here because read_tail would accept it, as it does for a SnapshotPart without
      // payload. The upper limit is tested before the copy.
      if (c.remaining == 0) return std::unexpected(DecodeError::BadValue);
      if (c.remaining > kMaxVoiceFrame) return std::unexpected(DecodeError::TooLong);
      OV_TRY(m.frame, read_tail(c));
      return m;
    }
  }
}

// Indexed by the variant's position, so the entries must stand in the order of the alternatives:
// index 15 is Speak. A list shorter than kMessageKinds would still compile and leave empty names
// at the end.
constexpr std::array<std::string_view, kMessageKinds> kClientKindNames = {
    "Hello", "Input", "Ping",     "Say",     "Quick", "PauseWish", "ResumeWorld", "PauseRule",    "NeverSent",
    "Kick",  "VoteOut", "CastVote", "EndGame", "Leave", "Listed",    "Speak",       "SetVoiceMode", "Act"};

}  // namespace

frame::Lane lane_of(const ClientMessage& message) {
  // By position these are Input, Ping and Speak. A new alternative placed before one of them
  // shifts the numbers.
  switch (message.index()) {
    case 1: case 2: case 15: return Lane::Latest;
    default: return Lane::Reliable;
  }
}

frame::Lane server_lane(std::uint8_t tag) {
  // SnapshotPart, Pong and Voice. The numbers are the cases of read_body.
  return tag == 4 || tag == 5 || tag == 17 ? Lane::Latest : Lane::Reliable;
}

void encode_message(const ClientMessage& message, Bytes& out) {
  // The index is the wire tag, so reordering the alternatives changes the protocol.
  write_u8(out, static_cast<std::uint8_t>(message.index()));
  std::visit(ClientEncoder{out}, message);
}

Decoded<ServerMessage> decode_message(std::span<const std::uint8_t> bytes, frame::Lane lane) {
  Cursor c(bytes);
  std::uint8_t tag = 0;
  // Bounding the tag first is what lets read_body do without a check for unknown kinds.
  OV_TRY(tag, read_enum(c, kMessageKinds - 1));
  auto message = read_body(c, tag);
  if (!message) return message;
  // The checks run in a fixed order, which decides the error reported: a fault in the body comes
  // first, then leftover bytes, then the lane. A message with one byte too many on the wrong lane
  // is therefore Trailing.
  if (c.remaining != 0) return std::unexpected(DecodeError::Trailing);
  if (server_lane(tag) != lane) return std::unexpected(DecodeError::WrongLane);
  return message;
}

std::string_view kind_name(const ClientMessage& message) { return kClientKindNames[message.index()]; }

// Goes through the fmt formatter below, so streams and fmt print the same text.
std::ostream& client::operator<<(std::ostream& os, const Hello& hello) { return os << fmt::format("{}", hello); }

}  // namespace ov_net::codec

fmt::format_context::iterator fmt::formatter<ov_net::codec::client::Hello>::format(
    const ov_net::codec::client::Hello& hello, fmt::format_context& ctx) const {
  // The pass is printed by its own formatter and not through expose(). The {:?} form quotes and
  // escapes the text, so a line break inside it shows as \n, and doubled braces print as single
  // ones.
  auto out = fmt::format_to(ctx.out(), "Hello {{ version: {}, first_text: {:?}, pass: {}, text128: ", hello.version,
                            hello.first_text, hello.pass);
  out = hello.text128 ? fmt::format_to(out, "Some({:?})", *hello.text128) : fmt::format_to(out, "None");
  out = fmt::format_to(out, ", world: ");
  // The world's rules are left out of the print; the two dots stand in their place.
  out = hello.world ? fmt::format_to(out, "Some(WorldSetup {{ name: {:?}, byte: {}, .. }})", hello.world->name,
                                     hello.world->byte)
                    : fmt::format_to(out, "None");
  return fmt::format_to(out, " }}");
}
