/*
 * Turns an event into wire bytes in two steps: the kind goes out as a varint, then the kind picks
 * the C++ type whose field description is walked with a writer. That writer holds nothing but a
 * reference to the caller's buffer, so the bytes come out in the order in which the description
 * calls it. Everything is appended, and what the buffer held before stays in front.
 */
#include "ov_sim/net/replica/event_writer.hpp"

#include "ov_base/fatal.hpp"
#include "ov_sim/net/replica/event_fields.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ov_sim::net::replica {

namespace {
// Named apart from the reader's helpers, which share this namespace in a unity build.
namespace entry_writer {

namespace codec = ov_net::codec;

// Writes one entry's fields through the descriptions of event_fields.hpp, each value as it stands (a flag
// byte as a bool).
class WireWriter : public event_fields::Compounds<WireWriter> {
 public:
  explicit WireWriter(codec::Bytes& out) : out_(out) {}

  void id(std::uint32_t v) { codec::write_varint_u32(out_, v); }
  // The cast keeps the bits, so −1 goes as 4294967295, in five bytes.
  void id(std::int32_t v) { codec::write_varint_u32(out_, static_cast<std::uint32_t>(v)); }
  void u32(std::uint32_t v) { codec::write_varint_u32(out_, v); }
  void u8(std::uint8_t v) { codec::write_u8(out_, v); }
  // A flag kept in a byte goes as the bool it stands for.
  void flag(std::uint8_t v) { codec::write_bool(out_, v != 0); }
  // The first argument plays no part in writing. One raw byte goes out here, against a varint in
  // `enumeration`: 200 takes one byte as a choice and two as an enumeration.
  void choice(std::uint32_t, std::uint8_t v) { codec::write_u8(out_, v); }
  void enumeration(std::uint32_t, std::uint8_t v) { codec::write_varint_u64(out_, v); }
  void f32(double v) { codec::write_f32(out_, static_cast<float>(v)); }

  // Zero stands for no id: 7 gives a set tag and then 7, while 0 gives the clear tag alone.
  void opt_id(std::uint32_t v) {
    codec::write_tag(out_, v != 0);
    if (v != 0) id(v);
  }
  void opt_u32(const std::optional<std::uint32_t>& v) {
    codec::write_tag(out_, v.has_value());
    if (v) u32(*v);
  }
  void opt_f32(const std::optional<double>& v) {
    codec::write_tag(out_, v.has_value());
    if (v) f32(*v);
  }
  void opt_choice(std::uint32_t n, const std::optional<std::uint8_t>& v, codec::DecodeError) {
    codec::write_tag(out_, v.has_value());
    if (v) choice(n, *v);
  }
  // Absence is 255 here, unlike in `opt_id`, so 0 is a real value and is written.
  void opt_enumeration(std::uint32_t n, std::uint8_t v) {
    codec::write_tag(out_, v != 255);
    if (v != 255) enumeration(n, v);
  }

  // The length counts bytes, not characters, and no terminator follows.
  void text(std::string_view v) {
    codec::write_varint_u32(out_, static_cast<std::uint32_t>(v.size()));
    out_.insert(out_.end(), v.begin(), v.end());
  }
  void opt_text(const std::optional<std::string>& v) {
    codec::write_tag(out_, v.has_value());
    if (v) text(*v);
  }
  void title(std::string_view v) { text(v); }
  // An absent line is the clear tag alone; an empty one is a set tag and length 0, so the two stay
  // distinct.
  void line(const std::optional<std::string_view>& v) {
    codec::write_tag(out_, v.has_value());
    if (v) text(*v);
  }

  void ids(const std::vector<std::uint32_t>& v) {
    codec::write_varint_u32(out_, static_cast<std::uint32_t>(v.size()));
    for (const std::uint32_t id_value : v) id(id_value);
  }
  void bytes(const std::vector<std::uint8_t>& v) {
    codec::write_varint_u32(out_, static_cast<std::uint32_t>(v.size()));
    out_.insert(out_.end(), v.begin(), v.end());
  }
  void item_amounts(const std::vector<std::pair<std::uint8_t, std::uint32_t>>& v) {
    codec::write_varint_u32(out_, static_cast<std::uint32_t>(v.size()));
    for (const auto& [kind, amount] : v) {
      item(kind);
      u32(amount);
    }
  }

  // Values 0 to 3 share variant 0 and follow it as an enumeration; from 4 up the variant alone
  // tells the value. So 2 goes as 0 then 2, and 5 goes as the single byte 2.
  void state7(std::uint8_t v) {
    if (v <= 3) {
      u8(0);
      enumeration(4, v);
    } else {
      u8(static_cast<std::uint8_t>(v - 3));
    }
  }
  // Variant 3 carries the spell and then the number, 4 the spell alone and 5 the number alone; for
  // other variants both arguments are dropped.
  void pick7(std::uint8_t variant, std::uint8_t spell, std::uint32_t number) {
    u8(variant);
    if (variant == 3 || variant == 4) enumeration(6, spell);
    if (variant == 3 || variant == 5) u32(number);
  }

 private:
  codec::Bytes& out_;
};

// Writes `event` as the event type `E` of its kind, converting the program's second types of kinds 26 and 85.
template <class E>
bool write_as(codec::Bytes& out, const events::Event& event) {
  // Fields that a second type does not supply keep the defaults of `E`.
  E value{};
  if (const E* held = event.get<E>()) {
    value = *held;
  } else if constexpr (std::is_same_v<E, systems::player::Jumped>) {
    const auto* horse = event.get<systems::horse::Jumped>();
    if (horse == nullptr) return false;
    value.player = static_cast<std::uint32_t>(horse->player);
  } else if constexpr (std::is_same_v<E, events::Offence>) {
    const auto* lowered = event.get<systems::people::StandingLowered>();
    if (lowered == nullptr) return false;
    value = events::Offence{.amount = lowered->amount,
                            .player = lowered->body,
                            .place = static_cast<std::uint32_t>(lowered->place),
                            .kind = lowered->kind};
  } else {
    return false;
  }
  // The writer is made after the last `return false`, so a failed match has appended no field
  // bytes.
  WireWriter writer(out);
  event_fields::describe(writer, value);
  return true;
}

}  // namespace entry_writer
}  // namespace

void write_event(ov_net::codec::Bytes& out, const events::Event& event) {
  ov_net::codec::write_varint_u64(out, event.kind());
  // The run-time kind becomes the template argument `E` here; false comes back when the event
  // holds neither `E` nor its second type.
  const bool written = event_fields::with_event_type<bool>(
      event.kind(), [&]<class E>() { return entry_writer::write_as<E>(out, event); });
  if (!written) ov_base::fatal("no wire form for the event of kind {}", event.kind());
}

}  // namespace ov_sim::net::replica
