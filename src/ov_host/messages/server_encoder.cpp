/*
 * Turns host messages into wire bytes and reads client messages back from them, one tag byte first
 * in both directions. On the way out the tag is the message's index in its variant, and a visitor
 * then appends that kind's fields in a fixed order to the caller's buffer. On the way in the tag
 * picks a branch that reads the fields in order, and the result is accepted only if the cursor
 * ends up empty. The small helpers above the visitor hold the shared shapes: length-prefixed
 * texts, counted lists and optional values led by a presence tag. No state outlives a call; the
 * order of the writes and reads is itself the format.
 */
#include "ov_host/messages/server_encoder.hpp"

#include "ov_base/try.hpp"

#include <algorithm>

namespace ov_host::messages {
namespace {

using namespace ov_net::codec;

// A text written whole: its varint length and bytes.
void text(Bytes& out, std::string_view s) {
  // No length limit is applied here, so a text of any size goes out in full.
  write_varint_u64(out, s.size());
  write_raw(out, {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

void opt_text(Bytes& out, const std::optional<std::string>& s) {
  write_tag(out, s.has_value());
  if (s) text(out, *s);
}

// An absent value still costs its tag, so absent and present zero stay distinct on the wire.
void opt_u32(Bytes& out, const std::optional<std::uint32_t>& v) {
  write_tag(out, v.has_value());
  if (v) write_varint_u32(out, *v);
}

void position(Bytes& out, const std::optional<F32Pair>& p) {
  write_tag(out, p.has_value());
  // One tag covers both coordinates: they are sent together or not at all.
  if (p) {
    write_f32(out, p->x);
    write_f32(out, p->z);
  }
}

void settings_record(Bytes& out, const host::SettingsRecord& r) {
  text(out, r.code);
  text(out, r.name);
  write_u8(out, r.unread_first);
  write_u8(out, r.unread_second);
  write_u8(out, r.flags);
  text(out, r.text3);
  write_u8(out, r.choice);
  // The two numbers share this one tag, while `short_text` below brings its own.
  write_tag(out, r.numbers.has_value());
  if (r.numbers) {
    write_varint_u32(out, r.numbers->first);
    write_varint_u32(out, r.numbers->second);
  }
  opt_text(out, r.short_text);
}

void titled(Bytes& out, const std::optional<host::TitledText>& t) {
  write_tag(out, t.has_value());
  if (t) {
    opt_text(out, t->title);
    text(out, t->text);
  }
}

void id_list(Bytes& out, const std::vector<std::uint32_t>& ids) {
  // The count goes first because nothing marks the end of the list; an empty list is just a zero
  // count.
  write_varint_u64(out, ids.size());
  for (std::uint32_t id : ids) write_varint_u32(out, id);
}

// The visitor for `std::visit`: each overload writes a message's body only, the tag byte being out
// already. A new alternative in `ServerMessage` needs an overload here or the visit does not
// compile. Reordering writes inside an overload changes the format.
struct ServerEncoder {
  Bytes& out;

  void operator()(const Box<host::Welcome>& box) const {
    const host::Welcome& w = *box;
    write_varint_u32(out, w.member_id);
    text(out, w.world_version);
    settings_record(out, w.settings);
    write_bool(out, w.flag);
    text(out, w.text128);
    write_world_rules(out, w.rules, RulesOrder::Server);
    write_tag(out, w.named.has_value());
    if (w.named) {
      text(out, w.named->text64);
      text(out, w.named->text80);
      write_u8(out, w.named->choice);
    }
    write_tag(out, w.texts.has_value());
    if (w.texts) {
      text(out, w.texts->text64);
      text(out, w.texts->text256);
    }
    write_tag(out, w.fixed.has_value());
    if (w.fixed) {
      // The values go out without a count, so a reader has to know how many there are.
      for (std::uint32_t v : w.fixed->values) write_fixed_u32(out, v);
      text(out, w.fixed->text256);
    }
  }
  void operator()(const host::Settings& m) const { settings_record(out, m.settings); }
  void operator()(const host::OptionalId& m) const { opt_u32(out, m.id); }
  void operator()(const host::Roster& m) const {
    write_varint_u64(out, m.members.size());
    for (const host::MemberEntry& e : m.members) {
      write_varint_u32(out, e.id);
      text(out, e.name);
      write_u8(out, e.flags);
      opt_text(out, e.text);
      opt_u32(out, e.number);
      text(out, e.text2);
    }
  }
  void operator()(const host::SnapshotPart& m) const {
    write_varint_u32(out, m.number);
    write_varint_u32(out, m.second);
    write_varint_u32(out, m.third);
    write_u8(out, m.index);
    write_u8(out, m.count);
    // The payload carries no length of its own and runs to the end of the message, so it has to
    // stay the last field.
    write_raw(out, m.bytes);
  }
  void operator()(const host::Pong& m) const { write_varint_u32(out, m.number); }
  void operator()(const host::Refused& m) const {
    write_u8(out, m.kind);
    text(out, m.text);
    titled(out, m.titled);
    opt_u32(out, m.number);
  }
  void operator()(const host::Removed& m) const {
    opt_text(out, m.text);
    titled(out, m.titled);
    write_tag(out, m.choice.has_value());
    if (m.choice) write_u8(out, *m.choice);
  }
  void operator()(const host::Vote& m) const {
    write_tag(out, m.group.has_value());
    if (m.group) {
      write_varint_u32(out, m.group->id);
      text(out, m.group->text1);
      text(out, m.group->text2);
      id_list(out, m.group->first_ids);
      id_list(out, m.group->second_ids);
      write_u8(out, m.group->byte);
      write_varint_u32(out, m.group->number);
    }
  }
  void operator()(const host::Closed& m) const {
    write_u8(out, m.kind);
    opt_text(out, m.text);
    write_bool(out, m.on);
  }
  // `Tag` only tells apart message types of the same shape; it is not written here, since the tag
  // byte comes from the variant's index.
  template <std::uint8_t Tag>
  void operator()(const host::OneText<Tag>& m) const {
    text(out, m.text);
  }
  void operator()(const host::Chat& m) const {
    write_varint_u32(out, m.sender);
    text(out, m.name);
    // A form byte leads the body: 0 for a line of text, 1 for a quick message, which is an index
    // and an optional position.
    if (const auto* line = std::get_if<std::string>(&m.body)) {
      write_u8(out, 0);
      text(out, *line);
    } else {
      const auto& quick = std::get<host::QuickBody>(m.body);
      write_u8(out, 1);
      write_u8(out, quick.index);
      position(out, quick.position);
    }
  }
  void operator()(const host::Options& m) const { write_world_rules(out, m.rules, RulesOrder::Server); }
  void operator()(const host::Held& m) const {
    write_tag(out, m.member.has_value());
    if (m.member) {
      write_varint_u32(out, m.member->id);
      text(out, m.member->name);
    }
  }
  void operator()(const host::PauseCooldown& m) const { write_fixed_u32(out, m.seconds_bits); }
  // The message is its tag byte alone.
  void operator()(const host::AwayTooLong&) const {}
  void operator()(const host::Voice& m) const {
    write_varint_u32(out, m.speaker);
    write_fixed_u16(out, m.sequence);
    // As with a snapshot part, the frame has no length and must come last.
    write_raw(out, m.frame);
  }
};

// Takes everything left as an owned copy and moves the cursor to the end, so the trailing-bytes
// check in `decode_client_message` passes afterwards. It cannot fail; the `Decoded` return lets it
// stand in `OV_TRY` like the other reads.
Decoded<Bytes> rest(Cursor& c) {
  const auto r = c.rest();
  c.ptr += r.size();
  c.remaining = 0;
  return Bytes(r.begin(), r.end());
}

Decoded<ClientMessage> read_client_body(Cursor& c, std::uint8_t tag) {
  switch (tag) {
    case 0: {
      client::Hello m;
      OV_TRY(m.version, read_varint_u32(c));
      OV_TRY(m.first_text, read_string(c, 256));
      // Read into a plain string first, then moved into the `Secret` that the message keeps.
      std::string pass;
      OV_TRY(pass, read_string(c, 2048));
      m.pass = Secret(std::move(pass));
      OV_TRY(m.text128, read_opt_string(c, 128));
      OV_TRY(m.world, read_optional(c, [](Cursor& in) -> Decoded<client::WorldSetup> {
               client::WorldSetup w;
               OV_TRY(w.name, read_string(in, 80));
               OV_TRY(w.byte, read_u8(in));
               // The client's rules are read with the `Hello` order, while the encoder above
               // writes the host's with `Server`; swapping the two would misread the fields.
               OV_TRY(w.rules, read_world_rules(in, RulesOrder::Hello));
               return w;
             }));
      return m;
    }
    case 1: {
      client::Input m;
      OV_TRY(m.tick, read_varint_u32(c));
      OV_TRY(m.replica, read_varint_u32(c));
      std::uint8_t n = 0;
      OV_TRY(n, read_u8(c));
      // The count is checked before the vector is sized and any record is read.
      if (n > kMaxInputsPerMessage) return std::unexpected(DecodeError::TooLong);
      std::vector<InputRecord> records(n);
      for (InputRecord& r : records) {
        OV_TRY(r, decode_input(c));
      }
      m.records = std::move(records);
      return m;
    }
    case 2: {
      client::Ping m;
      OV_TRY(m.number, read_varint_u32(c));
      return m;
    }
    case 3: {
      client::Say m;
      OV_TRY(m.text, read_string(c, 800));
      return m;
    }
    case 4: {
      client::Quick m;
      OV_TRY(m.index, read_u8(c));
      OV_TRY(m.position, read_opt_f32_pair(c));
      return m;
    }
    case 5: {
      std::uint8_t b = 0;
      OV_TRY(b, read_u8(c));
      // Only the two low bits carry meaning, so anything above 3 is refused. A byte of 2, for
      // example, gives {false, true}.
      if (b > 3) return std::unexpected(DecodeError::BadValue);
      return client::PauseWish{(b & 1) != 0, (b & 2) != 0};
    }
    case 6: return client::ResumeWorld{};
    case 12: return client::EndGame{};
    case 13: return client::Leave{};
    // Both kinds carry a single varint; the tag decides which message it becomes.
    case 9: case 10: {
      std::uint32_t v = 0;
      OV_TRY(v, read_varint_u32(c));
      if (tag == 9) return client::Kick{v};
      return client::VoteOut{v};
    }
    case 15: {
      client::Speak m;
      OV_TRY(m.sequence, read_fixed_u16(c));
      // All that remains is the frame, so its size can be checked before it is copied.
      if (c.remaining > kMaxVoiceFrame) return std::unexpected(DecodeError::TooLong);
      OV_TRY(m.frame, rest(c));
      return m;
    }
    case 17: {
      std::uint8_t form = 0;
      // Form 0 is a full command; the other form is a number with an optional small value.
      OV_TRY(form, read_enum(c, 1));
      client::Act m;
      if (form == 0) {
        OV_TRY(m.form, decode_command(c));
      } else {
        client::ActNumber number;
        OV_TRY(number.number, read_varint_u32(c));
        OV_TRY(number.small, read_opt_small(c));
        m.form = number;
      }
      return m;
    }
    default: {  // 7, 8, 11, 14, 16: one byte
      std::uint8_t v = 0;
      OV_TRY(v, read_u8(c));
      switch (tag) {
        case 7: return client::PauseRule{v};
        case 8: return client::NeverSent{v};
        case 11: return client::CastVote{v};
        case 14: return client::Listed{v};
        default: return client::SetVoiceMode{v};
      }
    }
  }
}

}  // namespace

void encode_server_message(const ServerMessage& message, Bytes& out) {
  // The position of an alternative in the variant is its wire tag, so reordering `ServerMessage`
  // changes the format. A `Welcome`, at index 0, starts with a zero byte.
  write_u8(out, static_cast<std::uint8_t>(message.index()));
  std::visit(ServerEncoder{out}, message);
}

Bytes server_bytes(const ServerMessage& message) {
  Bytes out;
  encode_server_message(message, out);
  return out;
}

Decoded<ClientMessage> decode_client_message(std::span<const std::uint8_t> bytes) {
  Cursor c(bytes);
  std::uint8_t tag = 0;
  OV_TRY(tag, read_enum(c, kMessageKinds - 1));
  auto message = read_client_body(c, tag);
  // Bytes left over after a well-formed body make the whole message an error. A body that already
  // failed keeps its own error instead.
  if (message && c.remaining != 0) return std::unexpected(DecodeError::Trailing);
  return message;
}

std::vector<host::SnapshotPart> split_into_parts(std::span<const std::uint8_t> payload, std::uint32_t number, std::uint32_t second,
                                   std::uint32_t third, std::size_t part_size) {
  // A part size of 0 is taken as 1, which keeps the division below defined.
  const std::size_t size = std::max<std::size_t>(part_size, 1);
  // Rounds up: 10 bytes in parts of 4 give (10 + 3) / 4 = 3 parts, covering 0 to 4, 4 to 8 and 8
  // to 10. An empty payload gives 0, raised to one empty part.
  const std::size_t count = std::max<std::size_t>(1, (payload.size() + size - 1) / size);
  std::vector<host::SnapshotPart> parts;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = std::min(payload.size(), i * size);
    // Clamped to the payload's end, so the last part may be shorter than the others.
    const std::size_t end = std::min(payload.size(), begin + size);
    parts.push_back(host::SnapshotPart{number, second, third, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(count),
                         Bytes(payload.begin() + static_cast<std::ptrdiff_t>(begin),
                               payload.begin() + static_cast<std::ptrdiff_t>(end))});
  }
  return parts;
}

}  // namespace ov_host::messages
